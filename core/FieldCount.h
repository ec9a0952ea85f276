#pragma once

// How many fields an aggregate has, for a table that must name each of them once: a
// field added to the aggregate and left out of the table then stops the build.

#include <cstddef>

namespace FieldCount {

// Stands for a field of any type in a braced initializer.
struct AnyField {
    template <typename T> operator T() const;
};

template <typename T, typename... Fields> constexpr std::size_t of()
{
    if constexpr (requires { T{Fields{}..., AnyField{}}; })
        return of<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

} // namespace FieldCount

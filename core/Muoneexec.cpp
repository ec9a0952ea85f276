/*
 * Holds a named shared-memory segment of kMarkerBytes as a process marker: Create makes or joins
 * it, Open joins only an existing one, and Close and the destructor release it.
 */
#include "core/Muoneexec.h"

#include "platform/SharedMemory.h"

namespace {

const QByteArrayView kKind = "mutex";
constexpr std::size_t kMarkerBytes = 8;

} // namespace

TMuOneExec::TMuOneExec(const QString &name) : FName(name.toLower()) {}

TMuOneExec::~TMuOneExec()
{
    Close();
}

bool TMuOneExec::Create()
{
    return Attach(true);
}

bool TMuOneExec::Open()
{
    return Attach(false);
}

void TMuOneExec::Close()
{
    FHandle.reset();
}

bool TMuOneExec::IsOpen() const
{
    return FHandle != nullptr;
}

bool TMuOneExec::Attach(bool create)
{
    // A failed call leaves nothing held, because the old handle is released first.
    Close();
    if (FName.isEmpty())
        return false;
    auto handle = std::make_unique<SharedMemory>();
    const auto mode = create ? SharedMemory::Mode::CreateOrAttach : SharedMemory::Mode::AttachExisting;
    if (!handle->open(kKind, FName, kMarkerBytes, mode))
        return false;
    FHandle = std::move(handle);
    return true;
}

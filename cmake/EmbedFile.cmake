# Script mode: writes OUTPUT, a C++ source holding the bytes of INPUT in
# namespace NAMESPACE (see MarluneEmbed.cmake).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n"
  "namespace ${NAMESPACE} {\n"
  "extern const unsigned char data[];\n"
  "extern const size_t size;\n"
  "alignas(16) const unsigned char data[] = {\n${bytes}0};\n"
  "const size_t size = ${size};\n"
  "} // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

# Turns a file into a C++ source holding its bytes, so the program carries it inside.
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> -P embed_file.cmake
# The source defines velmora::embedded::<name> as a std::span<const unsigned char>.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include <cstddef>
#include <span>

namespace velmora::embedded {
namespace {
const unsigned char data[${size} + 1] = {
    ${bytes}0};
}  // namespace
extern const std::span<const unsigned char> ${SYMBOL};
const std::span<const unsigned char> ${SYMBOL}(data, ${size});
}  // namespace velmora::embedded
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

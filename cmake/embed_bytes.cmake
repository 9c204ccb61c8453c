# Writes OUTPUT: a C++ source whose function FUNCTION returns the bytes of INPUT, or none where
# INPUT does not exist. Run as cmake -DINPUT=... -DOUTPUT=... -DFUNCTION=... -P embed_bytes.cmake
if(EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
else()
  set(hex "")
endif()
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
  bytes "${bytes}")
file(WRITE "${OUTPUT}.new" "// Made from ${INPUT} at build time.
#include <cstdint>
#include <span>

namespace cellpaint {

namespace {
// One byte more than the file, so the array is never empty.
const std::uint8_t bytes[] = {
    ${bytes}0};
} // namespace

std::span<const std::uint8_t> ${FUNCTION}() {
    return {bytes, ${size}};
}

} // namespace cellpaint
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

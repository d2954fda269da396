# Writes the chime file as a C++ byte array (run at build time).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from assets/chime.mp3; do not edit.
#include \"lib/reminder/chime.h\"

namespace quorvel::lib {
namespace {
const unsigned char kChime[${size}] = {
${bytes}
};
}  // namespace

std::span<const unsigned char> reminder_sound_bytes() { return {kChime, sizeof kChime}; }

}  // namespace quorvel::lib
")

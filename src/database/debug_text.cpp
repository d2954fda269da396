/*
 * Turns text into a quoted, escaped form by decoding one code point at a time. Named escapes come
 * first, then numeric ones for unprintable characters, and the remaining bytes are copied
 * unchanged.
 */
#include "database/debug_text.h"

#include <cstdio>

namespace quorvel::database {
namespace {

// Characters shown escaped besides the named ones: controls and the invisible format
// characters.
bool is_unprintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

void append_code_point_escape(std::string& out, char32_t c) {
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
  out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text is taken one byte at a time, which keeps the reads
    // below in bounds.
    if (i + len > s.size()) len = 1;
    char32_t c = b0;
    if (len > 1) {
      c = b0 & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (is_unprintable(c)) {
          append_code_point_escape(out, c);
        } else {
          out.append(s, i, len);
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace quorvel::database

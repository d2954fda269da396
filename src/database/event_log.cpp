#include "database/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "database/connection.h"
#include "database/rfc3339.h"

namespace quorvel::database {
namespace {

// Characters shown escaped in the debug form besides the named ones: controls and
// the invisible format characters.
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

void append_event_log(const DataDirSource& app, std::string_view message) {
  auto dir = resolve_data_dir(app);
  if (!dir) return;
  const std::filesystem::path file = *dir / kEventLogFileName;
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string line = now_rfc3339_utc();
  line.reserve(line.size() + 3 + message.size() + 1);
  line += " | ";
  line += message;
  line += '\n';
  // One write keeps lines from two threads whole.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

std::string debug_optional_text(const std::optional<std::string>& text) {
  if (!text) return "None";
  std::string out = "Some(\"";
  const std::string& s = *text;
  for (std::size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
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
  out += "\")";
  return out;
}

}  // namespace quorvel::database

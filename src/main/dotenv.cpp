/*
 * Reads ".env" files and sets their assignments in the process environment. One function picks the
 * files, another reads a file whole, and the parser splits it into lines and leaves each value to
 * LineReader. Parsing changes nothing outside; setenv runs once the whole text has been parsed.
 * Since set variables are kept, a file loaded earlier wins over a later one. Loading must come
 * before other threads use the environment, because setenv may not run alongside getenv.
 */
#include "main/dotenv.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace quorvel::entry {
namespace {

bool name_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool name_char(char c) {
  return name_start(c) || (c >= '0' && c <= '9') || c == '.';
}

// The carriage return is included because splitting at '\n' leaves one at the end of a CRLF line.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Turns the raw text after '=' into the final value. It holds a reference to the map that the
// parser fills after each assignment, so later lines see earlier names, and the map must outlive
// the reader.
class LineReader {
 public:
  LineReader(EnvLookup lookup, const std::map<std::string, std::string>& earlier)
      : lookup_(lookup), earlier_(earlier) {}

  std::optional<std::string> resolve(const std::string& name) const {
    // The lookup comes before names from the same text, which matches how set variables win when a
    // file is applied. A null lookup is skipped.
    if (auto found = lookup_ ? lookup_(name) : std::nullopt) return found;
    auto it = earlier_.find(name);
    if (it != earlier_.end()) return it->second;
    return std::nullopt;
  }

  // Expands "$NAME" and "${NAME}" at `pos`; false on a malformed reference.
  bool expand(std::string_view text, std::size_t& pos, std::string& out) const {
    // On success `pos` ends just behind the reference, where the caller goes on reading.
    ++pos;  // '$'
    if (pos < text.size() && text[pos] == '{') {
      auto close = text.find('}', pos);
      if (close == std::string_view::npos) return false;
      // Whatever stands between the braces is the name, with no check of its characters. An
      // unknown name expands to nothing.
      std::string name(text.substr(pos + 1, close - pos - 1));
      out += resolve(name).value_or("");
      pos = close + 1;
      return true;
    }
    std::size_t start = pos;
    while (pos < text.size() && name_char(text[pos])) ++pos;
    // A '$' with no name character after it stands for itself, so "5$ off" stays as it is. Digits
    // and dots do count as name characters: "$HOST.local" looks up "HOST.local", while
    // "${HOST}.local" looks up "HOST".
    if (pos == start) {
      out += '$';
      return true;
    }
    out += resolve(std::string(text.substr(start, pos - start))).value_or("");
    return true;
  }

  // Nothing returned means a malformed value, which ends the reading of the text; an empty string
  // is a valid value.
  std::optional<std::string> value(std::string_view raw) const {
    std::string out;
    if (raw.empty()) return out;
    // Single quotes take their content literally, without escapes or references, up to the next
    // single quote. Only a comment may follow.
    if (raw.front() == '\'') {
      auto close = raw.find('\'', 1);
      if (close == std::string_view::npos) return std::nullopt;
      if (!rest_is_comment(raw.substr(close + 1))) return std::nullopt;
      return std::string(raw.substr(1, close - 1));
    }
    if (raw.front() == '"') {
      std::size_t pos = 1;
      while (pos < raw.size()) {
        char c = raw[pos];
        if (c == '"')
          return rest_is_comment(raw.substr(pos + 1)) ? std::optional(out) : std::nullopt;
        if (c == '\\') {
          if (pos + 1 >= raw.size()) return std::nullopt;
          char e = raw[pos + 1];
          switch (e) {
            case 'n':
              out += '\n';
              break;
            case 't':
              out += '\t';
              break;
            case 'r':
              out += '\r';
              break;
            case '\\':
            case '"':
            case '$':
            case '\'':
              out += e;
              break;
            default:
              return std::nullopt;
          }
          pos += 2;
        } else if (c == '$') {
          if (!expand(raw, pos, out)) return std::nullopt;
        } else {
          out += c;
          ++pos;
        }
      }
      return std::nullopt;  // no closing quote
    }
    // Unquoted: up to a comment that follows white space.
    std::size_t pos = 0;
    while (pos < raw.size()) {
      char c = raw[pos];
      // A '#' inside a word is kept: "a#b" stays whole, while "a #b" gives "a", with the space
      // before the comment trimmed at the end.
      if (c == '#' && pos > 0 && (raw[pos - 1] == ' ' || raw[pos - 1] == '\t')) break;
      if (c == '"' || c == '\'') return std::nullopt;
      if (c == '$') {
        if (!expand(raw, pos, out)) return std::nullopt;
      } else {
        out += c;
        ++pos;
      }
    }
    return std::string(trim(out));
  }

 private:
  static bool rest_is_comment(std::string_view rest) {
    rest = trim(rest);
    return rest.empty() || rest.front() == '#';
  }

  EnvLookup lookup_;
  const std::map<std::string, std::string>& earlier_;
};

}  // namespace

std::optional<std::string> process_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::vector<EnvAssignment> parse_env_text(std::string_view text, EnvLookup lookup) {
  std::vector<EnvAssignment> out;
  std::map<std::string, std::string> earlier;
  LineReader reader(lookup, earlier);
  std::size_t start = 0;
  // With `<=`, text ending in a line feed gets one more pass over an empty line. For "A=1\n",
  // `start` goes from 0 to 4 and then to 5, which ends the loop.
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with("export ")) line = trim(line.substr(7));
    std::size_t pos = 0;
    // A malformed line ends the reading, but the assignments gathered so far are still returned.
    if (line.empty() || !name_start(line[0])) break;
    while (pos < line.size() && name_char(line[pos])) ++pos;
    std::string name(line.substr(0, pos));
    std::string_view rest = trim(line.substr(pos));
    if (rest.empty() || rest.front() != '=') break;
    auto value = reader.value(trim(rest.substr(1)));
    if (!value) break;
    // The copy for later references has to come first, because the next line moves the name and
    // value away.
    earlier[name] = *value;
    out.push_back({std::move(name), std::move(*value)});
    if (end == text.size()) break;
  }
  return out;
}

void load_env_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return;
  for (const auto& assignment : parse_env_text(content.str(), process_env))
    ::setenv(assignment.name.c_str(), assignment.value.c_str(), 0);
}

void load_environment_files(const std::optional<std::filesystem::path>& executable_dir,
                            const std::optional<std::filesystem::path>& working_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (executable_dir) {
    auto beside = *executable_dir / ".env";
    if (fs::exists(fs::symlink_status(beside, ec))) load_env_file(beside);
  }
  if (!working_dir) return;
  fs::path dir = *working_dir;
  while (true) {
    auto candidate = dir / ".env";
    auto status = fs::status(candidate, ec);
    // A missing file lets the search go on to the parent; any other error, such as denied
    // permission, ends it.
    if (ec && ec != std::errc::no_such_file_or_directory) return;
    if (fs::is_regular_file(status)) {
      load_env_file(candidate);
      return;
    }
    // The root is its own parent, and a relative path runs out of parents; either ends the climb.
    // From /a/b the search tries /a/b, /a and then /.
    if (!dir.has_parent_path() || dir.parent_path() == dir) return;
    dir = dir.parent_path();
  }
}

}  // namespace quorvel::entry

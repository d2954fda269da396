/*
 * Turns shortcut text into modifier flags plus one canonical key name, and turns that form back
 * into text. parse_accelerator splits the text at plus signs, reads the leading tokens as
 * modifiers and hands the last one to canonical_key. Spellings such as "control+esc" and
 * "Ctrl+Escape" therefore give equal values. Nothing is shared between calls.
 */
#include "shell/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace quorvel::shell {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

std::optional<std::string> canonical_key(const std::string& token) {
  std::string l = lower(token);
  if (token.size() == 1) {
    unsigned char c = static_cast<unsigned char>(token[0]);
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::toupper(c)));
    if (std::isdigit(c) || std::ispunct(c)) return token;
    return std::nullopt;
  }
  // The limit of three characters keeps std::stoi to two digits, so it cannot overflow. "f05"
  // becomes "F5", while "f0" and "f25" are refused.
  if (l.size() >= 2 && l.size() <= 3 && l[0] == 'f' &&
      std::all_of(l.begin() + 1, l.end(), [](unsigned char c) { return std::isdigit(c); })) {
    int n = std::stoi(l.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
    return std::nullopt;
  }
  static const std::array<std::pair<const char*, const char*>, 22> names{{
      {"space", "Space"},
      {"enter", "Enter"},
      {"return", "Enter"},
      {"tab", "Tab"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "Backspace"},
      {"delete", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "PageUp"},
      {"pagedown", "PageDown"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"arrowup", "Up"},
      {"arrowdown", "Down"},
      {"arrowleft", "Left"},
      {"arrowright", "Right"},
      {"plus", "+"},
  }};
  for (const auto& [from, to] : names)
    if (l == from) return std::string(to);
  return std::nullopt;
}

}  // namespace

std::string Accelerator::to_string() const {
  // The modifier order is fixed, whatever order the text had. A plus key gives "Ctrl++", which
  // parse_accelerator reads back to the same value.
  std::string out;
  if (ctrl) out += "Ctrl+";
  if (shift) out += "Shift+";
  if (alt) out += "Alt+";
  if (super) out += "Super+";
  return out + key;
}

Result<Accelerator> parse_accelerator(std::string_view text) {
  auto fail = [&](const std::string& why) {
    return make_error("invalid shortcut " + std::string(text) + ": " + why);
  };
  std::vector<std::string> tokens;
  std::string current;
  for (char c : text) {
    // A plus separates only when something other than blanks stands before it; otherwise it
    // becomes part of the token. In "Ctrl++" the first plus closes "Ctrl" and the second is kept
    // as the key "+".
    if (c == '+' && !trim(current).empty()) {
      tokens.push_back(trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!trim(current).empty()) tokens.push_back(trim(current));
  if (tokens.empty()) return fail("empty");

  Accelerator acc;
  // The last token is never tried as a modifier, so "Shift" alone, or "Ctrl+" with nothing after
  // it, fails as an unknown key.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    std::string m = lower(tokens[i]);
    if (m == "ctrl" || m == "control" || m == "cmdorctrl" || m == "commandorcontrol")
      acc.ctrl = true;
    else if (m == "shift")
      acc.shift = true;
    else if (m == "alt" || m == "option")
      acc.alt = true;
    else if (m == "super" || m == "meta" || m == "cmd" || m == "command")
      acc.super = true;
    else
      return fail("unknown modifier " + tokens[i]);
  }
  auto key = canonical_key(tokens.back());
  if (!key) return fail("unknown key " + tokens.back());
  acc.key = *key;
  return acc;
}

}  // namespace quorvel::shell

/*
 * Trims Unicode white space and parses absolute URLs. Parsing goes in stages: the input is
 * stripped, the scheme is checked and lower-cased, and the rest is rewritten into a form that a
 * strict parser takes. For http, https, ws, wss and ftp, libcurl then validates the result and
 * supplies the final text; other schemes return right after the rewrite. No state is kept between
 * calls.
 */
#include "lib/url_check.h"

#include <curl/curl.h>

#include <memory>

namespace quorvel::lib {
namespace {

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp";
}

// Length of a Unicode White_Space character at the front (0 when none).
std::size_t space_prefix(std::string_view s) {
  if (s.empty()) return 0;
  // Reading past the end gives 0, which matches none of the bytes tested below, so a sequence cut
  // short is not taken for a space.
  auto b = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  unsigned c = b(0);
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  // With E2 80 in front, the third byte selects U+2000 to U+200A (80 to 8A), U+2028 (A8), U+2029
  // (A9) or U+202F (AF).
  if (c == 0xE2 && b(1) == 0x80 &&
      ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
    return 3;
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

// Tries the last one, two and three bytes and accepts a tail only if one space fills it. For "a"
// followed by C2 A0, the tail A0 matches nothing, then C2 A0 gives 2.
std::size_t space_suffix(std::string_view s) {
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len)
    if (space_prefix(s.substr(s.size() - len)) == len) return len;
  return 0;
}

// The URL standard's first pass: C0 controls and spaces go from both ends, tabs and line
// breaks from everywhere.
std::string strip_for_parsing(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

// C0 controls percent-encoded, and spaces too where the part's encode set holds them.
std::string encode_blanks(std::string_view part, bool spaces) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (char c : part) {
    auto byte = static_cast<unsigned char>(c);
    // A '%' passes through unchanged, so text that is already encoded, such as "%20", is not
    // encoded twice.
    if (byte < 0x20 || (spaces && byte == 0x20)) {
      out += '%';
      // The high four bits give the first digit and the low four the second: byte 0x1F becomes
      // "%1F".
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// What follows "scheme:", in the form a strict parser takes: web schemes get exactly two
// slashes and forward slashes only; blanks in a host fail, elsewhere they are encoded.
Result<std::string> normalize_rest(std::string_view rest, bool special) {
  std::string text(rest);
  if (special) {
    // Any run of slashes and backslashes in front shrinks to "//", and later backslashes turn only
    // before a query or fragment: "/\host\a?b\c" becomes "//host/a?b\c". Without '?' or '#', `end`
    // is npos and the loop covers the whole text.
    std::size_t start = text.find_first_not_of("/\\");
    text = "//" + (start == std::string::npos ? std::string() : text.substr(start));
    std::size_t end = text.find_first_of("?#");
    for (std::size_t i = 0; i < text.size() && i < end; ++i)
      if (text[i] == '\\') text[i] = '/';
  }
  if (!text.starts_with("//")) {
    // An opaque path keeps its spaces; the query and fragment encode them.
    std::size_t tail = text.find_first_of("?#");
    if (tail == std::string::npos) return encode_blanks(text, false);
    return encode_blanks(std::string_view(text).substr(0, tail), false) +
           encode_blanks(std::string_view(text).substr(tail), true);
  }
  // The search starts at 2 to skip the leading "//", so it finds where the authority ends.
  std::size_t end = text.find_first_of("/?#", 2);
  if (end == std::string::npos) end = text.size();
  std::string_view authority = std::string_view(text).substr(2, end - 2);
  // The last '@' divides user info from host, so in "a@b@host" the host is "host" and "a@b" stays
  // user info.
  std::size_t at = authority.rfind('@');
  std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  for (char c : host)
    if (static_cast<unsigned char>(c) <= 0x20) return make_error("invalid URL character");
  std::string out = "//";
  if (at != std::string_view::npos) out += encode_blanks(authority.substr(0, at + 1), true);
  out += host;
  out += encode_blanks(std::string_view(text).substr(end), true);
  return out;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  while (std::size_t n = space_prefix(text)) text.remove_prefix(n);
  while (std::size_t n = space_suffix(text)) text.remove_suffix(n);
  return text;
}

Result<ParsedUrl> parse_absolute_url(std::string_view input) {
  // `text` is a view into this string, which therefore has to live as long as the view is used.
  const std::string stripped = strip_for_parsing(input);
  std::string_view text = stripped;
  std::size_t colon = text.find(':');
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (colon == std::string_view::npos || colon == 0 || !alpha(text[0]))
    return make_error("relative URL without a base");
  ParsedUrl url;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = text[i];
    // This also rejects a colon that belongs to a path: "docs/a:b" fails at the '/'.
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
      return make_error("relative URL without a base");
    url.scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  ASSIGN_OR_RETURN(auto rest, normalize_rest(text.substr(colon + 1), is_special(url.scheme)));
  url.normalized = url.scheme + ":" + rest;
  if (!is_special(url.scheme)) return url;

  // Web schemes need a valid host; libcurl's parser checks it.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle) return make_error("out of memory");
  // The flag lets through schemes that the libcurl build itself has no support for, since only the
  // syntax matters here.
  CURLUcode code =
      curl_url_set(handle.get(), CURLUPART_URL, url.normalized.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) return make_error(curl_url_strerror(code));
  // libcurl allocates the text of a part, so it is owned by a pointer that releases it with
  // curl_free. The pointer is null when the part cannot be read.
  auto part = [&](CURLUPart which) {
    char* text = nullptr;
    std::unique_ptr<char, decltype(&curl_free)> owned(nullptr, curl_free);
    if (curl_url_get(handle.get(), which, &text, 0) == CURLUE_OK) owned.reset(text);
    return owned;
  };
  if (auto host = part(CURLUPART_HOST); !host || !*host) return make_error("empty host");
  // If the full URL cannot be read back, the text built above stays in place.
  if (auto full = part(CURLUPART_URL)) url.normalized = full.get();
  return url;
}

}  // namespace quorvel::lib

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
  auto b = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  unsigned c = b(0);
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  if (c == 0xE2 && b(1) == 0x80 &&
      ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
    return 3;
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

std::size_t space_suffix(std::string_view s) {
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len)
    if (space_prefix(s.substr(s.size() - len)) == len) return len;
  return 0;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  while (std::size_t n = space_prefix(text)) text.remove_prefix(n);
  while (std::size_t n = space_suffix(text)) text.remove_suffix(n);
  return text;
}

Result<ParsedUrl> parse_absolute_url(std::string_view text) {
  std::size_t colon = text.find(':');
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (colon == std::string_view::npos || colon == 0 || !alpha(text[0]))
    return make_error("relative URL without a base");
  ParsedUrl url;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = text[i];
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
      return make_error("relative URL without a base");
    url.scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == ' ')
      return make_error("invalid URL character");
  url.normalized = url.scheme + std::string(text.substr(colon));
  if (!is_special(url.scheme)) return url;

  // Web schemes need a valid host; libcurl's parser checks it.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle) return make_error("out of memory");
  CURLUcode code =
      curl_url_set(handle.get(), CURLUPART_URL, url.normalized.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) return make_error(curl_url_strerror(code));
  char* host = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host) {
    curl_free(host);
    return make_error("empty host");
  }
  curl_free(host);
  char* full = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_URL, &full, 0) == CURLUE_OK && full) {
    url.normalized = full;
    curl_free(full);
  }
  return url;
}

}  // namespace quorvel::lib

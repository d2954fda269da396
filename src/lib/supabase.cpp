/*
 * Reads two environment variables, checks them and builds one client from them. Both must be set,
 * valid UTF-8 and not blank, and the URL must parse, before an HTTP handle is created; the first
 * failure ends the work with its own message. The client then owns the URL, the key and the
 * handle.
 */
#include "lib/supabase.h"

#include <curl/curl.h>

#include <cstdlib>
#include <optional>

#include "common/utf8.h"
#include "lib/url_check.h"

namespace quorvel::lib {

void CurlEasyCleanup::operator()(CURL* handle) const {
  curl_easy_cleanup(handle);
}

Result<std::unique_ptr<HttpClient>> HttpClient::create(const std::string& user_agent) {
  // A static local runs the global setup once, on the first call, and keeps its result, so after a
  // failed setup each later call fails as well.
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return make_error(curl_easy_strerror(global));
  CurlEasyPtr handle(curl_easy_init());
  if (!handle) return make_error("could not create an HTTP handle");
  CURLcode code = curl_easy_setopt(handle.get(), CURLOPT_USERAGENT, user_agent.c_str());
  if (code != CURLE_OK) return make_error(curl_easy_strerror(code));
  return std::unique_ptr<HttpClient>(new HttpClient(std::move(handle), user_agent));
}

HeaderSet SupabaseClient::auth_headers() const {
  std::string value = "Bearer " + anon_key_;
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    // A control character such as a line feed would break the header, so the whole set comes back
    // empty. Tab and bytes from 128 up are let through.
    if ((byte < 32 && byte != '\t') || byte == 127) return {};
  }
  return {{"Authorization", std::move(value)}};
}

namespace {
std::optional<std::string> read_unicode_env(const char* name) {
  const char* value = std::getenv(name);
  // Text that is not valid UTF-8 counts as unset and leads to the same "missing" message.
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}
}  // namespace

Result<std::shared_ptr<const SupabaseApi>> supabase_state_from_env() {
  auto url = read_unicode_env("SUPABASE_URL");
  if (!url) return make_error("missing SUPABASE_URL environment variable");
  auto key = read_unicode_env("SUPABASE_ANON_KEY");
  if (!key) return make_error("missing SUPABASE_ANON_KEY environment variable");
  std::string_view trimmed_url = trim_unicode_space(*url);
  if (trimmed_url.empty()) return make_error("missing SUPABASE_URL environment variable");
  if (trim_unicode_space(*key).empty())
    return make_error("missing SUPABASE_ANON_KEY environment variable");
  if (auto parsed = parse_absolute_url(trimmed_url); !parsed)
    return make_error("invalid Supabase URL: " + parsed.error());
  auto http = HttpClient::create(kSupabaseUserAgent);
  if (!http) return make_error("failed to build Supabase HTTP client: " + http.error());
  return std::shared_ptr<const SupabaseApi>(
      std::make_shared<SupabaseClient>(std::move(*url), std::move(*key), std::move(*http)));
}

}  // namespace quorvel::lib

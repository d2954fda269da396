// The hosted backend's client state, built once from SUPABASE_URL and SUPABASE_ANON_KEY.
// Nothing native calls the backend; the state only exists for the life of the process.
// The key is never written anywhere.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

typedef void CURL;

namespace quorvel::lib {

struct CurlEasyCleanup {
  void operator()(CURL* handle) const;
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyCleanup>;

// A blocking HTTP client (libcurl) with our user agent.
class HttpClient {
 public:
  static Result<std::unique_ptr<HttpClient>> create(const std::string& user_agent);
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const std::string& user_agent() const { return user_agent_; }
  CURL* handle() const { return handle_.get(); }

 private:
  HttpClient(CurlEasyPtr handle, std::string user_agent)
      : handle_(std::move(handle)), user_agent_(std::move(user_agent)) {}
  CurlEasyPtr handle_;
  std::string user_agent_;
};

using HeaderSet = std::vector<std::pair<std::string, std::string>>;

class SupabaseApi {
 public:
  virtual ~SupabaseApi() = default;
  virtual const std::string& base_url() const = 0;
  virtual const HttpClient& http_client() const = 0;
  virtual HeaderSet auth_headers() const = 0;
};

class SupabaseClient final : public SupabaseApi {
 public:
  SupabaseClient(std::string base_url, std::string anon_key, std::unique_ptr<HttpClient> http)
      : base_url_(std::move(base_url)), anon_key_(std::move(anon_key)), http_(std::move(http)) {}
  const std::string& base_url() const override { return base_url_; }
  const HttpClient& http_client() const override { return *http_; }
  // "Authorization: Bearer <key>", left out when the key would make an invalid header.
  HeaderSet auth_headers() const override;

 private:
  std::string base_url_;
  std::string anon_key_;
  std::unique_ptr<HttpClient> http_;
};

inline constexpr const char* kSupabaseUserAgent = "Quorvel Supabase Client";

struct SupabaseState {
  std::shared_ptr<const SupabaseApi> client;  // empty when not configured
};

// The error texts: "missing SUPABASE_URL environment variable", "missing SUPABASE_ANON_KEY
// environment variable", "invalid Supabase URL: ...", "failed to build Supabase HTTP client: ...".
Result<std::shared_ptr<const SupabaseApi>> supabase_state_from_env();

}  // namespace quorvel::lib

/*
 * Runs one blocking libcurl transfer per call and returns the body as a string held in memory. The
 * URL is checked first, which also initialises libcurl, so that check has to stay ahead of the
 * handle's creation. During the transfer, curl calls back into write_body and on_transfer_info,
 * which share a Transfer on fetch's stack. They can stop curl only through their return values, so
 * the reason is left in flags that fetch reads afterwards to choose the error.
 */
#include "shell/plugins/updater/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace quorvel::shell::plugins::updater {
namespace {

// The pointer type picks the overload, so each kind of curl object is released by its own
// function.
struct CurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
  void operator()(char* s) const { curl_free(s); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlDeleter>;
using CurlText = std::unique_ptr<char, CurlDeleter>;

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Borrows the handle, options and progress callbacks; they must outlive curl_easy_perform, as they
// do in fetch.
struct Transfer {
  CURL* handle = nullptr;
  const FetchOptions* options = nullptr;
  const FetchProgress* progress = nullptr;
  std::string body;
  bool started = false;
  bool too_large = false;
  bool callback_failed = false;
  std::string callback_error;

  void start() {
    if (started) return;
    started = true;
    if (!progress->on_start) return;
    // Stays -1 when the length is unknown, which is reported as nullopt rather than as zero.
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    progress->on_start(length >= 0
                           ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                           : std::nullopt);
  }
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Tested before appending, so the body never exceeds max_bytes. With a limit of 1,048,576, a
  // body of 1,040,000 and a chunk of 16,384 would make 1,056,384 and is refused; exactly 1,048,576
  // is accepted.
  if (t->body.size() + n > t->options->max_bytes) {
    t->too_large = true;
    // Any count other than the one offered makes curl stop with a write error.
    return 0;
  }
  // The progress callbacks may throw, and an exception must not unwind through curl's C code, so
  // it is kept as text for fetch to report.
  try {
    t->start();
    t->body.append(data, n);
    if (t->progress->on_chunk) t->progress->on_chunk(n);
  } catch (const std::exception& e) {
    t->callback_failed = true;
    t->callback_error = e.what();
    return 0;
  }
  return n;
}

// A non-zero result makes curl end with CURLE_ABORTED_BY_CALLBACK.
int on_transfer_info(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return (t->options->cancel && t->options->cancel->load()) ? 1 : 0;
}

}  // namespace

Result<void> check_fetch_url(const std::string& url, const FetchOptions& options) {
  global_init_once();
  CurlUrl parsed(curl_url());
  // No scheme is guessed with flags 0, so a bare host and path is an invalid URL.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return make_error("invalid URL \"" + url + "\"");
  }
  char* raw_scheme = nullptr;
  char* raw_host = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw_scheme, 0);
  CurlText scheme(raw_scheme);
  curl_url_get(parsed.get(), CURLUPART_HOST, &raw_host, 0);
  CurlText host(raw_host);
  const std::string s = scheme ? scheme.get() : "";
  const std::string h = host ? host.get() : "";
  if (s == "https") return {};
  // The host is compared as text: "localhost" is refused even with the option on.
  if (s == "http" && options.allow_loopback_http && h == "127.0.0.1") return {};
  return make_error("refusing to download over an insecure connection: \"" + url + "\"");
}

Result<std::string> fetch(const std::string& url, const FetchOptions& options,
                          const FetchProgress& progress) {
  RETURN_IF_ERROR(check_fetch_url(url, options));
  CurlHandle handle(curl_easy_init());
  if (!handle) return make_error("failed to start an HTTP transfer");
  CURL* h = handle.get();

  Transfer t;
  t.handle = h;
  t.options = &options;
  t.progress = &progress;
  char error_buffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, options.allow_loopback_http ? "http,https" : "https");
  // Redirects have their own list, so even a transfer begun over loopback http can only be
  // redirected to https.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Makes a status of 400 or above fail the transfer, so an error page is not returned as the
  // body.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(options.connect_timeout.count()));
  if (options.timeout) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout->count()));
  }
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_limit.count()));
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  // Curl skips the progress callback unless this is 0, and cancelling depends on that callback.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_transfer_info);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

  CURLcode code = curl_easy_perform(h);
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return make_error("server answered HTTP " + std::to_string(status));
  }
  // The flags come before the general code check, because a stop by write_body would otherwise
  // read as a network error. Curl itself gives CURLE_FILESIZE_EXCEEDED when it finds the size over
  // the limit.
  if (t.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return make_error("download is larger than " + std::to_string(options.max_bytes) + " bytes");
  }
  if (t.callback_failed) return make_error("progress report failed: " + t.callback_error);
  if (code == CURLE_ABORTED_BY_CALLBACK) return make_error("download cancelled");
  if (code != CURLE_OK) {
    std::string detail = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    return make_error("network error: " + detail);
  }
  // Covers an empty body, for which write_body may not have run; otherwise it does nothing.
  t.start();
  return std::move(t.body);
}

}  // namespace quorvel::shell::plugins::updater

#include "shell/plugins/updater/http_fetch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "test_support.h"

namespace quorvel::shell::plugins::updater {
namespace {

namespace fs = std::filesystem;

using testing::HttpResponse;
using testing::LocalHttpServer;

FetchOptions loopback_options() {
  FetchOptions options;
  options.allow_loopback_http = true;
  options.connect_timeout = std::chrono::milliseconds(5000);
  options.timeout = std::chrono::milliseconds(10000);
  return options;
}

TEST(HttpFetchTest, AllowsHttpsAndOnlyLoopbackHttpWhenTestingAllowsIt) {
  FetchOptions normal;
  FetchOptions testing_only = loopback_options();
  struct Case {
    const char* url;
    bool normal_ok;
    bool testing_ok;
  };
  // Among these hosts only the literal address counts as loopback: localhost is refused even with
  // the option on, and so is a host name that merely begins with 127.0.0.1. The option doesn't
  // open other schemes either.
  const Case cases[] = {
      {"https://example.supabase.co/storage/v1/object/public/quorvel-updates/latest.json", true,
       true},
      {"http://127.0.0.1:8080/latest.json", false, true},
      {"http://localhost:8080/latest.json", false, false},
      {"http://example.org/latest.json", false, false},
      {"http://127.0.0.1.evil.example/latest.json", false, false},
      {"ftp://127.0.0.1/latest.json", false, false},
      {"file:///etc/passwd", false, false},
      {"not a url", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_fetch_url(c.url, normal).ok(), c.normal_ok) << c.url;
    EXPECT_EQ(check_fetch_url(c.url, testing_only).ok(), c.testing_ok) << c.url;
  }
  // fetch() has to apply the same check itself; the word insecure tells this refusal from a failed
  // connection to port 1.
  auto refused = fetch("http://127.0.0.1:1/latest.json", normal);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("insecure"), std::string::npos);
}

// Chunk sizes depend on how the body is split on its way, so consecutive chunks are added up in
// one entry and the lists stay predictable. The callbacks hold this, so the object must stay in
// place until the fetch ends.
struct Recorded {
  std::vector<std::string> events;
  FetchProgress progress() {
    return {[this](std::optional<std::uint64_t> length) {
              events.push_back("start:" + (length ? std::to_string(*length) : std::string("none")));
            },
            [this](std::size_t chunk) {
              // The first chunk after another event opens a new entry. Chunks of 100 and 50 bytes
              // turn chunks:0 into chunks:100 and then chunks:150.
              if (events.empty() || !events.back().starts_with("chunks:"))
                events.push_back("chunks:0");
              auto total = std::stoull(events.back().substr(7)) + chunk;
              events.back() = "chunks:" + std::to_string(total);
            }};
  }
};

TEST(HttpFetchTest, ReportsStartWithLengthThenChunks) {
  LocalHttpServer server;
  const std::string body(300'000, 'q');
  server.set("/pkg", {200, body, true});
  Recorded rec;
  auto got = fetch(server.url("/pkg"), loopback_options(), rec.progress());
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(*got, body);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"start:300000", "chunks:300000"}));
}

TEST(HttpFetchTest, StartWithoutLengthWhenTheServerAnnouncesNone) {
  LocalHttpServer server;
  // The third field of the response is false here, so no length is announced and the start
  // callback gets an empty optional.
  server.set("/pkg", {200, "abcdef", false});
  server.set("/empty", {200, "", true});
  Recorded rec;
  auto got = fetch(server.url("/pkg"), loopback_options(), rec.progress());
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(rec.events, (std::vector<std::string>{"start:none", "chunks:6"}));

  Recorded empty;
  ASSERT_TRUE(fetch(server.url("/empty"), loopback_options(), empty.progress()).ok());
  // An announced length of 0 still gives the start event, but no chunk follows it.
  EXPECT_EQ(empty.events, (std::vector<std::string>{"start:0"}));
}

TEST(HttpFetchTest, HttpErrorsFailWithTheStatusAndReportNoProgress) {
  LocalHttpServer server;
  server.set("/gone", {500, "boom", true});
  for (auto [path, status] : {std::pair{"/missing", 404}, std::pair{"/gone", 500}}) {
    Recorded rec;
    auto got = fetch(server.url(path), loopback_options(), rec.progress());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "server answered HTTP " + std::to_string(status));
    EXPECT_TRUE(rec.events.empty());
  }
}

TEST(HttpFetchTest, RefusesBodiesOverTheLimit) {
  LocalHttpServer server;
  server.set("/big", {200, std::string(5000, 'b'), true});
  server.set("/big-unannounced", {200, std::string(5000, 'b'), false});
  auto options = loopback_options();
  // Both bodies have 5000 bytes. Where the length is not announced, the limit can take effect only
  // while bytes are being received.
  options.max_bytes = 4096;
  for (const char* path : {"/big", "/big-unannounced"}) {
    auto got = fetch(server.url(path), options);
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_EQ(got.error(), "download is larger than 4096 bytes") << path;
  }
}

TEST(HttpFetchTest, ConnectionFailureIsANetworkError) {
  // Port 1 on the loopback has no listener.
  auto got = fetch("http://127.0.0.1:1/latest.json", loopback_options());
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().starts_with("network error: ")) << got.error();
}

TEST(HttpFetchTest, CancelFlagAbandonsTheTransfer) {
  LocalHttpServer server;
  server.set("/pkg", {200, std::string(100'000, 'c'), true});
  // The flag is set before the fetch starts, so the result doesn't depend on timing. The options
  // hold just its address, so it must outlive the fetch.
  std::atomic<bool> cancel{true};
  auto options = loopback_options();
  options.cancel = &cancel;
  auto got = fetch(server.url("/pkg"), options);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "download cancelled");
}

// An https server on 127.0.0.1 with a self-signed certificate (openssl s_server).
class SelfSignedServer {
 public:
  explicit SelfSignedServer(const fs::path& dir) {
    const auto key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
    const std::string make_cert =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    // Without a certificate pid_ stays -1, so running() is false and the destructor has nothing to
    // stop.
    if (std::system(make_cert.c_str()) != 0) return;
    port_ = free_port();
    const std::string accept = "127.0.0.1:" + std::to_string(port_);
    std::vector<std::string> args = {"openssl", "s_server", "-quiet", "-www", "-accept",
                                     accept,    "-cert",    cert,     "-key", key};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change or be destroyed before the
    // spawn; the null pointer ends the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "openssl", &quiet, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&quiet);
    // Waits until the server accepts connections, with at most 100 pauses of 30 ms, about 3
    // seconds.
    for (int i = 0; pid_ > 0 && i < 100 && !accepting(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
  ~SelfSignedServer() {
    // waitpid collects the ended child, which would otherwise remain as a zombie process.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0 && accepting(); }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/latest.json"; }

 private:
  // Binding to port 0 lets the system choose a free port, getsockname reads which one, and closing
  // the socket releases it for the server.
  static int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
  }
  bool accepting() const {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return ok;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

TEST(HttpFetchTest, HttpsRefusesAnUntrustedCertificate) {
  testing::TempDir dir;
  SelfSignedServer server(dir.path());
  if (!server.running()) GTEST_SKIP() << "openssl is not available";
  auto got = fetch(server.url(), FetchOptions{});
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().starts_with("network error: ")) << got.error();
  // The second check rules out other network errors, such as a refused connection.
  EXPECT_NE(got.error().find("certificate"), std::string::npos) << got.error();
}

}  // namespace
}  // namespace quorvel::shell::plugins::updater

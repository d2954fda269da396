// Helpers for the updater tests: temporary folders, keys and signatures made with the
// minisign tool, and a small HTTP server on 127.0.0.1.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace quorvel::shell::plugins::updater::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string base64(const std::string& bytes);
std::string unbase64(const std::string& text);
// A public-key line with the key bytes of `key_line` and the key id of `id_line`.
std::string splice_key_id(const std::string& key_line, const std::string& id_line);

// A minisign key pair made with the minisign tool (no password).
class MinisignKeyPair {
 public:
  explicit MinisignKeyPair(const std::filesystem::path& dir);
  // Text of the public-key file and its configured (base64) form.
  std::string public_key_file() const;
  std::string public_key_setting() const { return base64(public_key_file()); }
  // Text of the ".minisig" file for `file`.
  std::string sign(const std::filesystem::path& file, bool legacy,
                   const std::string& trusted_comment = "quorvel test release") const;

 private:
  std::filesystem::path dir_;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  bool announce_length = true;  // false: no Content-Length, body ends with the connection
};

// Serves fixed answers by path on 127.0.0.1 from a thread of its own.
class LocalHttpServer {
 public:
  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  void set(const std::string& path, HttpResponse response);
  std::string url(const std::string& path) const;
  int requests(const std::string& path) const;

 private:
  void serve();
  void answer(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, HttpResponse> routes_;
  std::map<std::string, int> hits_;
  std::thread thread_;
};

}  // namespace quorvel::shell::plugins::updater::testing

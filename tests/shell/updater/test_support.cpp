/*
 * Gives the updater tests real files, signatures and HTTP traffic. Keys and signatures come from
 * running the minisign program through the shell and reading back the files it writes. The server
 * answers one connection at a time on its own thread; that thread and the test share the routes
 * and hit counts under mutex_, and stopping_ ends its loop.
 */
#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvel::shell::plugins::updater::testing {

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so the pattern is a writable string and holds
  // the real folder name afterwards.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quorvel-updater-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal in ec; an exception leaving a destructor
  // would end the test process.
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened reads as empty text, not as an error.
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string base64(const std::string& bytes) {
  if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
  // The length macro counts a terminating NUL: 3 bytes need 5 characters here and leave 4 after
  // the resize.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string unbase64(const std::string& text) {
  // Key lines read from a file end in a newline, which the decoder would reject because it is
  // given no characters to ignore.
  std::string trimmed = text;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.pop_back();
  // Four characters decode to at most three bytes, so the text's own length is always room enough;
  // len then gives the real size.
  std::string out(trimmed.size(), '\0');
  size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), trimmed.data(),
                        trimmed.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("not base64: " + trimmed);
  }
  out.resize(len);
  return out;
}

std::string splice_key_id(const std::string& key_line, const std::string& id_line) {
  auto key = unbase64(key_line);
  auto id = unbase64(id_line);
  // A decoded minisign key is 2 bytes of algorithm, 8 of key id and 32 of key, so this swaps bytes
  // 2 to 9 and leaves the key itself alone.
  key.replace(2, 8, id.substr(2, 8));
  return base64(key) + "\n";
}

namespace {

// Keeps a path with spaces as one shell argument; the text must not contain a single quote itself.
std::string quote(const std::filesystem::path& p) {
  return "'" + p.string() + "'";
}

void run(const std::string& command) {
  // Input from /dev/null makes a tool that prompts see end of input instead of hanging the test.
  if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0) {
    throw std::runtime_error("command failed: " + command);
  }
}

}  // namespace

MinisignKeyPair::MinisignKeyPair(const std::filesystem::path& dir) : dir_(dir) {
  std::filesystem::create_directories(dir_);
  // -W makes a key without a password, so signing never prompts, and -f overwrites a pair already
  // in the folder.
  run("minisign -G -W -f -p " + quote(dir_ / "key.pub") + " -s " + quote(dir_ / "key.sec"));
}

std::string MinisignKeyPair::public_key_file() const {
  return read_file(dir_ / "key.pub");
}

std::string MinisignKeyPair::sign(const std::filesystem::path& file, bool legacy,
                                  const std::string& trusted_comment) const {
  // The two forms get separate names, such as quorvel-0.7.0.legacy.minisig and
  // quorvel-0.7.0.hashed.minisig.
  auto sig = dir_ / (file.filename().string() + (legacy ? ".legacy" : ".hashed") + ".minisig");
  run(std::string("minisign -S") + (legacy ? " -l" : "") + " -s " + quote(dir_ / "key.sec") +
      " -m " + quote(file) + " -x " + quote(sig) + " -t " + quote(trusted_comment));
  return read_file(sig);
}

LocalHttpServer::LocalHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname reads it back below for url().
  addr.sin_port = 0;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, once the listener and port are set, because serve() uses the listener at once.
  thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  stopping_ = true;
  // Joining before the close keeps the thread from polling a descriptor that is already closed.
  thread_.join();
  ::close(listener_);
}

void LocalHttpServer::set(const std::string& path, HttpResponse response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LocalHttpServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

void LocalHttpServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms limit lets an idle loop notice stopping_ soon.
    if (::poll(&p, 1, 50) <= 0) continue;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    answer(client);
    ::close(client);
  }
}

void LocalHttpServer::answer(int client) {
  std::string request;
  char buffer[4096];
  // The request head may arrive in several pieces, so reading goes on until its blank line.
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
  }
  auto first_space = request.find(' ');
  auto second_space = request.find(' ', first_space + 1);
  // For "GET /latest.json HTTP/1.1" the spaces are at 3 and 16, which gives the 12 characters from
  // position 4.
  std::string path = request.substr(first_space + 1, second_space - first_space - 1);

  HttpResponse response{404, "not found", true};
  {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so paths answered with 404 count too.
    ++hits_[path];
    // The answer is copied under the lock, so a slow send does not block set() or requests().
    if (auto it = routes_.find(path); it != routes_.end()) response = it->second;
  }
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\n";
  head += "Connection: close\r\nContent-Type: application/octet-stream\r\n";
  if (response.announce_length)
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  head += "\r\n";
  std::string all = head + response.body;
  std::string_view rest = all;
  while (!rest.empty()) {
    // send may take part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung up
    // into an error instead of a SIGPIPE.
    ssize_t n = ::send(client, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  ::shutdown(client, SHUT_WR);
}

}  // namespace quorvel::shell::plugins::updater::testing

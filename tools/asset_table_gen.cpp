// Build-time generator: walks a built front-end folder and writes a C++ asset table: every
// file brotli-compressed under its key ("/" + path with forward slashes), plus the script
// hash list "'sha256-<base64>'" of every ".js" file, ordered by key ignoring letter case.
//
//   quorvel-asset-table-gen FOLDER OUT.cpp OUT.h NAMESPACE
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "quorvel-asset-table-gen: %s\n", message.c_str());
  std::exit(1);
}

struct File {
  std::string key;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> compressed;
};

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), bytes.data(), &size, out.data()))
    fail("brotli compression failed");
  out.resize(size);
  return out;
}

bool round_trips(const std::vector<std::uint8_t>& compressed,
                 const std::vector<std::uint8_t>& original) {
  std::vector<std::uint8_t> back(original.size() + 1);
  std::size_t size = back.size();
  if (BrotliDecoderDecompress(compressed.size(), compressed.data(), &size, back.data()) !=
      BROTLI_DECODER_RESULT_SUCCESS)
    return false;
  back.resize(size);
  return back == original;
}

std::string script_hash(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A C++ string literal; three-digit octal escapes never swallow the next character.
void write_literal(std::ostream& out, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) {
    out << "\"\"";
    return;
  }
  for (std::size_t i = 0; i < bytes.size(); i += 64) {
    out << "\n    \"";
    for (std::size_t j = i; j < std::min(bytes.size(), i + 64); ++j) {
      unsigned char c = bytes[j];
      if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
        out << static_cast<char>(c);
      } else {
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\%03o", c);
        out << buf;
      }
    }
    out << '"';
  }
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void write_whole(const fs::path& path, const std::string& text) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream file(tmp, std::ios::binary);
    file << text;
    if (!file) fail("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) fail("usage: quorvel-asset-table-gen FOLDER OUT.cpp OUT.h NAMESPACE");
  if (sodium_init() < 0) fail("libsodium failed to initialise");
  fs::path folder = argv[1];
  std::string ns = argv[4];
  if (!fs::is_directory(folder)) fail("not a folder: " + folder.string());

  std::vector<File> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), folder).generic_string();
    for (char c : rel)
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in file name " + rel);
    File f{"/" + rel, read_file(entry.path()), {}};
    f.compressed = compress(f.bytes);
    if (!round_trips(f.compressed, f.bytes)) fail("brotli round trip failed for " + f.key);
    files.push_back(std::move(f));
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

  std::vector<std::pair<std::string, std::string>> hashes;  // key, hash
  for (const auto& f : files)
    if (f.key.ends_with(".js")) hashes.emplace_back(f.key, script_hash(f.bytes));
  std::stable_sort(hashes.begin(), hashes.end(), [](const auto& a, const auto& b) {
    auto la = lower(a.first), lb = lower(b.first);
    return la != lb ? la < lb : a.first < b.first;
  });

  std::ostringstream cpp;
  cpp << "// Generated by quorvel-asset-table-gen. Do not edit.\n"
      << "#include \"" << fs::path(argv[3]).filename().string() << "\"\n\n"
      << "#include <cstdint>\n#include <string_view>\n\n"
      << "namespace " << ns << " {\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    cpp << "// " << files[i].key << ": " << files[i].bytes.size() << " bytes\n"
        << "const char kData" << i << "[] =";
    write_literal(cpp, files[i].compressed);
    cpp << ";\n\n";
  }
  cpp << "const std::string_view kHashes[] = {\n";
  for (const auto& [key, hash] : hashes) cpp << "    " << quoted(hash) << ",\n";
  cpp << "    \"\"};\n\n}  // namespace\n\n"
      << "const quorvel::shell::AssetTable& asset_table() {\n"
      << "  static const quorvel::shell::AssetEntry entries[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i)
    cpp << "      {" << quoted(files[i].key) << ", {reinterpret_cast<const std::uint8_t*>(kData"
        << i << "), sizeof(kData" << i << ") - 1}},\n";
  cpp << "      {\"\", {}}};\n"
      << "  static const quorvel::shell::AssetTable table(\n"
      << "      std::span<const quorvel::shell::AssetEntry>(entries, " << files.size() << "),\n"
      << "      std::span<const std::string_view>(kHashes, " << hashes.size() << "));\n"
      << "  return table;\n}\n\n}  // namespace " << ns << "\n";

  std::ostringstream h;
  h << "// Generated by quorvel-asset-table-gen. Do not edit.\n#pragma once\n\n"
    << "#include \"shell/asset_table.h\"\n\n"
    << "namespace " << ns << " {\n\nconst quorvel::shell::AssetTable& asset_table();\n\n}\n";

  write_whole(argv[2], cpp.str());
  write_whole(argv[3], h.str());
  return 0;
}

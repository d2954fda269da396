// The generated asset table of a fixture folder: every byte back, lookup order, script hashes.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "quorvel_test_site_assets.h"
#include "shell/asset_table.h"

namespace quorvel::shell {
namespace {

namespace fs = std::filesystem;

const AssetTable& table() {
  return quorvel::test_site::asset_table();
}

// Binary mode keeps line endings as they are on disk. A file that can't be opened gives an empty
// vector rather than a failure, the same as a file of zero bytes.
std::vector<std::uint8_t> read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetTable, EveryFileRoundTripsByteForByte) {
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(QUORVEL_TEST_SITE)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Keys are the path below the fixture folder with forward slashes and a leading one, so
    // docs/index.html becomes "/docs/index.html".
    std::string key = "/" + fs::relative(entry.path(), QUORVEL_TEST_SITE).generic_string();
    const AssetEntry* e = table().find(key);
    ASSERT_NE(e, nullptr) << key;
    auto bytes = brotli_decompress(e->compressed);
    ASSERT_TRUE(bytes.ok()) << key;
    EXPECT_EQ(*bytes, read(entry.path())) << key;
  }
  // The loop shows that each file has an entry; equal counts show that the table holds no entry
  // beyond them.
  EXPECT_EQ(table().size(), files);
  // Without a fixed number, an empty folder and an empty table would pass. Adding or removing a
  // fixture file means changing it.
  EXPECT_EQ(files, 9u);
}

TEST(AssetTable, LookupOrder) {
  // The rows cover an exact key, a trailing slash that is ignored, a path completed with ".html"
  // or "/index.html", and the entry page when none of these fits. So resolve() gives a key even
  // for an unknown path.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "/index.html"},
      {"/index.html/", "/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/about", "/about.html"},
      {"/about/", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/empty-states", "/index.html"},
      {"/auth/callback", "/index.html"},
      {"/fonts/glyphs.ttf", "/fonts/glyphs.ttf"},
      {"/Index.html", "/index.html"},  // letter case: no exact match, falls to the entry page
      {"/_app/immutable/b.js", "/index.html"},
      {"/_app/immutable/B.js", "/_app/immutable/B.js"},
  };
  for (const auto& [path, key] : cases) {
    auto resolved = table().resolve(path);
    ASSERT_TRUE(resolved.has_value()) << path;
    EXPECT_EQ(*resolved, key) << path;
  }
}

TEST(AssetTable, LoadDecodesAndTypes) {
  auto page = table().load("/about");
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page->key, "/about.html");
  EXPECT_EQ(page->content_type, "text/html");
  EXPECT_EQ(std::string(page->bytes.begin(), page->bytes.end()), "<p>about</p>\n");
  // A file of zero bytes must decode to an empty result, not be taken for a failed load.
  auto empty = table().load("/empty.txt");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->bytes.empty());
  EXPECT_EQ(table().load("/_app/env.js")->content_type, "text/javascript");
}

TEST(AssetTable, ContentTypes) {
  // The last rows hold the edge cases: the extension matches in either letter case, and a dot in a
  // folder name is not an extension.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a.js", "text/javascript"},
      {"/a.mjs", "text/javascript"},
      {"/a.css", "text/css"},
      {"/a.json", "application/json"},
      {"/a.svg", "image/svg+xml"},
      {"/a.png", "image/png"},
      {"/a.ttf", "font/ttf"},
      {"/a.woff2", "font/woff2"},
      {"/A.HTML", "text/html"},
      {"/noext", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

TEST(AssetTable, ScriptHashesForEveryScriptInCaseInsensitiveKeyOrder) {
  // sodium_init() returns 1 when the library is already initialised, so both 0 and 1 count as
  // success.
  ASSERT_GE(sodium_init(), 0);
  // By plain byte order "B.js" would come before "a.js", as 'B' is 0x42 and 'a' is 0x61. This
  // order tells the two sortings apart.
  const std::vector<std::string> scripts = {"/_app/env.js", "/_app/immutable/a.js",
                                            "/_app/immutable/B.js"};
  auto hashes = table().script_hashes();
  ASSERT_EQ(hashes.size(), scripts.size());
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    // The leading slash has to go: joining a path with an absolute one drops the left side.
    auto bytes = read(fs::path(QUORVEL_TEST_SITE) / scripts[i].substr(1));
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    char b64[64];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    EXPECT_EQ(hashes[i], "'sha256-" + std::string(b64) + "'") << scripts[i];
    // One quote, 7 characters of "sha256-", 44 of base64 and one quote make 53. A digest of 32
    // bytes leaves 2 after the last full group of three, so the base64 ends in a single '=', at
    // index 51.
    EXPECT_EQ(hashes[i].size(), 53u);
    EXPECT_EQ(hashes[i][51], '=');
  }
  EXPECT_TRUE(table().inline_script_hashes("/index.html").empty());
}

TEST(AssetTable, CorruptDataIsAnErrorNotACrash) {
  const std::uint8_t junk[] = {0xff, 0xff, 0xff, 0x00, 0x12};
  EXPECT_FALSE(brotli_decompress(junk).ok());
}

}  // namespace
}  // namespace quorvel::shell

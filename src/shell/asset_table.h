// The embedded front end: every file of the built page, brotli-compressed, keyed by its path
// with one leading "/" (tools/asset_table_gen writes the static data). Read-only, shareable
// between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.h"

namespace quorvel::shell {

// One generated entry: key and the compressed bytes.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> compressed;
};

// What is served for a request: the key that matched, the file's bytes and their content type.
struct Asset {
  std::string key;
  std::string content_type;
  std::vector<std::uint8_t> bytes;
};

class AssetTable {
 public:
  // Both spans point at static data that outlives the table.
  AssetTable(std::span<const AssetEntry> entries, std::span<const std::string_view> script_hashes);

  // Exact key match, letter case included.
  const AssetEntry* find(std::string_view key) const;

  // The key a request path resolves to: drop one trailing "/", then try the path, path +
  // ".html", path + "/index.html" and finally "/index.html". Empty when even the entry page is
  // missing (only in tables built from a folder without it). The path carries no query.
  std::optional<std::string_view> resolve(std::string_view path) const;

  // resolve() plus decompression and the content type.
  Result<Asset> load(std::string_view path) const;

  // "'sha256-<base64>='" for every ".js" file, ordered by key ignoring letter case.
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }
  // Hashes of the inline scripts of one HTML page: none are recorded, so always empty.
  std::span<const std::string_view> inline_script_hashes(std::string_view page_key) const;

  std::span<const AssetEntry> entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::span<const AssetEntry> entries_;
  std::span<const std::string_view> script_hashes_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

// Content type for a file name, by its extension (scripts get a JavaScript type, so the page
// can load them as modules).
std::string_view content_type_for(std::string_view key);

// Brotli decoding of one entry.
Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace quorvel::shell

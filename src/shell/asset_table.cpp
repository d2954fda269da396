/*
 * Looks up brotli-compressed assets by request path and unpacks them on demand. The constructor
 * indexes the entries by key, resolve() turns a path into an existing key, and load() unpacks that
 * entry and derives its content type from the key. Each load decompresses again, as nothing is
 * cached.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace quorvel::shell {

AssetTable::AssetTable(std::span<const AssetEntry> entries,
                       std::span<const std::string_view> script_hashes)
    : entries_(entries), script_hashes_(script_hashes) {
  index_.reserve(entries.size());
  // If a key occurs twice, emplace keeps the first entry and ignores the later one.
  for (std::size_t i = 0; i < entries.size(); ++i) index_.emplace(entries[i].key, i);
}

const AssetEntry* AssetTable::find(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::optional<std::string_view> AssetTable::resolve(std::string_view path) const {
  // One closing slash is dropped, so "/settings/" tries "/settings", "/settings.html" and
  // "/settings/index.html" in that order. "/" becomes empty and reaches "/index.html" through the
  // third candidate.
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string p(path);
  // The answer is the entry's own key, not the candidate, which is a temporary string that ends
  // with the loop.
  for (const std::string& candidate : {p, p + ".html", p + "/index.html"})
    if (const AssetEntry* e = find(candidate)) return e->key;
  // Unknown paths fall back to the start page, so load() reports "asset not found" only when the
  // table has no "/index.html".
  if (const AssetEntry* e = find("/index.html")) return e->key;
  return std::nullopt;
}

Result<Asset> AssetTable::load(std::string_view path) const {
  auto key = resolve(path);
  if (!key) return make_error("asset not found: " + std::string(path));
  // This cannot be null, because resolve() answers only keys it has just found in the same index.
  const AssetEntry* entry = find(*key);
  ASSIGN_OR_RETURN(auto bytes, brotli_decompress(entry->compressed));
  return Asset{std::string(*key), std::string(content_type_for(*key)), std::move(bytes)};
}

std::span<const std::string_view> AssetTable::inline_script_hashes(std::string_view) const {
  return {};
}

std::string_view content_type_for(std::string_view key) {
  // Only the part after the last slash is searched for a dot. In "/v1.2/readme" the folder's dot
  // is ignored, and the file gets the general binary type.
  auto slash = key.rfind('/');
  std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  // Lower-casing ASCII letters by hand keeps the result independent of the locale; "PNG" matches
  // "png".
  for (auto& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  static const std::array<std::pair<std::string_view, std::string_view>, 22> types{{
      {"html", "text/html"},        {"htm", "text/html"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"},
      {"map", "application/json"},  {"webmanifest", "application/manifest+json"},
      {"svg", "image/svg+xml"},     {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},         {"webp", "image/webp"},
      {"ico", "image/x-icon"},      {"ttf", "font/ttf"},
      {"otf", "font/otf"},          {"woff", "font/woff"},
      {"woff2", "font/woff2"},      {"txt", "text/plain"},
      {"wasm", "application/wasm"}, {"mp3", "audio/mpeg"},
  }};
  for (const auto& [e, type] : types)
    if (e == ext) return type;
  return "application/octet-stream";
}

Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed) {
  struct DestroyDecoder {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
  };
  // The smart pointer destroys the decoder on every way out, including the error returns below.
  const std::unique_ptr<BrotliDecoderState, DestroyDecoder> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return make_error("failed to create brotli decoder");
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 65536> buffer{};
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  // This starting value makes the loop run at least once, so empty input reaches the decoder too
  // and ends as a corrupt stream.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    // The whole buffer is offered again in each round, and next_out marks how much was filled. An
    // asset of 150000 bytes arrives as 65536, 65536 and 18928.
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.insert(out.end(), buffer.data(), next_out);
  }
  // A truncated stream ends the loop asking for more input and fails here, as do bytes left over
  // after a complete stream.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0)
    return make_error("corrupt brotli stream");
  return out;
}

}  // namespace quorvel::shell

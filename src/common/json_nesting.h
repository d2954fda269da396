// How deep JSON may nest when it enters the process (page calls, files we read). Our JSON
// libraries copy, compare and write values recursively, one stack frame per level, so a text
// nested deep enough ends the process; nothing we or the page write comes near the limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

inline constexpr std::size_t kMaxJsonDepth = 512;

// "JSON nests deeper than 512 levels".
inline std::string json_too_deep_text() {
  return "JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

// How deep a value we write into one of our files (store files, the user-data export) may
// nest: deeper than the page ever writes. The two-space layout writes each leaf after its
// indentation, so this bounds the bytes written per byte received.
inline constexpr std::size_t kMaxWrittenJsonDepth = 64;

// Whether arrays and objects in `value` (any nlohmann JSON type) nest more than `limit` levels
// ("[]" is one level). Walks the value without recursion, so any depth can be asked about.
template <typename JsonValue>
bool nests_deeper_than(const JsonValue& value, std::size_t limit) {
  std::vector<std::pair<const JsonValue*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    if (depth + 1 > limit) return true;
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

// The offset of the first "[" or "{" that opens level `limit + 1`, if any. Brackets inside
// strings do not count. Reads any text: it does not check that the text is JSON.
inline std::optional<std::size_t> json_nesting_overflow(std::string_view text,
                                                        std::size_t limit = kMaxJsonDepth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace quorvel

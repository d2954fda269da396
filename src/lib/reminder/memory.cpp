/*
 * Translates between the reminder memory and its JSON text, and loads and saves the file that
 * holds it. Loading parses the text into a Node tree and then checks that tree: read_shape finds
 * the notified map, read_notified walks it, and a reader passed in turns each value into an entry.
 * That parameter lets the same walk serve the current and the older shape. Within a shape, one bad
 * value rejects the whole memory.
 */
#include "lib/reminder/memory.h"

#include <sys/stat.h>

#include <cstdio>

#include "common/json_text.h"
#include "lib/file_write.h"
#include "lib/strict_json.h"

namespace quorvel::lib {
namespace {

using json::Node;

Error duplicate(std::string_view field, const Node& at) {
  return Error{json::with_position("duplicate field `" + std::string(field) + "`", at.end)};
}

Error invalid_length(std::size_t n, std::string_view expected, const Node& at) {
  return Error{json::with_position(
      "invalid length " + std::to_string(n) + ", expected " + std::string(expected), at.end)};
}

Result<std::optional<std::string>> optional_text(const Node& node) {
  if (node.kind == Node::Kind::Null) return std::optional<std::string>();
  if (node.kind == Node::Kind::String) return std::optional<std::string>(node.text);
  return Error{json::type_error(node, "a string")};
}

Result<std::optional<std::int64_t>> optional_i64(const Node& node) {
  if (node.kind == Node::Kind::Null) return std::optional<std::int64_t>();
  // A number written with a fraction or an exponent is refused even when its value is whole, so
  // 15.0 fails here, as does an integer outside the signed 64-bit range.
  if (node.kind == Node::Kind::Number && node.integer && node.fits_i64)
    return std::optional<std::int64_t>(node.int_value);
  return Error{json::type_error(node, "i64")};
}

Result<ReminderEntry> read_entry(const Node& node) {
  ReminderEntry entry;
  // An entry may also be an array read by position, in the order due_iso, last_lead,
  // last_repeat_iso. A shorter array leaves the remaining fields empty: [null, 15] sets only the
  // last lead.
  if (node.kind == Node::Kind::Array) {
    if (node.items.size() > 3)
      return invalid_length(node.items.size(), "struct ReminderEntry with 3 elements", node);
    for (std::size_t i = 0; i < node.items.size(); ++i) {
      if (i == 1) {
        ASSIGN_OR_RETURN(auto lead, optional_i64(node.items[i]));
        entry.last_lead = lead;
      } else {
        ASSIGN_OR_RETURN(auto text, optional_text(node.items[i]));
        (i == 0 ? entry.due_iso : entry.last_repeat_iso) = text;
      }
    }
    return entry;
  }
  if (node.kind != Node::Kind::Object) return Error{json::type_error(node, "struct ReminderEntry")};
  // The flags record that a name occurred, since a field read as null looks the same as one that
  // was never set.
  bool seen[3] = {false, false, false};
  for (const auto& [name, value] : node.members) {
    int field = name == "due_iso"           ? 0
                : name == "last_lead"       ? 1
                : name == "last_repeat_iso" ? 2
                                            : -1;
    // Unknown names are skipped, so a file with extra fields still loads; a missing name leaves
    // its field empty.
    if (field < 0) continue;
    if (seen[field]) return duplicate(name, value);
    seen[field] = true;
    if (field == 1) {
      ASSIGN_OR_RETURN(auto lead, optional_i64(value));
      entry.last_lead = lead;
    } else {
      ASSIGN_OR_RETURN(auto text, optional_text(value));
      (field == 0 ? entry.due_iso : entry.last_repeat_iso) = text;
    }
  }
  return entry;
}

// The map under `notified`: an object from task id to a value read by `read_value`.
template <typename ReadValue>
Result<ReminderState> read_notified(const Node& node, ReadValue read_value) {
  if (node.kind != Node::Kind::Object) return Error{json::type_error(node, "a map")};
  ReminderState state;
  for (const auto& [id, value] : node.members) {
    ASSIGN_OR_RETURN(auto entry, read_value(value));
    state.notified[id] = std::move(entry);  // a later duplicate id replaces the earlier
  }
  return state;
}

// Finds the notified map in an object or in a one-element array. notified_optional decides whether
// its absence means an empty memory or an error, and record is used just for messages.
template <typename ReadValue>
Result<ReminderState> read_shape(const Node& root, std::string_view record, bool notified_optional,
                                 ReadValue read_value) {
  std::string expected = "struct " + std::string(record);
  if (root.kind == Node::Kind::Array) {
    if (root.items.empty()) {
      if (notified_optional) return ReminderState{};
      return invalid_length(0, expected + " with 1 element", root);
    }
    if (root.items.size() > 1)
      return invalid_length(root.items.size(), expected + " with 1 element", root);
    return read_notified(root.items[0], read_value);
  }
  if (root.kind != Node::Kind::Object) return Error{json::type_error(root, expected)};
  // Points into root and doubles as the mark that the name has been seen.
  const Node* notified = nullptr;
  for (const auto& [name, value] : root.members) {
    if (name != "notified") continue;
    if (notified) return duplicate(name, value);
    notified = &value;
  }
  if (!notified) {
    if (notified_optional) return ReminderState{};
    return Error{json::with_position("missing field `notified`", root.end)};
  }
  return read_notified(*notified, read_value);
}

}  // namespace

Result<ReminderState> parse_reminder_state(std::string_view text) {
  // Text that is not valid JSON fails here, before either shape is tried.
  ASSIGN_OR_RETURN(auto root, json::parse(text));
  // The current shape goes first. An older file such as {"notified": {"a": "x"}} fails it because
  // "x" is not an entry, and the second reader then makes an entry whose due_iso is "x". A map
  // that mixes both kinds of value fails both readers.
  auto current = read_shape(root, "ReminderState", true, read_entry);
  if (current) return current;
  return read_shape(root, "LegacyReminderState", false,
                    [](const Node& value) -> Result<ReminderEntry> {
                      if (value.kind != Node::Kind::String)
                        return Error{json::type_error(value, "a string")};
                      // Only the due text is known, so plan_due_reminders treats a task with that
                      // same due text as not yet reminded at any lead.
                      return ReminderEntry{value.text, std::nullopt, std::nullopt};
                    });
}

Result<std::string> serialize_reminder_state(const ReminderState& state) {
  const auto text_or_null = [](const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json notified = nlohmann::ordered_json::object();
  // Gives access to the sequence beneath the ordered object, so that space can be reserved and
  // entries appended directly.
  auto& members = notified.get_ref<nlohmann::ordered_json::object_t&>();
  members.reserve(state.notified.size());
  for (const auto& [id, entry] : state.notified) {
    // Ids are unique already: appending skips the search for an equal key that makes
    // building an ordered object one entry at a time quadratic.
    members.emplace_back(
        id, nlohmann::ordered_json{
                {"due_iso", text_or_null(entry.due_iso)},
                {"last_lead", entry.last_lead ? nlohmann::ordered_json(*entry.last_lead) : nullptr},
                {"last_repeat_iso", text_or_null(entry.last_repeat_iso)},
            });
  }
  return json_text(nlohmann::ordered_json{{"notified", std::move(notified)}}, 2);
}

Result<ReminderState> load_reminder_state_file(const std::filesystem::path& path) {
  struct stat info {};
  // A failed stat gives the empty memory. A file that is there but cannot be read or parsed is an
  // error instead, which stops check_due_tasks_command before it would replace the file.
  if (::stat(path.c_str(), &info) != 0) return ReminderState{};
  auto file = read_text_file(path);
  if (!file.ok) return make_error("failed to read reminder state: " + file.error.message);
  auto state = parse_reminder_state(file.text);
  if (!state) return make_error("failed to parse reminder state: " + state.error());
  return std::move(*state);
}

Result<void> save_reminder_state_file(const std::filesystem::path& path,
                                      const ReminderState& state) {
  // Serialising comes first, so text that cannot be encoded leaves the present file untouched.
  auto text = serialize_reminder_state(state);
  if (!text) return make_error("failed to serialize reminder state: " + text.error());
  auto written = write_file_atomically(path, *text);
  if (!written) return make_error("failed to write reminder state: " + written.error());
  return {};
}

}  // namespace quorvel::lib

/*
 * Reads typed arguments out of a command call and words the error when one is absent or has the
 * wrong type. The readers go through member, which separates a bytes payload (an error), an absent
 * key (a null pointer) and a found value. Required readers turn the null pointer into a
 * missing-key error, while optional ones treat it, and a JSON null, as no value. No reader
 * converts between types, so the text "1" is not accepted as an integer.
 */
#include "lib/commands/args.h"

#include "database/task_json.h"

namespace quorvel::lib {

using shell::Json;

// Names a found value for the wrong_type message. Strings go through dump, so they appear quoted
// and escaped; arrays and objects are named without their contents.
std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

std::string ArgReader::invalid(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + call_.command +
         "`: " + std::string(reason);
}

// The command name appears twice in the result, once from invalid and once in the reason.
Error ArgReader::missing(std::string_view key) const {
  return Error{
      invalid(key, "command " + call_.command + " missing required key " + std::string(key))};
}

Error ArgReader::wrong_type(std::string_view key, const Json& found,
                            std::string_view expected) const {
  return Error{invalid(
      key, "invalid type: " + describe_json(found) + ", expected " + std::string(expected))};
}

// The pointer refers into call_.args, so it must not outlive the call's arguments. A key holding
// JSON null gives a non-null pointer: text then reports a wrong type, not a missing key.
Result<const Json*> ArgReader::member(std::string_view key) const {
  if (call_.bytes)
    return Error{invalid(key, "command " + call_.command + " expected a value for key " +
                                  std::string(key) + " but the IPC call used a bytes payload")};
  // Arguments that are no object count as having no keys. The cast gives the null a pointer type
  // that Result can hold.
  if (!call_.args.is_object()) return static_cast<const Json*>(nullptr);
  auto it = call_.args.find(std::string(key));
  if (it == call_.args.end()) return static_cast<const Json*>(nullptr);
  return &*it;
}

Result<std::string> ArgReader::text(std::string_view key) const {
  ASSIGN_OR_RETURN(auto found, member(key));
  if (!found) return missing(key);
  if (!found->is_string()) return wrong_type(key, *found, "a string");
  return found->get<std::string>();
}

Result<std::optional<std::string>> ArgReader::optional_text(std::string_view key) const {
  ASSIGN_OR_RETURN(auto found, member(key));
  if (!found || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return wrong_type(key, *found, "a string");
  return std::optional<std::string>(found->get<std::string>());
}

Result<bool> ArgReader::boolean(std::string_view key) const {
  ASSIGN_OR_RETURN(auto found, member(key));
  if (!found) return missing(key);
  if (!found->is_boolean()) return wrong_type(key, *found, "a boolean");
  return found->get<bool>();
}

Result<std::optional<bool>> ArgReader::optional_boolean(std::string_view key) const {
  ASSIGN_OR_RETURN(auto found, member(key));
  if (!found || found->is_null()) return std::optional<bool>();
  if (!found->is_boolean()) return wrong_type(key, *found, "a boolean");
  return std::optional<bool>(found->get<bool>());
}

Result<std::optional<std::int64_t>> ArgReader::optional_integer(std::string_view key) const {
  ASSIGN_OR_RETURN(auto found, member(key));
  if (!found || found->is_null()) return std::optional<std::int64_t>();
  const Json& value = *found;
  // is_number_integer is also true for unsigned values, so those are excluded here and get their
  // own range check below.
  if (value.is_number_integer() && !value.is_number_unsigned())
    return std::optional<std::int64_t>(value.get<std::int64_t>());
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    // 9223372036854775807 still fits and is returned; 9223372036854775808 is refused, where a bare
    // cast would turn it negative.
    if (number <= static_cast<std::uint64_t>(INT64_MAX))
      return std::optional<std::int64_t>(static_cast<std::int64_t>(number));
    return Error{invalid(key, "invalid value: integer `" + value.dump() + "`, expected i64")};
  }
  // Floating-point numbers end here too, even whole ones such as 3.0.
  return wrong_type(key, value, "i64");
}

Result<std::vector<std::string>> ArgReader::text_list(std::string_view key) const {
  ASSIGN_OR_RETURN(auto found, member(key));
  if (!found) return missing(key);
  if (!found->is_array()) return wrong_type(key, *found, "a sequence");
  std::vector<std::string> out;
  for (const auto& item : *found) {
    // One item that is not a string fails the whole list. The message describes that item but
    // names the list's key, without its position. An empty array gives an empty list.
    if (!item.is_string()) return wrong_type(key, item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<std::vector<database::Task>> ArgReader::task_list(std::string_view key) const {
  ASSIGN_OR_RETURN(auto found, member(key));
  if (!found) return missing(key);
  if (!found->is_array()) return wrong_type(key, *found, "a sequence");
  auto tasks = database::tasks_from_value(*found);
  // The conversion's own error text becomes the reason, so the caller still learns which key and
  // command it concerns.
  if (!tasks) return Error{invalid(key, tasks.error())};
  return tasks;
}

// Returns a copy of whatever is there, JSON null included; optional_value reports that same null
// as no value.
Result<Json> ArgReader::value(std::string_view key) const {
  ASSIGN_OR_RETURN(auto found, member(key));
  if (!found) return missing(key);
  return *found;
}

Result<std::optional<Json>> ArgReader::optional_value(std::string_view key) const {
  ASSIGN_OR_RETURN(auto found, member(key));
  if (!found || found->is_null()) return std::optional<Json>();
  return std::optional<Json>(*found);
}

}  // namespace quorvel::lib

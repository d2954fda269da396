/*
 * Reads typed arguments out of a plug-in call and words the errors. The typed readers fetch the
 * value through arg, check its type and return a copy or an error text. An absent key, an explicit
 * null and arguments that are not an object look alike to them: required readers report a missing
 * key, the optional one gives no value.
 */
#include "shell/plugins/args.h"

namespace quorvel::shell::plugins {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}

// The reference points into the call's arguments or to a shared static null, so it must not be
// used after the invocation is gone.
const Json& arg(const PluginCall& call, std::string_view key) {
  static const Json kNull = nullptr;
  const Json& args = call.args();
  if (!args.is_object()) return kNull;
  auto it = args.find(std::string(key));
  return it == args.end() ? kNull : *it;
}

namespace {

std::string missing(const PluginCall& call, std::string_view key) {
  return invalid_args(
      key, call.command,
      "command " + std::string(call.command) + " missing required key " + std::string(key));
}

// A label of 5 sent to show gives "invalid args `label` for command `show`: invalid type: number,
// expected a string".
std::string wrong_type(const PluginCall& call, std::string_view key, const Json& value,
                       std::string_view expected) {
  return invalid_args(
      key, call.command,
      "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected));
}

}  // namespace

Result<std::string> string_arg(const PluginCall& call, std::string_view key) {
  const Json& v = arg(call, key);
  if (v.is_null()) return make_error(missing(call, key));
  if (!v.is_string()) return make_error(wrong_type(call, key, v, "a string"));
  return v.get<std::string>();
}

Result<std::optional<std::string>> optional_string_arg(const PluginCall& call,
                                                       std::string_view key) {
  const Json& v = arg(call, key);
  if (v.is_null()) return std::optional<std::string>();
  if (!v.is_string()) return make_error(wrong_type(call, key, v, "a string"));
  return std::optional<std::string>(v.get<std::string>());
}

Result<double> number_arg(const PluginCall& call, std::string_view key) {
  const Json& v = arg(call, key);
  if (v.is_null()) return make_error(missing(call, key));
  if (!v.is_number()) return make_error(wrong_type(call, key, v, "a number"));
  // Whole numbers are accepted too and converted; beyond 2^53 they may be rounded.
  return v.get<double>();
}

Result<std::uint64_t> unsigned_arg(const PluginCall& call, std::string_view key) {
  const Json& v = arg(call, key);
  if (v.is_null()) return make_error(missing(call, key));
  // 3 passes; -1 is refused, and so is 3.0, which the JSON holds as floating point.
  auto n = as_unsigned(v);
  if (!n) return make_error(wrong_type(call, key, v, "an unsigned integer"));
  return *n;
}

Result<std::string> target_window(const PluginCall& call) {
  ASSIGN_OR_RETURN(auto label, optional_string_arg(call, "label"));
  // A call without a label means its own window. Whether a given label names an open window is not
  // checked here.
  return label.value_or(call.window());
}

}  // namespace quorvel::shell::plugins

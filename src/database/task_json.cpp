/*
 * Turns tasks into JSON values and text, and reads them back from parsed values or raw text. Both
 * reading paths drive one event sink: read_text lets RapidJSON call it, while feed() walks a
 * parsed value and raises the same events, so type checks, defaults and wording are shared. The
 * sink fills one task at a time, appends it when its closing bracket arrives, and stops the
 * reading by returning false with a message stored. Text errors then gain a line and column;
 * errors from parsed values stay bare. The single-task readers unwrap the one element the sink has
 * collected.
 */
#include "database/task_json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "common/json_text.h"
#include "database/debug_text.h"
#include "database/rfc3339.h"

namespace quorvel::database {

// ---------------------------------------------------------------------------------------
// Writers

nlohmann::ordered_json task_to_value(const Task& task) {
  const auto text_or_null = [](const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  // Members in field order: the page, "tasks.json" and older builds see this order.
  return nlohmann::ordered_json{
      {"id", task.id},
      {"title", task.title},
      {"due_date", text_or_null(task.due_date)},
      {"is_completed", task.is_completed},
      {"completed_at", text_or_null(task.completed_at)},
      {"created_at", task.created_at},
      {"sort_order", task.sort_order},
      {"recurrence", task.recurrence},
      {"ink", text_or_null(task.ink)},
      {"priority", task.priority},
  };
}

nlohmann::ordered_json tasks_to_value(const std::vector<Task>& tasks) {
  // Starting from an explicit array matters for an empty list: a default-constructed value is null
  // and would be written as null instead of [].
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Task& task : tasks) list.push_back(task_to_value(task));
  return list;
}

Result<std::string> serialize_tasks_pretty(const std::vector<Task>& tasks) {
  return json_text(tasks_to_value(tasks), 2);
}

// ---------------------------------------------------------------------------------------
// Readers: one event-driven reader of tasks, fed either by the text parser or by a
// walk over a parsed value.

namespace {

// The array form must reach is_completed at position 3, after id, title and due_date. Later
// positions may be left off and keep their defaults, or the current time for created_at.
constexpr int kRequiredArrayValues = 4;

enum class Expect { kString, kOptionalString, kBool, kI64 };

// Sorts the fields into four value kinds. The default branch covers id, title, created_at,
// recurrence and priority, which refuse null; a new field that is not a plain string needs its own
// case here.
Expect expect_of(TaskField f) {
  switch (f) {
    case TaskField::kDueDate:
    case TaskField::kCompletedAt:
    case TaskField::kInk:
      return Expect::kOptionalString;
    case TaskField::kIsCompleted:
      return Expect::kBool;
    case TaskField::kSortOrder:
      return Expect::kI64;
    default:
      return Expect::kString;
  }
}

const char* expected_text(Expect e) {
  switch (e) {
    case Expect::kBool:
      return "a boolean";
    case Expect::kI64:
      return "i64";
    default:
      return "a string";
  }
}

int field_index(std::string_view key) {
  for (int i = 0; i < kTaskFieldCount; ++i) {
    if (key == kTaskFieldNames[i]) return i;
  }
  return -1;
}

// A number as read: an i64, an integer beyond i64 (but within u64), or anything else.
struct Number {
  enum Kind { kI64, kBigInteger, kFloat } kind;
  std::int64_t value = 0;
  std::string_view text;
};

// Without a point or exponent the text is tried as i64, then as u64, and must be consumed whole.
// So 9223372036854775807 is kI64, 9223372036854775808 is kBigInteger, and 18446744073709551616
// fits neither and is described as floating point. 1.0 and 1e3 are kFloat even though their values
// are whole.
Number classify_number(std::string_view text) {
  if (text.find_first_of(".eE") == std::string_view::npos) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && p == text.data() + text.size()) return {Number::kI64, v, text};
    std::uint64_t u = 0;
    auto [pu, ecu] = std::from_chars(text.data(), text.data() + text.size(), u);
    if (ecu == std::errc() && pu == text.data() + text.size()) {
      return {Number::kBigInteger, 0, text};
    }
  }
  return {Number::kFloat, 0, text};
}

std::string describe_number(const Number& n) {
  return std::string(n.kind == Number::kFloat ? "floating point `" : "integer `") +
         std::string(n.text) + "`";
}

// State machine behind both readers. frame_ says where the reader stands, pending_field_ or
// array_index_ which field the next value belongs to, and skip_depth_ whether a container is being
// passed over. An event method stops the reading by returning false, and error() then holds the
// reason; tasks() is the full result only when the reading ended without failure.
class TaskSink {
 public:
  enum class Top { kOneTask, kTaskList };

  explicit TaskSink(Top top) : top_(top) {}

  const std::string& error() const { return error_; }
  // Bytes of the event that stopped reading which lie past the parser's error offset:
  // the parser reports brackets and numbers at their first byte.
  std::size_t error_token_length() const { return error_token_length_; }
  std::vector<Task>& tasks() { return tasks_; }

  // True when the next value is not one of the task's fields and may be skipped whole.
  bool next_value_ignored() const {
    // Inside a skipped container this is false, since skip_depth_ then does the skipping.
    // Otherwise an unknown key (pending_field_ is -1) or an array position from 10 up makes the
    // value ignorable.
    return skip_depth_ == 0 && ((frame_ == Frame::kObjectTask && pending_field_ < 0) ||
                                (frame_ == Frame::kArrayTask && array_index_ >= kTaskFieldCount));
  }
  // Stands for a whole value skipped by the caller.
  bool Skipped() { return after_value(); }

  bool Null() {
    error_token_length_ = 0;
    if (skip_depth_ > 0 || next_value_ignored()) return after_value();
    if (frame_ == Frame::kObjectTask || frame_ == Frame::kArrayTask) {
      const TaskField f = current_field();
      if (expect_of(f) == Expect::kOptionalString) {
        // The optional is already empty from begin_task, so null needs no store. It still counts
        // as seen, so a second due_date after a null one is a duplicate.
        mark_seen(f);
        return after_value();
      }
      return type_error("null", expect_of(f));
    }
    return not_a_task_or_list("null");
  }

  bool Bool(bool b) {
    error_token_length_ = 0;
    const char* found = b ? "boolean `true`" : "boolean `false`";
    if (skip_depth_ > 0 || next_value_ignored()) return after_value();
    if (frame_ == Frame::kObjectTask || frame_ == Frame::kArrayTask) {
      const TaskField f = current_field();
      if (expect_of(f) != Expect::kBool) return type_error(found, expect_of(f));
      task_.is_completed = b;
      mark_seen(f);
      return after_value();
    }
    return not_a_task_or_list(found);
  }

  bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
    error_token_length_ = length;
    if (skip_depth_ > 0 || next_value_ignored()) return after_value();
    const Number n = classify_number(std::string_view(str, length));
    if (frame_ == Frame::kObjectTask || frame_ == Frame::kArrayTask) {
      const TaskField f = current_field();
      // Fractions and exponents are a wrong type, so 1.0 for sort_order fails as floating point;
      // an integer above i64 has the right type but an invalid value and gets its own wording
      // below. For a field of another kind, a number of whatever size is a type error.
      if (expect_of(f) != Expect::kI64 || n.kind == Number::kFloat) {
        return type_error(describe_number(n), expect_of(f));
      }
      if (n.kind == Number::kBigInteger) {
        return fail("invalid value: " + describe_number(n) + ", expected i64");
      }
      task_.sort_order = n.value;
      mark_seen(f);
      return after_value();
    }
    return not_a_task_or_list(describe_number(n));
  }

  bool String(const char* str, rapidjson::SizeType length, bool) {
    error_token_length_ = 0;
    if (skip_depth_ > 0 || next_value_ignored()) return after_value();
    const std::string_view text(str, length);
    if (frame_ == Frame::kObjectTask || frame_ == Frame::kArrayTask) {
      const TaskField f = current_field();
      const Expect e = expect_of(f);
      if (e != Expect::kString && e != Expect::kOptionalString) {
        return type_error("string " + debug_quoted(text), e);
      }
      store_text(f, text);
      mark_seen(f);
      return after_value();
    }
    return not_a_task_or_list("string " + debug_quoted(text));
  }

  bool StartObject() {
    error_token_length_ = 1;
    return start_container(true);
  }
  bool StartArray() {
    error_token_length_ = 1;
    return start_container(false);
  }

  bool Key(const char* str, rapidjson::SizeType length, bool) {
    error_token_length_ = 0;
    // Keys within a skipped container must not change pending_field_ or be tested as duplicates:
    // an "id" inside an unknown member is not the task's id.
    if (skip_depth_ > 0) return true;
    const int index = field_index(std::string_view(str, length));
    // Duplicates are caught at the key, before the second value is read. Unknown keys give -1 and
    // may repeat.
    if (index >= 0 && seen_[index]) {
      return fail(std::string("duplicate field `") + kTaskFieldNames[index] + "`");
    }
    pending_field_ = index;
    return true;
  }

  bool EndObject(rapidjson::SizeType) {
    error_token_length_ = 1;
    if (skip_depth_ > 0) return end_skipped();
    // The object form requires only these three. due_date may be missing here, whereas the array
    // form needs a string or null in its place to reach is_completed.
    for (const TaskField f : {TaskField::kId, TaskField::kTitle, TaskField::kIsCompleted}) {
      if (!seen_[static_cast<int>(f)]) {
        return fail(std::string("missing field `") + kTaskFieldNames[static_cast<int>(f)] + "`");
      }
    }
    return finish_task();
  }

  bool EndArray(rapidjson::SizeType) {
    error_token_length_ = 1;
    if (skip_depth_ > 0) return end_skipped();
    if (frame_ == Frame::kList) {
      frame_ = Frame::kDone;
      return true;
    }
    // after_value counted the positions, extras included, so 3 values report "invalid length 3"
    // and 11 report "invalid length 11"; 4 to 10 are accepted.
    if (array_index_ < kRequiredArrayValues) {
      return fail("invalid length " + std::to_string(array_index_) +
                  ", expected struct Task with 10 elements");
    }
    if (array_index_ > kTaskFieldCount) {
      return fail("invalid length " + std::to_string(array_index_) +
                  ", expected fewer elements in array");
    }
    return finish_task();
  }

  // Numbers always arrive as raw text.
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }

 private:
  // A list moves from kStart to kList, then between a task frame and kList, and ends in kDone; a
  // single task goes from kStart through a task frame to kDone.
  enum class Frame { kStart, kList, kObjectTask, kArrayTask, kDone };

  TaskField current_field() const {
    // Valid only while next_value_ignored() is false; otherwise the position may be -1 or past the
    // last field, and using it would index seen_ out of bounds.
    return static_cast<TaskField>(frame_ == Frame::kObjectTask ? pending_field_ : array_index_);
  }

  void mark_seen(TaskField f) { seen_[static_cast<int>(f)] = true; }

  void store_text(TaskField f, std::string_view text) {
    switch (f) {
      case TaskField::kId:
        task_.id.assign(text);
        break;
      case TaskField::kTitle:
        task_.title.assign(text);
        break;
      case TaskField::kDueDate:
        task_.due_date.emplace(text);
        break;
      case TaskField::kCompletedAt:
        task_.completed_at.emplace(text);
        break;
      case TaskField::kCreatedAt:
        task_.created_at.assign(text);
        break;
      case TaskField::kRecurrence:
        task_.recurrence.assign(text);
        break;
      case TaskField::kInk:
        task_.ink.emplace(text);
        break;
      case TaskField::kPriority:
        task_.priority.assign(text);
        break;
      default:
        break;
    }
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool type_error(const std::string& found, Expect e) {
    return fail("invalid type: " + found + ", expected " + expected_text(e));
  }

  // A value where a task (or, at the top of a list read, the list) was expected.
  bool not_a_task_or_list(const std::string& found) {
    if (frame_ == Frame::kStart && top_ == Top::kTaskList) {
      return fail("invalid type: " + found + ", expected a sequence");
    }
    return fail("invalid type: " + found + ", expected struct Task");
  }

  bool start_container(bool is_object) {
    // Each container opened inside a skipped one adds a level, so its closing bracket is not taken
    // for the end of the task. For an unknown member with the value [[1]] the depth goes 1, 2, 1,
    // 0.
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    if (next_value_ignored()) {
      skip_depth_ = 1;
      return true;
    }
    const char* found = is_object ? "map" : "sequence";
    switch (frame_) {
      case Frame::kStart:
        if (top_ == Top::kTaskList) {
          if (is_object) return not_a_task_or_list(found);
          frame_ = Frame::kList;
          return true;
        }
        return begin_task(is_object);
      case Frame::kList:
        return begin_task(is_object);
      case Frame::kObjectTask:
      case Frame::kArrayTask:
        return type_error(found, expect_of(current_field()));
      case Frame::kDone:
        break;
    }
    return fail("trailing characters");
  }

  bool begin_task(bool is_object) {
    // Resetting the whole record restores the defaults, "none" for recurrence and "next" for
    // priority, and keeps values of the previous list element out of this one.
    task_ = Task{};
    seen_.fill(false);
    pending_field_ = -1;
    array_index_ = 0;
    frame_ = is_object ? Frame::kObjectTask : Frame::kArrayTask;
    return true;
  }

  bool end_skipped() {
    // The bracket that brings the depth to 0 completes the ignored value, which counts as one
    // position or one member however much it held.
    if (--skip_depth_ == 0) return after_value();
    return true;
  }

  // Called after each complete value (scalar or skipped container) inside a task.
  bool after_value() {
    if (skip_depth_ > 0) return true;
    if (frame_ == Frame::kArrayTask) {
      ++array_index_;
    } else if (frame_ == Frame::kObjectTask) {
      pending_field_ = -1;
    }
    return true;
  }

  bool finish_task() {
    // Only an absent created_at gets the current time; an empty string that was given stays,
    // because the test is on seen_ and not on the text.
    if (!seen_[static_cast<int>(TaskField::kCreatedAt)]) task_.created_at = now_rfc3339_utc();
    tasks_.push_back(std::move(task_));
    frame_ = top_ == Top::kTaskList ? Frame::kList : Frame::kDone;
    return true;
  }

  Top top_;
  Frame frame_ = Frame::kStart;
  Task task_;
  std::array<bool, kTaskFieldCount> seen_{};
  int pending_field_ = -1;
  int array_index_ = 0;
  int skip_depth_ = 0;
  std::vector<Task> tasks_;
  std::string error_;
  std::size_t error_token_length_ = 0;
};

// Feeds a parsed value to the sink. Values that the sink ignores are not descended into.
bool feed(const nlohmann::json& value, TaskSink& sink) {
  using nlohmann::json;
  // Recursion is at most three calls deep, for list, task and member: ignored values are skipped,
  // and a container in a known field fails in its start event.
  switch (value.type()) {
    case json::value_t::null:
      return sink.Null();
    case json::value_t::boolean:
      return sink.Bool(value.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: {
      // Numbers go through their text so that both paths classify alike: the float 1.0 prints as
      // 1.0 and is refused for sort_order, as it is in raw text.
      const std::string text = value.dump();
      return sink.RawNumber(text.data(), static_cast<rapidjson::SizeType>(text.size()), true);
    }
    case json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      return sink.String(s.data(), static_cast<rapidjson::SizeType>(s.size()), false);
    }
    case json::value_t::object: {
      if (!sink.StartObject()) return false;
      // Members come in key order rather than source order, so of several bad members the one with
      // the smallest key is reported.
      for (const auto& [key, member] : value.items()) {
        if (!sink.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()), false)) {
          return false;
        }
        if (sink.next_value_ignored()) {
          if (!sink.Skipped()) return false;
        } else if (!feed(member, sink)) {
          return false;
        }
      }
      return sink.EndObject(static_cast<rapidjson::SizeType>(value.size()));
    }
    case json::value_t::array: {
      if (!sink.StartArray()) return false;
      for (const auto& element : value) {
        if (sink.next_value_ignored()) {
          if (!sink.Skipped()) return false;
        } else if (!feed(element, sink)) {
          return false;
        }
      }
      return sink.EndArray(static_cast<rapidjson::SizeType>(value.size()));
    }
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  return sink.String("", 0, false);
}

Result<std::vector<Task>> read_value(const nlohmann::json& value, TaskSink::Top top) {
  TaskSink sink(top);
  if (!feed(value, sink)) return Error{sink.error()};
  return std::move(sink.tasks());
}

const char* syntax_message(rapidjson::ParseErrorCode code, bool at_end) {
  using namespace rapidjson;
  // Running out of input outranks the parser's code: a cut-off text is reported as EOF, and only
  // an unterminated string gets its own wording.
  if (at_end) {
    return code == kParseErrorStringMissQuotationMark ? "EOF while parsing a string"
                                                      : "EOF while parsing a value";
  }
  switch (code) {
    case kParseErrorDocumentEmpty:
      return "EOF while parsing a value";
    case kParseErrorDocumentRootNotSingular:
      return "trailing characters";
    case kParseErrorValueInvalid:
      return "expected value";
    case kParseErrorObjectMissName:
      return "key must be a string";
    case kParseErrorObjectMissColon:
      return "expected `:`";
    case kParseErrorObjectMissCommaOrCurlyBracket:
      return "expected `,` or `}`";
    case kParseErrorArrayMissCommaOrSquareBracket:
      return "expected `,` or `]`";
    case kParseErrorStringUnicodeEscapeInvalidHex:
    case kParseErrorStringEscapeInvalid:
      return "invalid escape";
    case kParseErrorStringUnicodeSurrogateInvalid:
      return "lone leading surrogate in hex escape";
    case kParseErrorStringMissQuotationMark:
      return "EOF while parsing a string";
    case kParseErrorStringInvalidEncoding:
      return "invalid unicode code point";
    case kParseErrorNumberTooBig:
    case kParseErrorNumberMissFraction:
    case kParseErrorNumberMissExponent:
      return "invalid number";
    default:
      return GetParseError_En(code);
  }
}

Result<std::vector<Task>> read_text(std::string_view text, TaskSink::Top top) {
  TaskSink sink(top);
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  // Numbers arrive as source text for classify_number, bytes that are not UTF-8 are errors, and
  // iterative parsing keeps deep nesting, even in skipped members, off the call stack.
  constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag |
                              rapidjson::kParseValidateEncodingFlag |
                              rapidjson::kParseIterativeFlag;
  const rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, sink);
  if (parsed) return std::move(sink.tasks());

  // Termination is the code RapidJSON gives when a handler returned false, so the message is then
  // in the sink.
  const bool semantic = parsed.Code() == rapidjson::kParseErrorTermination;
  const std::size_t offset =
      std::min(parsed.Offset() + (semantic ? sink.error_token_length() : 0), text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  // Semantic errors stop after the value read; syntax errors point at the bad byte.
  std::size_t column = offset - line_start;
  // Take a list whose second line starts at byte 2 and holds two spaces, then null. Reading stops
  // at offset 8, so the column is 6, the last byte of null. With an x in place of null the parser
  // stops at offset 4, which gives 2 and is raised to 3, the column of the x itself.
  if (!semantic && offset < text.size()) ++column;
  std::string message =
      semantic ? sink.error() : syntax_message(parsed.Code(), offset >= text.size());
  message += " at line " + std::to_string(line) + " column " + std::to_string(column);
  return Error{std::move(message)};
}

std::string describe_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: {
      const std::string text = value.dump();
      return describe_number(classify_number(text));
    }
    case nlohmann::json::value_t::string:
      return "string " + debug_quoted(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::array:
      return "sequence";
    default:
      return "value";
  }
}

Error wrong_form(const nlohmann::json& value) {
  return Error{"invalid type: " + describe_value(value) + ", expected struct Task"};
}

Result<Task> single(Result<std::vector<Task>> tasks) {
  // Needs the result of a kOneTask read: success there means finish_task ran once, so the list has
  // exactly one element and front() is valid.
  ASSIGN_OR_RETURN(auto list, std::move(tasks));
  return std::move(list.front());
}

}  // namespace

Result<Task> task_from_value_object(const nlohmann::json& value) {
  // A kOneTask read takes either form, so the kind must be tested first; an array here gives
  // "invalid type: sequence, expected struct Task".
  if (!value.is_object()) return wrong_form(value);
  return single(read_value(value, TaskSink::Top::kOneTask));
}

Result<Task> task_from_value_array(const nlohmann::json& value) {
  if (!value.is_array()) return wrong_form(value);
  return single(read_value(value, TaskSink::Top::kOneTask));
}

Result<Task> task_from_value(const nlohmann::json& value) {
  return single(read_value(value, TaskSink::Top::kOneTask));
}

Result<std::vector<Task>> tasks_from_value(const nlohmann::json& value) {
  return read_value(value, TaskSink::Top::kTaskList);
}

Result<Task> task_from_json(std::string_view text) {
  return single(read_text(text, TaskSink::Top::kOneTask));
}

// An object at the top is refused in start_container; the list's elements may mix the object and
// array forms.
Result<std::vector<Task>> tasks_from_json(std::string_view text) {
  return read_text(text, TaskSink::Top::kTaskList);
}

}  // namespace quorvel::database

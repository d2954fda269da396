/*
 * Pins the JSON form of tasks in both directions. The writing tests compare exact bytes for the
 * compact and pretty layouts, the escapes and the key order. The reading tests feed objects and
 * positional arrays, as text or as parsed values, and check defaults, skipped keys and exact error
 * messages. Text errors end in a line and column, while errors from parsed values carry none. Two
 * sample tasks, one with all fields set and one nearly bare, supply the writing and round-trip
 * tests.
 */
#include "database/task_json.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/json_text.h"

namespace quorvel::database {
namespace {

// All ten fields differ from their defaults, so a field that is lost or swapped shows up in a
// comparison. The title holds quotes to force escaping, and sort_order is negative and too large
// for 32 bits.
Task full_task() {
  Task t;
  t.id = "6f1c2b9e-0d1a-4c4e-9b7a-2f8e5d3c1a00";
  t.title = "Plan \"trip\"";
  t.due_date = "2025-03-01T09:00:00.000Z";
  t.is_completed = true;
  t.completed_at = "2025-03-01T08:15:30.123+00:00";
  t.created_at = "2025-02-28T10:00:00+00:00";
  t.sort_order = -1740816930123456;
  t.recurrence = "custom:week:2";
  t.ink = "ember";
  t.priority = "now";
  return t;
}

// Sets only the fields without a useful default. created_at is fixed, because the reader fills an
// absent one with the current time and the expected bytes could then not be written down.
Task bare_task() {
  Task t;
  t.id = "a";
  t.title = "Title";
  t.created_at = "2025-03-01T08:15:30+00:00";
  return t;
}

// The compact text of a task answer, as the page reads it.
std::string compact(const Task& task) {
  // A failed conversion is recorded as a test failure and gives an empty string, so the caller's
  // comparison fails too instead of reading an absent value.
  auto text = json_text(task_to_value(task));
  EXPECT_TRUE(text.ok()) << text.error();
  return text.ok() ? *text : std::string();
}

TEST(TaskJsonWrite, CompactLayoutIsByteExact) {
  EXPECT_EQ(
      compact(full_task()),
      R"({"id":"6f1c2b9e-0d1a-4c4e-9b7a-2f8e5d3c1a00","title":"Plan \"trip\"",)"
      R"("due_date":"2025-03-01T09:00:00.000Z","is_completed":true,)"
      R"("completed_at":"2025-03-01T08:15:30.123+00:00","created_at":"2025-02-28T10:00:00+00:00",)"
      R"("sort_order":-1740816930123456,"recurrence":"custom:week:2","ink":"ember","priority":"now"})");
  // Absent optional fields are written as null and not left out, so a task has the same ten keys
  // whatever its state.
  EXPECT_EQ(
      compact(bare_task()),
      R"({"id":"a","title":"Title","due_date":null,"is_completed":false,"completed_at":null,)"
      R"("created_at":"2025-03-01T08:15:30+00:00","sort_order":0,"recurrence":"none","ink":null,)"
      R"("priority":"next"})");
  EXPECT_EQ(*json_text(tasks_to_value({})), "[]");
  // A list adds nothing but brackets and commas to the compact text of its tasks.
  EXPECT_EQ(*json_text(tasks_to_value({bare_task(), bare_task()})),
            "[" + compact(bare_task()) + "," + compact(bare_task()) + "]");
}

TEST(TaskJsonWrite, PrettyLayoutIsByteExact) {
  // Differs from the first task only in id and sort_order, which makes a mixed-up element easy to
  // see in the long expected text.
  Task second = bare_task();
  second.id = "b";
  second.sort_order = 7;
  const std::string list =
      "[\n"
      "  {\n"
      "    \"id\": \"a\",\n"
      "    \"title\": \"Title\",\n"
      "    \"due_date\": null,\n"
      "    \"is_completed\": false,\n"
      "    \"completed_at\": null,\n"
      "    \"created_at\": \"2025-03-01T08:15:30+00:00\",\n"
      "    \"sort_order\": 0,\n"
      "    \"recurrence\": \"none\",\n"
      "    \"ink\": null,\n"
      "    \"priority\": \"next\"\n"
      "  },\n"
      "  {\n"
      "    \"id\": \"b\",\n"
      "    \"title\": \"Title\",\n"
      "    \"due_date\": null,\n"
      "    \"is_completed\": false,\n"
      "    \"completed_at\": null,\n"
      "    \"created_at\": \"2025-03-01T08:15:30+00:00\",\n"
      "    \"sort_order\": 7,\n"
      "    \"recurrence\": \"none\",\n"
      "    \"ink\": null,\n"
      "    \"priority\": \"next\"\n"
      "  }\n"
      "]";
  EXPECT_EQ(*serialize_tasks_pretty({bare_task(), second}), list);
  // An empty list stays on one line, with no newline inside or after it. The export tests expect
  // the same two bytes in the file.
  EXPECT_EQ(*serialize_tasks_pretty({}), "[]");
}

TEST(TaskJsonWrite, EscapesStrings) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"\x7f", "\"\x7f\""},
      {"caf\u00E9 \u2603 \U0001F600", "\"caf\u00E9 \u2603 \U0001F600\""},
  };
  for (const Case& c : cases) {
    Task task = bare_task();
    task.title = c.in;
    const std::string text = compact(task);
    // The comma after the expected text makes the match cover the whole value up to its closing
    // quote. The pretty form differs by a space after the colon and a line break after the comma.
    EXPECT_NE(text.find(R"("title":)" + c.out + ","), std::string::npos) << text;
    EXPECT_NE(serialize_tasks_pretty({task})->find(R"("title": )" + c.out + ",\n"),
              std::string::npos);
  }
}

TEST(TaskJsonWrite, ValueFormHasAllMembersInFieldOrder) {
  std::vector<std::string> keys;
  const auto value = task_to_value(full_task());
  for (const auto& member : value.items()) keys.push_back(member.key());
  // Guards against a JSON type that sorts its keys: completed_at would then come first instead of
  // id.
  EXPECT_EQ(keys,
            (std::vector<std::string>(std::begin(kTaskFieldNames), std::end(kTaskFieldNames))));
}

TEST(TaskJsonRead, RoundTripsBothLayouts) {
  // Both samples carry a created_at, so no default depends on the clock and the tasks can be
  // compared for equality.
  for (const Task& t : {full_task(), bare_task()}) {
    auto one = task_from_json(compact(t));
    ASSERT_TRUE(one.ok()) << one.error();
    EXPECT_EQ(*one, t);
    auto pretty = tasks_from_json(*serialize_tasks_pretty({t, t}));
    ASSERT_TRUE(pretty.ok()) << pretty.error();
    EXPECT_EQ(*pretty, (std::vector<Task>{t, t}));
  }
}

TEST(TaskJsonRead, AppliesDefaultsToAbsentKeys) {
  const std::regex now_form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+00:00)");
  // The keys are out of order, and both dueDate and extra are unknown. They are skipped, nested
  // content included, so dueDate does not fill due_date.
  auto t = task_from_json(R"({"is_completed":false,"title":"Title","id":"a","due_date":null,
                              "dueDate":"2025-01-01","extra":{"x":[1,{"y":null}],"z":"w"}})");
  ASSERT_TRUE(t.ok()) << t.error();
  EXPECT_EQ(t->id, "a");
  EXPECT_EQ(t->due_date, std::nullopt);
  EXPECT_EQ(t->ink, std::nullopt);
  EXPECT_EQ(t->completed_at, std::nullopt);
  EXPECT_EQ(t->sort_order, 0);
  EXPECT_EQ(t->recurrence, "none");
  EXPECT_EQ(t->priority, "next");
  // An absent created_at becomes the current time, so only its form can be checked: UTC written as
  // +00:00, with or without a fraction.
  EXPECT_TRUE(std::regex_match(t->created_at, now_form)) << t->created_at;
  EXPECT_NE(compact(*t).find(R"("due_date":null)"), std::string::npos);
  EXPECT_NE(compact(*t).find(R"("ink":null)"), std::string::npos);

  // Four elements are the least an array may have: id, title, due_date and is_completed. The
  // fields after them take the same defaults as absent keys.
  auto array = task_from_json(R"(["a","Title",null,false])");
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->id, "a");
  EXPECT_EQ(array->title, "Title");
  EXPECT_FALSE(array->is_completed);
  EXPECT_EQ(array->recurrence, "none");
  EXPECT_EQ(array->priority, "next");
  EXPECT_TRUE(std::regex_match(array->created_at, now_form)) << array->created_at;

  // Positions five to eight are completed_at, created_at, sort_order and recurrence. The array
  // ends there, so ink and priority are defaulted.
  auto longer = task_from_json(R"(["a","T","d",true,"c","k",5,"daily"])");
  ASSERT_TRUE(longer.ok()) << longer.error();
  EXPECT_EQ(longer->due_date, "d");
  EXPECT_EQ(longer->completed_at, "c");
  EXPECT_EQ(longer->created_at, "k");
  EXPECT_EQ(longer->sort_order, 5);
  EXPECT_EQ(longer->recurrence, "daily");
  EXPECT_EQ(longer->ink, std::nullopt);
  EXPECT_EQ(longer->priority, "next");

  // With all ten positions given no default applies. The sort key is the smallest 64-bit value,
  // and the reader accepts "r" and "p" without checking them against known words.
  auto full = task_from_json(R"(["a","T",null,false,null,"k",-9223372036854775808,"r","i","p"])");
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->sort_order, INT64_MIN);
  EXPECT_EQ(full->ink, "i");
  EXPECT_EQ(full->priority, "p");
}

// One input text with the exact message it must produce; name only labels a failure.
struct TextCase {
  const char* name;
  std::string text;
  std::string error;
};

TEST(TaskJsonRead, TextErrorsNameTheProblemAndPosition) {
  // Columns count from 1. A wrong scalar is reported at its last character: in the "number for
  // bool" text the 1 is character 38. A wrong map is reported at its opening brace, a repeated key
  // at the end of its second name (column 14), and an absent field at the closing brace. The
  // sort_order cases lack an id as well, but the type error wins because values are checked while
  // reading and absent fields only at the end.
  const TextCase cases[] = {
      {"missing id", R"({"title":"x","is_completed":false})",
       "missing field `id` at line 1 column 34"},
      {"missing is_completed", R"({"id":"a","title":"x"})",
       "missing field `is_completed` at line 1 column 22"},
      {"duplicate", R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14"},
      {"number for bool", R"({"id":"a","title":"T","is_completed":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 38"},
      {"null recurrence", R"({"id":"a","title":"T","is_completed":true,"recurrence":null})",
       "invalid type: null, expected a string at line 1 column 59"},
      {"fraction sort_order", R"({"sort_order":1.5})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 17"},
      {"too big sort_order", R"({"sort_order":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 33"},
      {"map for title", R"({"title":{"a":1}})",
       "invalid type: map, expected a string at line 1 column 10"},
      {"second line", "{\n  \"id\": 5}",
       "invalid type: integer `5`, expected a string at line 2 column 9"},
      {"short array", R"(["a","Title"])",
       "invalid length 2, expected struct Task with 10 elements at line 1 column 13"},
      {"long array", R"(["a","T",null,false,null,"k",0,"r",null,"p",1])",
       "invalid length 11, expected fewer elements in array at line 1 column 46"},
      {"string task", R"("a")",
       "invalid type: string \"a\", expected struct Task at line 1 column 3"},
      {"escaped string task", R"("q\"\u0000\u0085")",
       R"(invalid type: string "q\"\0\u{85}", expected struct Task at line 1 column 17)"},
      {"null task", "null", "invalid type: null, expected struct Task at line 1 column 4"},
      {"bool task", " true",
       "invalid type: boolean `true`, expected struct Task at line 1 column 5"},
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"unterminated", R"({"id":"a")", "EOF while parsing a value at line 1 column 9"},
      {"missing colon", R"({"id" "a"})", "expected `:` at line 1 column 7"},
      {"trailing", R"(["a","T",null,false] x)", "trailing characters at line 1 column 22"},
  };
  for (const TextCase& c : cases) {
    auto t = task_from_json(c.text);
    ASSERT_FALSE(t.ok()) << c.name;
    EXPECT_EQ(t.error(), c.error) << c.name;
  }
}

TEST(TaskJsonRead, ListTextErrors) {
  // The position refers to the whole text and not to the element. In "bad second task" the third
  // line is two spaces and {"id":"b"}, so its closing brace is column 12. Both title and
  // is_completed are absent there, and title is the one named. A byte-order mark is not skipped.
  const TextCase cases[] = {
      {"object at top", R"({"id":"a"})",
       "invalid type: map, expected a sequence at line 1 column 1"},
      {"byte-order mark", "\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
      {"string element", R"(["a"])",
       "invalid type: string \"a\", expected struct Task at line 1 column 4"},
      {"bad second task", "[\n  [\"a\",\"T\",null,false],\n  {\"id\":\"b\"}\n]",
       "missing field `title` at line 3 column 12"},
      {"duplicate in array list", R"([{"id":"a","title":"t","is_completed":false,"title":"u"}])",
       "duplicate field `title` at line 1 column 51"},
      {"number at top", "12", "invalid type: integer `12`, expected a sequence at line 1 column 2"},
  };
  for (const TextCase& c : cases) {
    auto tasks = tasks_from_json(c.text);
    ASSERT_FALSE(tasks.ok()) << c.name;
    EXPECT_EQ(tasks.error(), c.error) << c.name;
  }
  auto empty = tasks_from_json(" [ ] ");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(TaskJsonRead, DeeplyNestedUnknownValuesAreSkippedWithoutRecursion) {
  // A reader that calls itself for each level would need 200000 nested stack frames to skip this
  // value.
  constexpr int kDepth = 200000;
  const std::string text = R"({"extra":)" + std::string(kDepth, '[') + std::string(kDepth, ']') +
                           R"(,"id":"a","title":"t","is_completed":false})";
  auto task = task_from_json(text);
  ASSERT_TRUE(task.ok()) << task.error();
  EXPECT_EQ(task->id, "a");

  // The brackets are never closed, yet the error names column 10, the first of them. The type is
  // rejected there, without reading on to the end of the text.
  const std::string nested_title = R"({"title":)" + std::string(kDepth, '[');
  auto bad = task_from_json(nested_title);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid type: sequence, expected a string at line 1 column 10");
}

struct ValueCase {
  const char* name;
  nlohmann::json value;
  std::string error;
};

TEST(TaskJsonRead, ValueErrorsCarryNoPosition) {
  using nlohmann::json;
  // The wording matches the text errors, without the position. The ULL suffix keeps
  // 9223372036854775808 unsigned; it is one more than the largest sort_order that fits.
  const ValueCase cases[] = {
      {"missing title", json{{"id", "a"}, {"is_completed", false}}, "missing field `title`"},
      {"number for bool", json{{"id", "a"}, {"title", "t"}, {"is_completed", 1}},
       "invalid type: integer `1`, expected a boolean"},
      {"null recurrence",
       json{{"id", "a"}, {"title", "t"}, {"is_completed", false}, {"recurrence", nullptr}},
       "invalid type: null, expected a string"},
      {"fraction", json{{"sort_order", 1.5}}, "invalid type: floating point `1.5`, expected i64"},
      {"too big", json{{"sort_order", 9223372036854775808ULL}},
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"short array", json::array({"a", "Title"}),
       "invalid length 2, expected struct Task with 10 elements"},
      {"long array", json::array({"a", "T", nullptr, false, nullptr, "k", 0, "r", nullptr, "p", 1}),
       "invalid length 11, expected fewer elements in array"},
      {"string", json("a"), "invalid type: string \"a\", expected struct Task"},
      {"number", json(3), "invalid type: integer `3`, expected struct Task"},
  };
  for (const ValueCase& c : cases) {
    auto t = task_from_value(c.value);
    ASSERT_FALSE(t.ok()) << c.name;
    EXPECT_EQ(t.error(), c.error) << c.name;
  }
}

TEST(TaskJsonRead, ValueFormsAndLists) {
  using nlohmann::json;
  // due_date is null while the unknown dueDate has a value, so a reader that accepted both
  // spellings would give "x" here.
  const json object = {{"id", "a"},           {"title", "T"},     {"is_completed", true},
                       {"due_date", nullptr}, {"dueDate", "x"},   {"sort_order", -3},
                       {"ink", "sky"},        {"created_at", "c"}};
  auto from_object = task_from_value_object(object);
  ASSERT_TRUE(from_object.ok()) << from_object.error();
  EXPECT_EQ(from_object->due_date, std::nullopt);
  EXPECT_EQ(from_object->sort_order, -3);
  EXPECT_EQ(from_object->ink, "sky");
  EXPECT_TRUE(from_object->is_completed);

  auto from_array = task_from_value_array(json::array({"a", "T", nullptr, false}));
  ASSERT_TRUE(from_array.ok()) << from_array.error();
  EXPECT_EQ(from_array->title, "T");

  // These two functions accept one shape each, unlike task_from_value, which takes either.
  EXPECT_FALSE(task_from_value_object(json::array({"a", "T", nullptr, false})).ok());
  EXPECT_FALSE(task_from_value_array(object).ok());

  // Object and array records may be mixed within one list.
  auto list = tasks_from_value(json::array({object, json::array({"b", "U", "d", false})}));
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].due_date, "d");

  // One bad element fails the whole list, even after a good one, and the message does not say
  // which element it was.
  auto bad = tasks_from_value(json::array({object, json::array({"b"})}));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid length 1, expected struct Task with 10 elements");
}

}  // namespace
}  // namespace quorvel::database

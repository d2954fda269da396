// The JSON texts the store writes ("tasks.json", the task answers, the metrics summary) compared
// byte for byte with the texts kept in golden/: other readers (the page, older builds, a person
// comparing exports) see exactly these layouts, so a change of writer must not change a byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "common/json_text.h"
#include "database/metrics.h"
#include "database/task_json.h"
#include "store_fixture.h"

namespace quorvel::database {
namespace {

using namespace std::string_literals;

std::string golden(const std::string& name) {
  return testing::read_file(std::filesystem::path(QUORVEL_GOLDEN_DIR) / name);
}

// Tasks that reach every kind of text and number the writers meet.
std::vector<Task> edge_tasks() {
  Task unicode;
  unicode.id = "6f1c2b9e-0d1a-4c4e-9b7a-2f8e5d3c1a00";
  unicode.title = "Caf\u00e9 \u00fcber \u2603 \u4e2d\u6587 \U0001F600 \u05e9\u05dc\u05d5\u05dd";
  unicode.due_date = "2025-03-01T09:00:00.000Z";
  unicode.is_completed = true;
  unicode.completed_at = "2025-03-01T08:15:30.123+00:00";
  unicode.created_at = "2025-02-28T10:00:00+00:00";
  unicode.sort_order = 1740816930123;
  unicode.recurrence = "custom:week:2";
  unicode.ink = "ember";
  unicode.priority = "now";

  Task escapes;
  escapes.id = "esc/aped";
  escapes.title = "q\"b\\s/ \n\r\t\b\f \x01\x1f\x7f nul:\0 \u2028\u2029 [{\"a\":[[],{}]}]"s;
  escapes.due_date = "</script>";
  escapes.created_at = "2025-03-01T08:15:30+00:00";
  escapes.sort_order = -1;
  escapes.ink = "\\u0041";

  Task empty_texts;
  empty_texts.due_date = "";
  empty_texts.completed_at = "";
  empty_texts.recurrence = "";
  empty_texts.ink = "";
  empty_texts.priority = "";
  empty_texts.sort_order = std::numeric_limits<std::int64_t>::min();

  Task nulls;
  nulls.id = "n";
  nulls.title = "null";
  nulls.created_at = "2025-03-01T08:15:30+00:00";
  nulls.sort_order = std::numeric_limits<std::int64_t>::max();

  Task zero = nulls;
  zero.id = "z";
  zero.sort_order = 0;

  return {unicode, escapes, empty_texts, nulls, zero};
}

std::vector<MetricSummaryRow> edge_metrics() {
  return {
      {"", 0, 0},
      {"Zeta \"q\"\n", 2, 1},
      {"caf\u00e9 \U0001F600 /", std::numeric_limits<std::int64_t>::max(), 7},
  };
}

struct GoldenCase {
  const char* file;
  Result<std::string> text;
};

void expect_goldens(const std::vector<GoldenCase>& cases) {
  for (const GoldenCase& c : cases) {
    const std::string expected = golden(c.file);
    ASSERT_FALSE(expected.empty()) << "missing golden file " << c.file;
    ASSERT_TRUE(c.text.ok()) << c.file << ": " << c.text.error();
    EXPECT_EQ(*c.text, expected) << c.file;
  }
}

TEST(JsonGolden, TasksInTheCompactAndThePrettyLayout) {
  const std::vector<Task> tasks = edge_tasks();
  expect_goldens({
      {"task-compact.json", json_text(task_to_value(tasks[1]))},
      {"tasks-compact.json", json_text(tasks_to_value(tasks))},
      {"tasks-pretty.json", serialize_tasks_pretty(tasks)},
      {"tasks-empty-compact.json", json_text(tasks_to_value({}))},
      {"tasks-empty-pretty.json", serialize_tasks_pretty({})},
  });
}

TEST(JsonGolden, MetricsSummary) {
  expect_goldens({
      {"metrics-summary.json", json_text(metric_summary_to_value(edge_metrics()))},
      {"metrics-summary-empty.json", json_text(metric_summary_to_value({}))},
  });
}

// No stored task holds such text (rows and files are checked when read). Handed one, the
// writers refuse it rather than write a file that readers, ours included, refuse.
TEST(JsonGolden, TextThatIsNotUtf8IsAnError) {
  for (const std::string bad : {"a\xff"
                                "b",
                                "\xc3", "\xed\xa0\x80"}) {
    Task task = edge_tasks()[3];
    task.ink = bad;
    auto pretty = serialize_tasks_pretty({task});
    ASSERT_FALSE(pretty.ok());
    EXPECT_NE(pretty.error().find("UTF-8"), std::string::npos) << pretty.error();
    EXPECT_FALSE(json_text(task_to_value(task)).ok());
    EXPECT_FALSE(json_text(metric_summary_to_value({{bad, 1, 1}})).ok());
  }
}

}  // namespace
}  // namespace quorvel::database

/*
 * Tests recording metric events and summing them up by kind. Events enter either through the
 * recording function or, when a test needs a certain time or broken bytes, through raw SQL on the
 * same file. The summary gives each kind its total and its count for the last seven days, and the
 * tests check both the rows and their JSON text. A single kind that can't be decoded fails the
 * whole summary instead of being skipped.
 */
#include "database/metrics.h"

#include <gtest/gtest.h>

#include "common/json_text.h"
#include "database/task_queries.h"
#include "store_fixture.h"

namespace quorvel::database {
namespace {

using testing::RawDb;
using testing::StoreTest;

TEST_F(StoreTest, MetricKindsAreTrimmedAndBlankOnesRefused) {
  ASSERT_TRUE(record_metric_event(app_, "  task_planned\t", std::nullopt).ok());
  ASSERT_TRUE(record_metric_event(app_, "ink_applied_to_task", R"({"ink":"sky"})").ok());
  // U+3000 is the ideographic space, so trimming has to know Unicode white space and not just
  // ASCII. The refused event must leave no row, which the two-row listing below confirms.
  auto blank = record_metric_event(app_, " \u3000 ", R"({"x":1})");
  ASSERT_FALSE(blank.ok());
  EXPECT_EQ(blank.error(), "metric kind must not be empty");

  RawDb db(db_file());
  // The inner query sorts by id, so that the joined text lists the events in the order they were
  // recorded.
  EXPECT_EQ(db.scalar("SELECT group_concat(kind || '=' || ifnull(metadata, 'NULL'), ';') FROM "
                      "(SELECT * FROM metrics_events ORDER BY id)"),
            R"(task_planned=NULL;ink_applied_to_task={"ink":"sky"})");
  // The pattern is the "YYYY-MM-DD HH:MM:SS" form that SQLite's datetime() gives, the same form
  // the summary test inserts.
  EXPECT_EQ(
      db.scalar("SELECT count(*) FROM metrics_events WHERE created_at GLOB "
                "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'"),
      "2");
}

TEST_F(StoreTest, EmptySummaryIsAnEmptyList) {
  auto summary = fetch_metrics_summary(app_);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_TRUE(summary->empty());
  EXPECT_EQ(*json_text(metric_summary_to_value(*summary)), "[]");
}

TEST_F(StoreTest, SummaryCountsTotalsAndTheLastSevenDaysByKind) {
  ASSERT_TRUE(record_metric_event(app_, "alpha", std::nullopt).ok());
  {
    RawDb db(db_file());
    // Two rows sit two seconds to either side of the seven-day limit: the Zeta one still counts as
    // recent, the beta one no longer does. The margin leaves time for the test to run before the
    // summary reads the clock.
    db.exec(
        "INSERT INTO metrics_events (kind, created_at) VALUES "
        "('alpha', datetime('now', '-8 days')),"
        "('alpha', datetime('now', '-6 days')),"
        "('Zeta', datetime('now', '-7 days', '+2 seconds')),"
        "('Zeta', datetime('now', '-30 days')),"
        "('beta', datetime('now', '-7 days', '-2 seconds'))");
  }
  // Adding and clearing tasks must neither record events nor delete any, so the expected counts
  // leave them out.
  ASSERT_TRUE(insert_task(app_, "t", std::nullopt, std::nullopt, std::nullopt).ok());
  ASSERT_TRUE(clear_tasks(app_).ok());

  auto summary = fetch_metrics_summary(app_);
  ASSERT_TRUE(summary.ok()) << summary.error();
  // Kinds are sorted by byte value, which puts "Zeta" before "alpha". Alpha has three events, from
  // now, 6 and 8 days ago, of which two are recent.
  const std::vector<MetricSummaryRow> expected = {
      {"Zeta", 2, 1},
      {"alpha", 3, 2},
      {"beta", 1, 0},
  };
  EXPECT_EQ(*summary, expected);
  EXPECT_EQ(*json_text(metric_summary_to_value(*summary)),
            R"([{"kind":"Zeta","total":2,"last_7d":1},{"kind":"alpha","total":3,"last_7d":2},)"
            R"({"kind":"beta","total":1,"last_7d":0}])");
}

TEST_F(StoreTest, MetricsBoundParametersKeepHostileText) {
  // Pasted into the SQL text, this kind would end the statement and drop the table; as a bound
  // parameter it comes back as plain text.
  const std::string kind = "k'); DROP TABLE metrics_events; --";
  ASSERT_TRUE(record_metric_event(app_, kind, "'\"").ok());
  auto summary = fetch_metrics_summary(app_);
  ASSERT_TRUE(summary.ok());
  ASSERT_EQ(summary->size(), 1u);
  EXPECT_EQ(summary->front().kind, kind);
}

TEST_F(StoreTest, AKindThatIsNotUtf8FailsTheSummaryWithTheMappingPrefix) {
  struct Case {
    const char* kind_hex;
    const char* cause;
  };
  // The index counts the valid bytes before the fault and the length covers the bad start of a
  // sequence. In 61E228A1 the 61 is fine, E2 opens a sequence and 28 can't continue it: 1 byte
  // from index 1. In F09F9841 three bytes fit before 41 breaks it: 3 bytes from index 0. Text that
  // ends inside a sequence, as 61E282 does, is "incomplete" instead.
  const Case cases[] = {
      {"FF61", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"61E282", "incomplete utf-8 byte sequence from index 1"},
      {"61E228A1", "invalid utf-8 sequence of 1 bytes from index 1"},
      {"F09F9841", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"6162EDA080", "invalid utf-8 sequence of 1 bytes from index 2"},  // a surrogate
      {"C0AF", "invalid utf-8 sequence of 1 bytes from index 0"},        // overlong
  };
  ASSERT_TRUE(record_metric_event(app_, "fine", std::nullopt).ok());
  for (const Case& c : cases) {
    {
      RawDb db(db_file());
      // Removes the previous case's broken kind, which would otherwise fail this summary too.
      db.exec("DELETE FROM metrics_events");
      // The cast stores the bytes as text without checking them, which is how invalid UTF-8 gets
      // into the column.
      db.exec("INSERT INTO metrics_events (kind) VALUES ('fine'), (CAST(X'" +
              std::string(c.kind_hex) + "' AS TEXT))");
    }
    auto summary = fetch_metrics_summary(app_);
    ASSERT_FALSE(summary.ok()) << c.kind_hex;
    EXPECT_EQ(summary.error(),
              std::string("failed to map metrics summary row: Conversion error from type Text at "
                          "index: 0, ") +
                  c.cause)
        << c.kind_hex;
  }
}

}  // namespace
}  // namespace quorvel::database

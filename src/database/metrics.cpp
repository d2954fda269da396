/*
 * Stores usage events and counts them per kind, in total and over the last seven days. Both
 * database functions open their own connection with the schema ensured, so they work on a new data
 * directory as well. The summary rows are checked as they are read and turned into JSON by a
 * separate step that needs no database.
 */
#include "database/metrics.h"

#include <sqlite3.h>

#include "common/utf8.h"
#include "database/connection.h"
#include "database/sqlite_statement.h"
#include "database/task_json.h"
#include "database/text_trim.h"

namespace quorvel::database {
namespace {

// datetime() brings both sides to the same text form, so comparing them as strings compares them
// in time. A created_at it cannot parse gives NULL, which falls to ELSE 0: the event counts in
// total but not in last_7d.
constexpr std::string_view kSummary =
    "SELECT kind, COUNT(*) AS total, COALESCE( SUM(CASE WHEN datetime(created_at) >= "
    "datetime('now', '-7 days') THEN 1 ELSE 0 END), 0 ) AS last_7d FROM metrics_events "
    "GROUP BY kind ORDER BY kind";

}  // namespace

Result<void> record_metric_event(const DataDirSource& app, const std::string& kind,
                                 const std::optional<std::string>& metadata) {
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  const std::string_view trimmed = trim_unicode_whitespace(kind);
  // The check comes after the open, so a blank kind still creates the database and its schema
  // before it is refused.
  if (trimmed.empty()) return Error{"metric kind must not be empty"};
  sqlite3* db = connection.handle();
  constexpr std::string_view kPrefix = "failed to insert metric event: ";
  ASSIGN_OR_RETURN(
      auto stmt,
      prepare(db, "INSERT INTO metrics_events (kind, metadata) VALUES (?1, ?2)", kPrefix));
  stmt.bind(1, trimmed);
  // Absent metadata is stored as NULL, unlike an empty text. The id and created_at are filled in
  // by the table's defaults.
  stmt.bind(2, metadata);
  return run_to_done(db, stmt, kPrefix);
}

Result<std::vector<MetricSummaryRow>> fetch_metrics_summary(const DataDirSource& app) {
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  sqlite3* db = connection.handle();
  ASSIGN_OR_RETURN(auto stmt,
                   prepare(db, kSummary, "failed to prepare metrics summary statement: "));
  std::vector<MetricSummaryRow> rows;
  int rc;
  // The last rc outlives the loop, because it alone tells the end of the rows from a failure
  // partway.
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    sqlite3_stmt* s = stmt.get();
    // The type is checked before the text is read, since sqlite3_column_text would convert a
    // number or blob silently.
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) {
      return Error{
          "failed to map metrics summary row: Invalid column type at index: 0, name: kind"};
    }
    MetricSummaryRow row;
    row.kind.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                    static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    // SQLite hands back whatever bytes another tool stored; the answer must be text.
    if (auto bad = first_utf8_error(row.kind)) {
      return Error{
          "failed to map metrics summary row: Conversion error from type Text at index: "
          "0, " +
          describe_utf8_error(*bad)};
    }
    row.total = sqlite3_column_int64(s, 1);
    row.last_7d = sqlite3_column_int64(s, 2);
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) {
    // The first step runs the query; a failure there is the query's.
    return Error{std::string(rows.empty() ? "failed to query metrics summary: "
                                          : "failed to map metrics summary row: ") +
                 last_error(db)};
  }
  return rows;
}

nlohmann::ordered_json metric_summary_to_value(const std::vector<MetricSummaryRow>& rows) {
  // Starting from an explicit array makes an empty summary come out as [] and not null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& row : rows) {
    list.push_back({{"kind", row.kind}, {"total", row.total}, {"last_7d", row.last_7d}});
  }
  return list;
}

}  // namespace quorvel::database

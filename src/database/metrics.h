// Usage metrics: events in `metrics_events` and their per-kind summary.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "database/app_paths.h"

namespace quorvel::database {

struct MetricSummaryRow {
  std::string kind;
  std::int64_t total = 0;
  std::int64_t last_7d = 0;

  bool operator==(const MetricSummaryRow&) const = default;
};

// Stores one event with the kind trimmed; a blank kind is refused.
Result<void> record_metric_event(const DataDirSource& app, const std::string& kind,
                                 const std::optional<std::string>& metadata);

// One row per kind, ordered by kind (byte order).
Result<std::vector<MetricSummaryRow>> fetch_metrics_summary(const DataDirSource& app);

// The summary answer: an array of {"kind": ..., "total": ..., "last_7d": ...}.
nlohmann::ordered_json metric_summary_to_value(const std::vector<MetricSummaryRow>& rows);

}  // namespace quorvel::database

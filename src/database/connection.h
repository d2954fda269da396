// The task database: locating the data directory, opening a connection and making
// sure of the schema. Every store operation opens its own connection.
#pragma once

#include <filesystem>

#include "common/result.h"
#include "database/app_paths.h"

struct sqlite3;

namespace quorvel::database {

// Owns one SQLite connection; closed when it goes out of scope.
class Connection {
 public:
  explicit Connection(sqlite3* db) : db_(db) {}
  Connection(Connection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_;
};

inline constexpr const char* kDatabaseFileName = "tasks.sqlite3";
inline constexpr int kBusyTimeoutMs = 5000;

// The managed data directory (or the shell's fallback), created with its parents.
Result<std::filesystem::path> resolve_data_dir(const DataDirSource& app);

// Opens "tasks.sqlite3" in the data directory with a 5000 ms busy timeout.
Result<Connection> open_connection(const DataDirSource& app);
// The same in a data directory already resolved.
Result<Connection> open_connection(const std::filesystem::path& data_dir);

// Creates missing tables and indexes and adds missing task columns.
Result<void> ensure_schema(Connection& connection);

// The frame of every store operation: a fresh connection with the schema in place.
Result<Connection> open_with_schema(const DataDirSource& app);
Result<Connection> open_with_schema(const std::filesystem::path& data_dir);

}  // namespace quorvel::database

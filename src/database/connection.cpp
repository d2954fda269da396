/*
 * Finds the data directory, opens the SQLite database in it and brings its schema up to date. The
 * open_with_schema functions chain these steps: resolve and create the directory, open the file,
 * create missing tables, then add missing columns. An error at one step skips the later ones, and
 * the Connection guard closes the handle on the way out. The schema step can be repeated on a
 * current database without changing it.
 */
#include "database/connection.h"

#include <sqlite3.h>

#include <set>
#include <string>
#include <system_error>

#include "database/sqlite_statement.h"

namespace quorvel::database {
namespace {

// IF NOT EXISTS leaves an existing tasks table as it is, whatever its columns. A new task column
// therefore has to be added both here, for new databases, and in kMigrations, for existing ones.
constexpr const char* kCreateSchema = R"sql(
CREATE TABLE IF NOT EXISTS tasks (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  due_date TEXT NULL,
  is_completed INTEGER NOT NULL DEFAULT 0,
  completed_at TEXT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  sort_order INTEGER NOT NULL DEFAULT 0,
  recurrence TEXT NOT NULL DEFAULT 'none',
  ink TEXT NULL,
  priority TEXT NOT NULL DEFAULT 'next'
);
CREATE TABLE IF NOT EXISTS metrics_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  metadata TEXT NULL
);
CREATE INDEX IF NOT EXISTS idx_metrics_events_kind ON metrics_events(kind);
CREATE INDEX IF NOT EXISTS idx_metrics_events_created_at ON metrics_events(created_at);
)sql";

// SQLite accepts a NOT NULL column in ALTER TABLE ADD COLUMN only with a non-null default, which
// existing rows then take.
struct ColumnMigration {
  const char* column;
  const char* statement;
  const char* error_prefix;
};

// Columns that older databases lack, added in this order.
constexpr ColumnMigration kMigrations[] = {
    {"sort_order", "ALTER TABLE tasks ADD COLUMN sort_order INTEGER NOT NULL DEFAULT 0",
     "failed to add sort_order column: "},
    {"recurrence", "ALTER TABLE tasks ADD COLUMN recurrence TEXT NOT NULL DEFAULT 'none'",
     "failed to add recurrence column: "},
    {"ink", "ALTER TABLE tasks ADD COLUMN ink TEXT NULL", "failed to add ink column: "},
    {"completed_at", "ALTER TABLE tasks ADD COLUMN completed_at TEXT NULL",
     "failed to add completed_at column: "},
    {"priority", "ALTER TABLE tasks ADD COLUMN priority TEXT NOT NULL DEFAULT 'next'",
     "failed to add priority column: "},
};

Result<std::set<std::string>> existing_task_columns(sqlite3* db) {
  ASSIGN_OR_RETURN(auto stmt,
                   prepare(db, "PRAGMA table_info(tasks)", "failed to inspect schema: "));
  std::set<std::string> columns;
  for (;;) {
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      return Error{"failed to iterate schema info: " + last_error(db)};
    }
    if (sqlite3_column_type(stmt.get(), 1) != SQLITE_TEXT) {
      return Error{"failed to read schema column: Invalid column type at index: 1, name: name"};
    }
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
    const int size = sqlite3_column_bytes(stmt.get(), 1);
    // The name is copied here because SQLite's text pointer is valid only until the next step or
    // finalize.
    columns.emplace(name, static_cast<std::size_t>(size));
  }
  return columns;
}

}  // namespace

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // Closing a null handle does nothing, so a moved-from connection can be assigned to.
    sqlite3_close(db_);
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

// sqlite3_close refuses to close while prepared statements are unfinalized, so each Statement must
// be destroyed before its Connection.
Connection::~Connection() {
  sqlite3_close(db_);
}

Result<std::filesystem::path> resolve_data_dir(const DataDirSource& app) {
  std::filesystem::path dir;
  if (const AppPaths* paths = app.app_paths()) {
    dir = paths->data_dir;
  } else {
    // The shell's directory is asked for only when no AppPaths is registered, so its failure
    // cannot affect a managed path.
    auto resolved = app.app_data_dir();
    if (!resolved) return Error{"failed to resolve app data dir: " + resolved.error()};
    dir = std::move(*resolved);
  }
  // A nul byte would make every system call below act on a shorter, different path.
  if (dir.native().find('\0') != std::string::npos) {
    return Error{"failed to create app data directory: path contains a nul byte"};
  }
  std::error_code ec;
  // A directory that already exists is not an error here.
  std::filesystem::create_directories(dir, ec);
  if (ec) return Error{"failed to create app data directory: " + ec.message()};
  return dir;
}

Result<Connection> open_connection(const DataDirSource& app) {
  ASSIGN_OR_RETURN(auto dir, resolve_data_dir(app));
  return open_connection(dir);
}

Result<Connection> open_connection(const std::filesystem::path& data_dir) {
  std::string path = (data_dir / kDatabaseFileName).string();
  // URI names are allowed; a relative path that happens to start with "file:" must
  // still name a plain file.
  if (path.rfind("file:", 0) == 0) path.insert(0, "./");

  sqlite3* db = nullptr;
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use one
  // Connection at the same time.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // SQLite can return a handle even when opening fails. Taking ownership before looking at rc
  // closes it on the error path too.
  Connection connection(db);
  if (rc != SQLITE_OK) {
    // The handle is null when SQLite could not allocate it, and then the text has to come from the
    // result code.
    const std::string message = db != nullptr ? last_error(db) : sqlite3_errstr(rc);
    return Error{"failed to open database connection: " + message};
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return connection;
}

Result<void> ensure_schema(Connection& connection) {
  sqlite3* db = connection.handle();
  if (auto created = exec(db, kCreateSchema, "failed to initialize database schema: "); !created) {
    return created;
  }
  ASSIGN_OR_RETURN(auto columns, existing_task_columns(db));
  for (const ColumnMigration& migration : kMigrations) {
    // ADD COLUMN has no IF NOT EXISTS form and fails on a duplicate name, so present columns are
    // skipped. A database lacking just ink and priority runs two of the statements.
    if (columns.count(migration.column) != 0) continue;
    if (auto added = exec(db, migration.statement, migration.error_prefix); !added) return added;
  }
  return {};
}

namespace {

// Passes an open error through untouched. If the schema step fails, the connection is closed as
// this function returns.
Result<Connection> with_schema(Result<Connection> connection) {
  if (!connection) return connection;
  RETURN_IF_ERROR(ensure_schema(*connection));
  return connection;
}

}  // namespace

Result<Connection> open_with_schema(const DataDirSource& app) {
  return with_schema(open_connection(app));
}

Result<Connection> open_with_schema(const std::filesystem::path& data_dir) {
  return with_schema(open_connection(data_dir));
}

}  // namespace quorvel::database

/*
 * Wraps SQLite statements, errors and transactions so that failures come back as Result values
 * with a caller's prefix. A typical path is prepare, bind, then run_to_done; exec serves SQL
 * without parameters, and Transaction is built on it.
 */
#include "database/sqlite_statement.h"

#include <memory>

namespace quorvel::database {

// The message describes the connection's latest call, so ask for it before making another one. The
// text is copied because SQLite reuses its buffer.
std::string last_error(sqlite3* db) {
  const char* message = sqlite3_errmsg(db);
  return message != nullptr ? std::string(message) : std::string("unknown error");
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

int Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before the
  // statement runs. Indexes start at 1.
  return sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int Statement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

int Statement::bind(int index, std::int64_t value) {
  return sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value));
}

int Statement::bind_null(int index) {
  return sqlite3_bind_null(stmt_, index);
}

Result<Statement> prepare(sqlite3* db, std::string_view sql, std::string_view error_prefix) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed along, so sql needs no terminating nul. Only the first statement in it is
  // compiled.
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Error{std::string(error_prefix) + last_error(db)};
  }
  return Statement(stmt);
}

// Rows are stepped over and dropped, so this suits statements run for their effect.
Result<void> run_to_done(sqlite3* db, Statement& stmt, std::string_view error_prefix) {
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) return Error{std::string(error_prefix) + last_error(db)};
  return {};
}

// Runs each statement in sql in turn and stops at the first failure.
Result<void> exec(sqlite3* db, const char* sql, std::string_view error_prefix) {
  char* raw_message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &raw_message);
  // SQLite allocates the message, so it must be freed with sqlite3_free, here on either return.
  const std::unique_ptr<char, decltype(&sqlite3_free)> message(raw_message, sqlite3_free);
  if (rc != SQLITE_OK)
    return Error{std::string(error_prefix) +
                 (message ? std::string(message.get()) : last_error(db))};
  return {};
}

Result<void> Transaction::begin(std::string_view error_prefix) {
  // DEFERRED takes no lock yet; a conflict with another connection can first show up at a later
  // statement.
  auto started = exec(db_, "BEGIN DEFERRED", error_prefix);
  open_ = started.ok();
  return started;
}

Result<void> Transaction::commit(std::string_view error_prefix) {
  auto committed = exec(db_, "COMMIT", error_prefix);
  if (committed.ok()) {
    open_ = false;
  } else {
    // A COMMIT refused as busy leaves the transaction open and its locks held, so it is rolled
    // back. The commit's own error was saved before that and is what the caller gets.
    rollback_if_open();
  }
  return committed;
}

// Does nothing without an open transaction, so calling it twice is harmless.
void Transaction::rollback_if_open() {
  // After a failed COMMIT SQLite may already have ended the transaction itself.
  if (open_ && sqlite3_get_autocommit(db_) == 0) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  open_ = false;
}

}  // namespace quorvel::database

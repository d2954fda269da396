// Small RAII helpers over prepared statements; all values go in as bound parameters.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::database {

// The connection's last error message.
std::string last_error(sqlite3* db);

class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  sqlite3_stmt* get() const { return stmt_; }

  // Bind helpers; indexes are 1-based. They return the SQLite result code.
  int bind(int index, std::string_view text);
  int bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  int bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  int bind(int index, const std::optional<std::string>& text);
  int bind(int index, std::int64_t value);
  int bind_null(int index);

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Prepares one statement; the error text is the prefix plus the library's message.
Result<Statement> prepare(sqlite3* db, std::string_view sql, std::string_view error_prefix);

// Runs a statement that returns no rows to its end (SQLITE_DONE); on failure answers
// the prefix plus the library's message. Parameters must be bound already.
Result<void> run_to_done(sqlite3* db, Statement& stmt, std::string_view error_prefix);

// Runs one SQL text without parameters (a batch is allowed).
Result<void> exec(sqlite3* db, const char* sql, std::string_view error_prefix);

// A transaction that rolls back unless committed; a failed rollback is ignored.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() { rollback_if_open(); }

  Result<void> begin(std::string_view error_prefix);
  // On a failed commit the transaction is rolled back if it is still open.
  Result<void> commit(std::string_view error_prefix);

 private:
  void rollback_if_open();
  sqlite3* db_;
  bool open_ = false;
};

}  // namespace quorvel::database

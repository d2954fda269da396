// A temporary data directory behind the store's view of the application handle.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "database/app_paths.h"

namespace quorvel::database::testing {

// Owns one folder for the lifetime of the object: the constructor creates it and the destructor
// deletes it with its contents. Copying is disabled because a second owner would delete the folder
// while the first still uses it.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvel-store-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in the buffer itself, so the pattern must be
    // writable and holds the real name only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    // Owner rights are restored first, since a test may have taken them from this folder and
    // remove_all could then not empty it. The error code keeps both calls from throwing inside a
    // destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The application handle as tests see it: managed AppPaths, or none with a fallback.
class TestApp : public DataDirSource {
 public:
  explicit TestApp(std::filesystem::path data_dir) : paths_(AppPaths{std::move(data_dir)}) {}
  static TestApp unmanaged(Result<std::filesystem::path> fallback) {
    TestApp app{std::filesystem::path()};
    // Without paths_, app_paths() answers null and the data folder can come from fallback_ alone.
    app.paths_.reset();
    app.fallback_ = std::move(fallback);
    return app;
  }

  const AppPaths* app_paths() const override { return paths_ ? &*paths_ : nullptr; }
  Result<std::filesystem::path> app_data_dir() const override { return fallback_; }

 private:
  std::optional<AppPaths> paths_;
  Result<std::filesystem::path> fallback_ = Error{"no fallback"};
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A raw connection for arranging and inspecting the database behind the store's back.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open failed");
  }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  ~RawDb() { sqlite3_close(db_); }
  sqlite3* get() const { return db_; }

  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "";
      sqlite3_free(message);
      throw std::runtime_error("sql failed: " + text + " in " + sql);
    }
  }
  // The first column of the first row as text ("NULL" for null).
  std::string scalar(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error("prepare failed: " + sql);
    }
    std::string out = "<no row>";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      // The text belongs to the statement, so it is copied into out before sqlite3_finalize.
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      out = text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

class StoreTest : public ::testing::Test {
 protected:
  std::filesystem::path data_dir() const { return dir_.path() / "data"; }
  std::filesystem::path db_file() const { return data_dir() / "tasks.sqlite3"; }

  // Arranges the database file (an older schema, odd rows) before the store opens it.
  void seed_database(const std::string& sql) {
    // SQLite creates a missing database file but not its folder. The temporary RawDb closes at the
    // end of its statement, before the store opens the file.
    std::filesystem::create_directories(data_dir());
    RawDb(db_file()).exec(sql);
  }

  // Must stay declared before app_, whose initializer reads dir_.path().
  TempDir dir_;
  TestApp app_{dir_.path() / "data"};
};

}  // namespace quorvel::database::testing

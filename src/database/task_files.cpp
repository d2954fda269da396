/*
 * Moves the task table between SQLite and a JSON file in the data directory, and writes a caller's
 * snapshot to a dated file. Export resolves the directory, reads the rows, serializes them and
 * writes; import goes the other way and ends by reading the table again. The snapshot export opens
 * no database and takes its directory from the application paths. The first failing step ends a
 * call with its error.
 */
#include "database/task_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/json_nesting.h"
#include "common/utf8.h"
#include "common/whole_file.h"
#include "database/connection.h"
#include "database/rfc3339.h"
#include "database/task_json.h"
#include "database/task_queries.h"
#include "database/task_replace.h"
#include "database/task_sql.h"

namespace quorvel::database {
namespace {

// Reads the whole file; the error is the system's message.
Result<std::string> read_whole(int fd) {
  std::string bytes;
  struct stat info {};
  // The reported size only reserves memory; the loop below reads until read() answers 0, so a file
  // that grew, shrank or gave no size is still taken to its end.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{os_error_text(errno)};
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace

Result<std::filesystem::path> export_tasks(const DataDirSource& app) {
  ASSIGN_OR_RETURN(auto dir, resolve_data_dir(app));
  std::vector<Task> tasks;
  {
    // Only the rows leave this block: the connection is destroyed at its end, before the file is
    // written.
    ASSIGN_OR_RETURN(auto connection, open_with_schema(dir));
    ASSIGN_OR_RETURN(auto listed, fetch_all_tasks(connection));
    tasks = std::move(listed);
  }
  auto text = serialize_tasks_pretty(tasks);
  if (!text) return Error{"failed to serialize tasks: " + text.error()};
  const std::filesystem::path path = dir / kTasksFileName;
  if (auto failure = write_whole_file(path, *text)) {
    // Only failures to create or rename the file get the create message; the other stages share
    // the serialization prefix.
    const bool placing =
        failure->stage == WriteStage::kCreate || failure->stage == WriteStage::kRename;
    return Error{(placing ? "failed to create export file: " : "failed to serialize tasks: ") +
                 os_error_text(failure->error_number)};
  }
  return path;
}

Result<std::vector<Task>> import_tasks(const DataDirSource& app) {
  ASSIGN_OR_RETURN(auto dir, resolve_data_dir(app));
  ASSIGN_OR_RETURN(auto connection, open_with_schema(dir));
  const std::filesystem::path path = dir / kTasksFileName;

  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Error{"No tasks export file found to import."};
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Error{"failed to open import file: " + os_error_text(errno)};
  auto text = read_whole(fd.get());
  if (!text) return Error{"failed to read import file: " + text.error()};
  if (!is_valid_utf8(*text)) {
    return Error{"failed to read import file: stream did not contain valid UTF-8"};
  }

  // Parsing finishes before replace_all_tasks is called, so a malformed file leaves the stored
  // tasks as they were.
  auto tasks = tasks_from_json(*text);
  if (!tasks) return Error{"failed to parse tasks: " + tasks.error()};

  RETURN_IF_ERROR(replace_all_tasks(
      connection.handle(), *tasks,
      ReplacePrefixes{"failed to start transaction: ", "failed to insert imported task: ",
                      "failed to commit imported tasks: "},
      kInsertImportedTask));
  return fetch_all_tasks(connection);
}

Result<std::string> export_user_data_command(const DataDirSource& app,
                                             const nlohmann::json& snapshot) {
  const std::string file_name =
      std::string(kUserDataExportPrefix) + format_utc_date(Clock::now()) + ".json";
  const AppPaths* paths = app.app_paths();
  if (paths == nullptr) return Error{"application paths unavailable"};
  const std::filesystem::path dir = paths->data_dir;
  // System calls take the path as a C string, which would end at an embedded nul and name another
  // directory.
  if (dir.native().find('\0') != std::string::npos) {
    return Error{"failed to create data directory: path contains a nul byte"};
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Error{"failed to create data directory: " + ec.message()};

  // Checked before dump(), which calls itself for each nesting level and could exhaust the stack
  // on a deep snapshot.
  if (nests_deeper_than(snapshot, kMaxWrittenJsonDepth)) {
    return Error{"failed to serialise export payload: the snapshot nests deeper than " +
                 std::to_string(kMaxWrittenJsonDepth) + " levels"};
  }
  std::string bytes;
  // The strict handler makes dump() throw on text that is not UTF-8; the catch turns that into an
  // Error result.
  try {
    // nlohmann objects keep their members ordered by key, so every level comes out in
    // byte order of the keys.
    bytes = snapshot.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return Error{std::string("failed to serialise export payload: ") + e.what()};
  }
  const std::filesystem::path path = dir / file_name;
  if (auto failure = write_whole_file(path, bytes)) {
    return Error{"failed to write export file: " + os_error_text(failure->error_number)};
  }
  return path.string();
}

}  // namespace quorvel::database

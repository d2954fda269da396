/*
 * Appends timestamped lines to a log in the data directory, opening and closing the file for each
 * line, so no state is shared between calls.
 */
#include "database/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/unique_fd.h"
#include "database/connection.h"
#include "database/debug_text.h"
#include "database/rfc3339.h"

namespace quorvel::database {

void append_event_log(const DataDirSource& app, std::string_view message) {
  auto dir = resolve_data_dir(app);
  if (!dir) return;
  const std::filesystem::path file = *dir / kEventLogFileName;
  // O_APPEND puts each write at the current end of the file, even when another writer has added
  // lines since the open.
  const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) return;
  std::string line = now_rfc3339_utc();
  line.reserve(line.size() + 3 + message.size() + 1);
  line += " | ";
  line += message;
  line += '\n';
  // One write keeps lines from two threads whole.
  [[maybe_unused]] const ssize_t written = ::write(fd.get(), line.data(), line.size());
}

// The quoting escapes newlines, so a stored text cannot split a log line.
std::string debug_optional_text(const std::optional<std::string>& text) {
  return text ? "Some(" + debug_quoted(*text) + ")" : "None";
}

}  // namespace quorvel::database

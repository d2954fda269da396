/*
 * Settles what the page's arguments mean around a single database call per command. Alternative
 * keys are resolved and ink or metadata rewritten before that call, and its outcome goes back to
 * the caller. path_text turns file paths into text that a JSON reply can carry.
 */
#include "lib/commands/task_commands.h"

#include "common/utf8.h"
#include "database/task_files.h"
#include "database/task_queries.h"
#include "lib/url_check.h"

namespace quorvel::lib {

Result<database::Task> create_task_command(const database::DataDirSource& app,
                                           const std::string& title,
                                           const std::optional<std::string>& due_date,
                                           const std::optional<std::string>& recurrence,
                                           const std::optional<std::string>& recurrence_pattern,
                                           const std::optional<std::string>& ink,
                                           const std::optional<std::string>& ink_id) {
  // recurrence wins whenever it is present, even as an empty string; then comes
  // recurrence_pattern, then "none".
  std::string chosen_recurrence = recurrence ? *recurrence : recurrence_pattern.value_or("none");
  std::optional<std::string> chosen_ink = ink ? ink : ink_id;
  return database::insert_task(app, title, due_date, chosen_recurrence, chosen_ink);
}

Result<database::Task> update_task_ink_command(const database::DataDirSource& app,
                                               const std::string& id,
                                               const std::optional<std::string>& ink,
                                               const std::optional<std::string>& ink_id) {
  std::optional<std::string> chosen = ink ? ink : ink_id;
  if (chosen) {
    // Ink of only spaces becomes an empty optional. The choice between the keys is already made,
    // so blank ink does not fall back to ink_id.
    std::string trimmed(trim_unicode_space(*chosen));
    chosen = trimmed.empty() ? std::nullopt : std::optional<std::string>(std::move(trimmed));
  }
  return database::update_task_ink(app, id, chosen);
}

Result<void> log_metric_event_command(const database::DataDirSource& app, const std::string& kind,
                                      const std::optional<shell::Json>& metadata) {
  std::optional<std::string> text;
  if (metadata) {
    try {
      // The bridge keeps members in the order the page sent them; the stored text lists
      // them in byte order of their names at every depth. Non-ASCII stays as is.
      const nlohmann::json sorted(*metadata);
      // Compact output: {"b":1,"a":2} becomes {"a":2,"b":1}. Strict handling throws on invalid
      // UTF-8, and then no event is recorded.
      text = sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& error) {
      return make_error(std::string("failed to serialize metadata: ") + error.what());
    }
  }
  return database::record_metric_event(app, kind, text);
}

std::string path_text(const std::filesystem::path& path) {
  std::string_view bytes = path.native();
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // The length comes from the first byte alone, so the piece still needs validating. E2 asks for
    // three bytes; a path ending in E2 82 fails twice and yields two U+FFFD.
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::string_view piece = bytes.substr(i, len);
    if (piece.size() == len && is_valid_utf8(piece)) {
      out += piece;
      i += len;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
      // Moves one byte, not len, so a good character right after a bad byte is kept.
      ++i;
    }
  }
  return out;
}

Result<std::string> export_tasks_command(const database::DataDirSource& app) {
  ASSIGN_OR_RETURN(auto path, database::export_tasks(app));
  return path_text(path);
}

}  // namespace quorvel::lib

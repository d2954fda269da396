/*
 * Decides from the name alone, without looking at the disk, whether a file is one of the program's
 * own.
 */
#include "lib/data_files.h"

#include "database/connection.h"
#include "database/event_log.h"
#include "database/task_files.h"
#include "lib/quick_capture/state.h"
#include "lib/reminder/memory.h"

namespace quorvel::lib {

bool is_program_data_file(std::string_view name) {
  // Equality is tested first, so a name that passes the prefix test is longer and the index stays
  // in range.
  const std::string_view database = database::kDatabaseFileName;
  // SQLite keeps "-journal", "-wal", "-shm" and "-mj..." files beside the database.
  if (name == database || (name.starts_with(database) && name[database.size()] == '-')) return true;
  if (name.starts_with(database::kUserDataExportPrefix) && name.ends_with(".json")) return true;
  for (std::string_view own :
       {std::string_view(database::kEventLogFileName), kReminderStateFileName,
        kQuickCaptureFileName, std::string_view(database::kTasksFileName)}) {
    if (name == own) return true;
  }
  return false;
}

}  // namespace quorvel::lib

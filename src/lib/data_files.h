// The program's own files in its data folder, which the page's store files must never name.
#pragma once

#include <string_view>

namespace quorvel::lib {

// The task database and its journal files, "events.log", "reminder_state.json",
// "quick-capture.json", "tasks.json" and the user-data exports.
bool is_program_data_file(std::string_view file_name);

}  // namespace quorvel::lib

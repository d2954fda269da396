// Bodies of the window, link and housekeeping commands. Every window command looks up
// the window "main" anew.
#pragma once

#include <optional>
#include <string>

#include "common/result.h"
#include "shell/app.h"

namespace quorvel::lib {

inline constexpr std::string_view kMainWindow = "main";

Result<void> close_window(shell::App& app);
Result<void> minimize_window(shell::App& app);
Result<bool> toggle_maximize_window(shell::App& app);
Result<bool> get_always_on_top_state(shell::App& app);
Result<bool> set_always_on_top_state(shell::App& app, bool value);
// Only https and mailto links leave the program.
Result<void> open_external_shell(shell::App& app, const std::string& url);
Result<std::string> get_data_dir_command(shell::App& app);
void request_restart_command(shell::App& app);
Result<void> clear_mutation_queues_command(shell::App& app);
Result<void> start_demo_recording_command(const std::string& window,
                                          const std::optional<std::string>& label);
Result<void> stop_demo_recording_command();

}  // namespace quorvel::lib

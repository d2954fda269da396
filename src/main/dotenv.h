// ".env" files: one assignment per line, applied to the process environment without ever
// overriding a variable that is already set.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::entry {

struct EnvAssignment {
  std::string name;
  std::string value;
};

// Reads the assignments of one file's text, in order, up to the first malformed line.
// `lookup` resolves "$NAME" and "${NAME}" in unquoted and double-quoted values; names
// assigned earlier in the same text are seen too.
using EnvLookup = std::optional<std::string> (*)(const std::string& name);
std::vector<EnvAssignment> parse_env_text(std::string_view text, EnvLookup lookup);

// Applies one file; a file that cannot be read is passed over. Never fails.
void load_env_file(const std::filesystem::path& path);

// The file beside the executable, then the first ".env" regular file found from the
// working directory upward. Either directory may be unknown.
void load_environment_files(const std::optional<std::filesystem::path>& executable_dir,
                            const std::optional<std::filesystem::path>& working_dir);

// The process's lookup: the current environment.
std::optional<std::string> process_env(const std::string& name);

}  // namespace quorvel::entry

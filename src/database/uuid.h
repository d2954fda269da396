// New task identifiers: lowercase hyphenated version-4 UUIDs from the system's random source.
#pragma once

#include <string>

namespace quorvel::database {

std::string new_task_id();

}  // namespace quorvel::database

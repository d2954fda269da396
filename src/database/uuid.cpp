/*
 * Generates a random UUID through libuuid.
 */
#include "database/uuid.h"

#include <uuid/uuid.h>

namespace quorvel::database {

std::string new_task_id() {
  uuid_t raw;
  uuid_generate_random(raw);
  // 36 characters and the terminating NUL.
  char text[37];
  uuid_unparse_lower(raw, text);
  return std::string(text, 36);
}

}  // namespace quorvel::database

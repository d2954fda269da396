/*
 * Creates the target's folder, then hands the write to the common whole-file writer and turns
 * failures into messages that name the path.
 */
#include "shell/whole_file.h"

#include "common/whole_file.h"

namespace quorvel::shell {

namespace fs = std::filesystem;

Result<void> write_file_whole(const fs::path& file, std::string_view bytes, unsigned mode) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // A folder that already exists sets no error.
  if (ec)
    return make_error("failed to create " + file.parent_path().string() + ": " + ec.message());
  // A returned value means failure here.
  if (auto failure = write_whole_file(file, bytes, WholeFileOptions{mode, nullptr}))
    return make_error("failed to write " + file.string() + ": " + failure->message);
  return {};
}

}  // namespace quorvel::shell

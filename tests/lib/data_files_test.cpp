#include "lib/data_files.h"

#include <gtest/gtest.h>

namespace quorvel::lib {
namespace {

TEST(DataFilesTest, NamesTheProgramsOwnFilesAndNothingElse) {
  struct Case {
    const char* name;
    bool own;
  };
  const Case cases[] = {
      {"tasks.sqlite3", true},
      {"tasks.sqlite3-journal", true},
      {"tasks.sqlite3-wal", true},
      {"tasks.sqlite3-shm", true},
      {"tasks.sqlite3-mj1A2B3C4D", true},
      {"events.log", true},
      {"reminder_state.json", true},
      {"quick-capture.json", true},
      {"tasks.json", true},
      {"quorvel-export-2026-12-17.json", true},
      {"quorvel-export-.json", true},
      // The page's own store files and near misses.
      {"settings.json", false},
      {"auth.json", false},
      {"window-state.json", false},
      {"task-mutations.json", false},
      {"tasks.sqlite3.json", false},
      {"tasks.sqlite", false},
      {"Tasks.json", false},
      {"events.log.json", false},
      {"quorvel-export-2026-12-17.txt", false},
      {"my-quorvel-export-1.json", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_program_data_file(c.name), c.own) << c.name;
}

}  // namespace
}  // namespace quorvel::lib

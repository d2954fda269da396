/*
 * Tests the append-only event log, in which an entry is a UTC time, " | " and the message, ended
 * by a newline. Entries are written through the app's data directory and the whole file is then
 * matched against regular expressions, since the times can't be known in advance. The last test
 * covers the helper that renders optional text in a quoted, escaped debug form.
 */
#include "database/event_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "store_fixture.h"

namespace quorvel::database {
namespace {

using testing::read_file;
using testing::StoreTest;
using testing::TempDir;
using testing::TestApp;

// The fraction is either absent or has exactly 3, 6 or 9 digits.
const std::string kTime = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)";

TEST_F(StoreTest, FirstLineCreatesDirectoryAndFile) {
  append_event_log(app_, "ping");
  const std::string text = read_file(data_dir() / "events.log");
  EXPECT_TRUE(std::regex_match(text, std::regex(kTime + R"( \| ping\n)"))) << text;
}

TEST_F(StoreTest, LinesAppendWithMessagesUnchanged) {
  append_event_log(app_, "first");
  append_event_log(app_, "");
  // Newlines, quotes and backslashes go in raw, so one entry can span several lines and a reader
  // can't take each line for an entry.
  append_event_log(app_, "multi\nline \"quoted\" \\ raw");
  const std::string text = read_file(data_dir() / "events.log");
  const std::regex form(kTime + R"( \| first\n)" + kTime + R"( \| \n)" + kTime +
                        R"( \| multi\nline "quoted" \\ raw\n)");
  EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST_F(StoreTest, LinesFromManyThreadsLandWhole) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) append_event_log(app_, "thread " + std::to_string(t) + " line");
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string text = read_file(data_dir() / "events.log");
  const std::regex line(kTime + R"( \| thread \d line)");
  std::size_t count = 0;
  std::size_t start = 0;
  // Steps from newline to newline. Interleaved writes would break the pattern of a line; 8 threads
  // with 50 entries each must give 400 lines, and start must end at the file size, which rules out
  // an unfinished tail.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line));
    ++count;
  }
  EXPECT_EQ(count, 400u);
  EXPECT_EQ(start, text.size());
}

// The function reports nothing to its caller, so the calls only have to return without throwing,
// whether the directory can't be made, can't be resolved or holds a directory named events.log.
TEST(EventLog, FailuresAreSilent) {
  TempDir dir;
  testing::write_file(dir.path() / "blocker", "x");
  append_event_log(TestApp(dir.path() / "blocker" / "data"), "lost");
  append_event_log(TestApp::unmanaged(Error{"nothing"}), "lost");
  // A directory in the file's place cannot be opened for appending.
  std::filesystem::create_directories(dir.path() / "d" / "events.log");
  append_event_log(TestApp(dir.path() / "d"), "lost");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "d" / "events.log"));
}

TEST(EventLog, DebugFormOfOptionalText) {
  struct Case {
    std::optional<std::string> in;
    std::string out;
  } cases[] = {
      {std::nullopt, "None"},
      {"2025-03-01T09:00:00Z", R"(Some("2025-03-01T09:00:00Z"))"},
      {"", R"(Some(""))"},
      {"a\"b\\c", R"(Some("a\"b\\c"))"},
      {std::string("\n\r\t\0", 4), R"(Some("\n\r\t\0"))"},
      {"\x01\x7f", R"(Some("\u{1}\u{7f}"))"},
      {"caf\u00E9 \u200B'", "Some(\"caf\u00E9 \\u{200b}'\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_optional_text(c.in), c.out);
}

}  // namespace
}  // namespace quorvel::database

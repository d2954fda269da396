/*
 * Runs the due-task check through the app's commands and compares the traces it leaves: the
 * returned records, notifications, events, log lines and the memory file. The fixture builds the
 * app before each test, and tasks are created relative to the present time so that they fall
 * inside or outside a lead. The chime tests then drive the sound player directly. There a LineLog
 * receives lines from the chime threads, so it has to outlive the Chimes object that writes to it.
 */
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "database/rfc3339.h"
#include "lib/reminder/chime.h"
#include "lib/reminder/memory.h"
#include "tests/lib/app_fixture.h"

namespace quorvel::testing {
namespace {

using shell::Json;

// The offset counts from the moment of the call, so a task keeps its distance from the lead
// whenever the test runs. A negative offset gives an overdue task.
std::string due_in(std::chrono::seconds offset) {
  return database::format_rfc3339_utc(std::chrono::system_clock::now() + offset);
}

class ReminderCommandTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    build();
  }
  std::string create(const std::string& title, std::optional<std::string> due) {
    Json args{{"title", title}};
    // Without a due date the argument is left out altogether rather than sent as null.
    if (due) args["dueDate"] = *due;
    auto created = call("create_task_command", args);
    // EXPECT is needed here because ASSERT macros return without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(created.ok) << created.error;
    return created.value["id"];
  }
  // Payloads keep the order of emission, which lets a test pair event 0 with notification 0.
  std::vector<Json> reminder_events() {
    std::vector<Json> out;
    for (const auto& e : backend->emitted())
      if (e.event == "reminder-triggered") out.push_back(e.payload);
    return out;
  }
  // Waits for the chime thread's closing line.
  bool wait_for_log(const std::string& text) {
    // Polls 100 times at 50 ms, so it gives up after about five seconds.
    for (int i = 0; i < 100; ++i) {
      if (events_log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(ReminderCommandTest, DeliversDueTasksOnceWithOneChime) {
  // With the default lead of 15 minutes, the tasks due in 10 and 3 minutes qualify. The one due in
  // two hours and the undated one do not.
  std::string soon = create("Call Ada", due_in(std::chrono::minutes(10)));
  std::string also = create("Send report", due_in(std::chrono::minutes(3)));
  create("Later", due_in(std::chrono::hours(2)));
  create("Undated", std::nullopt);

  auto checked = call("check_due_tasks_command");
  ASSERT_TRUE(checked.ok) << checked.error;
  ASSERT_EQ(checked.value.size(), 2u);
  // Comparing sets leaves the order of the returned records open.
  std::set<std::string> ids{checked.value[0]["id"], checked.value[1]["id"]};
  EXPECT_EQ(ids, (std::set<std::string>{soon, also}));
  EXPECT_EQ(checked.value[0].size(), 10u);  // whole task records

  ASSERT_EQ(backend->notifications().size(), 2u);
  EXPECT_TRUE(backend->notifications()[0].body.starts_with("Due "));
  auto events = reminder_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].size(), 3u);
  std::vector<std::string> keys;
  for (const auto& item : events[0].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"body", "taskId", "title"}));
  EXPECT_EQ(events[0]["body"], backend->notifications()[0].body);
  EXPECT_EQ(events[0]["title"], backend->notifications()[0].title);

  // One snapshot, taken before any waiting: the lines counted below must already be in the log
  // when the command returns.
  std::string log = events_log();
  auto triggered = [&](const std::string& line) {
    std::size_t count = 0;
    for (auto pos = log.find(line); pos != std::string::npos; pos = log.find(line, pos + 1))
      ++count;
    return count;
  };
  // Two tasks are reminded in this check but the sound is triggered once, so the chime belongs to
  // the check and not to the task.
  EXPECT_EQ(triggered("native reminder sound triggered"), 1u);
  // The match stops before the number of seconds, which depends on how long the test took to get
  // here.
  EXPECT_EQ(triggered("reminder triggered | task_id=" + soon + " | lead=15 | seconds_until_due="),
            1u);
  EXPECT_EQ(triggered("reminder triggered | task_id=" + also + " | lead=15 | seconds_until_due="),
            1u);
  EXPECT_TRUE(wait_for_log("native reminder sound completed")) << events_log();

  // The memory keeps them from being reminded again by the same lead.
  auto memory = lib::parse_reminder_state(read_file(data_dir / "reminder_state.json"));
  ASSERT_TRUE(memory.ok()) << memory.error();
  EXPECT_EQ(memory->notified.size(), 2u);
  // The stored value is the lead that was crossed, not the time left: a task due in 10 minutes is
  // recorded under 15.
  EXPECT_EQ(memory->notified.at(soon).last_lead, 15);
  auto again = call("check_due_tasks_command");
  EXPECT_EQ(again.value, Json::array());
  EXPECT_EQ(backend->notifications().size(), 2u);
}

TEST_F(ReminderCommandTest, ScheduleAndRepeatCommandsDriveTheCheck) {
  // The task is ten minutes past due. With no repeat interval set the check passes over it, and a
  // five-minute interval makes the same task come back.
  create("Overdue", due_in(-std::chrono::minutes(10)));
  EXPECT_EQ(call("check_due_tasks_command").value, Json::array());
  EXPECT_EQ(call("set_reminder_repeat_interval_command", {{"minutes", 5}}).value, nullptr);
  EXPECT_EQ(call("check_due_tasks_command").value.size(), 1u);
  EXPECT_EQ(call("check_due_tasks_command", {{"keepOverdueReminders", false}}).value,
            Json::array());
  EXPECT_EQ(call("set_reminder_schedule_command", {{"schedule", "off"}}).value, nullptr);
  EXPECT_EQ(call("check_due_tasks_command").value, Json::array());
  // Whatever the earlier delivery stored, the memory ends without an entry once the schedule is
  // off.
  EXPECT_EQ(read_file(data_dir / "reminder_state.json"), "{\n  \"notified\": {}\n}");
}

TEST_F(ReminderCommandTest, ACorruptMemoryFailsTheCheckAndIsLeftAlone) {
  create("Soon", due_in(std::chrono::minutes(5)));
  // The lead 5.5 is not a whole number, so the entry does not fit the current shape. The error
  // asks for a string because the older shape, where an id maps straight to a date, is the one
  // whose failure is reported.
  write_file(data_dir / "reminder_state.json", R"({"notified": {"x": {"last_lead": 5.5}}})");
  auto checked = call("check_due_tasks_command");
  EXPECT_FALSE(checked.ok);
  EXPECT_TRUE(checked.error.starts_with(
      "failed to parse reminder state: invalid type: map, expected a string at line 1"))
      << checked.error;
  // The check fails before anything is shown, so no reminder goes out that the memory could not
  // record.
  EXPECT_TRUE(backend->notifications().empty());
  EXPECT_EQ(read_file(data_dir / "reminder_state.json"),
            R"({"notified": {"x": {"last_lead": 5.5}}})");
}

// Every check rewrites the memory, also when nothing in it changed.
TEST_F(ReminderCommandTest, EveryCheckRewritesTheMemory) {
  const auto file = data_dir / "reminder_state.json";
  // An hour back is far enough that a rewrite shows up even on a file system with coarse time
  // stamps.
  const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  create("Later", due_in(std::chrono::hours(3)));
  ASSERT_TRUE(call("check_due_tasks_command").ok);
  ASSERT_EQ(read_file(file), "{\n  \"notified\": {}\n}");  // created on the first check

  std::filesystem::last_write_time(file, long_ago);
  ASSERT_TRUE(call("check_due_tasks_command").ok);
  // The text is the same before and after, so the time stamp is the only sign that a write took
  // place.
  EXPECT_NE(std::filesystem::last_write_time(file), long_ago);
  EXPECT_EQ(read_file(file), "{\n  \"notified\": {}\n}");

  std::string id = create("Soon", due_in(std::chrono::minutes(5)));
  ASSERT_EQ(call("check_due_tasks_command").value.size(), 1u);
  auto memory = lib::parse_reminder_state(read_file(file));
  ASSERT_TRUE(memory.ok());
  EXPECT_EQ(memory->notified.at(id).last_lead, 15);

  // The same memory written in another layout is rewritten in ours.
  write_file(file, "{\"notified\":{}}");
  // The memory was just emptied, so under the 15-minute lead "Soon" would be reminded again and
  // add an entry. Switching the schedule off leaves only the layout to change.
  call("set_reminder_schedule_command", {{"schedule", "off"}});
  ASSERT_TRUE(call("check_due_tasks_command").ok);
  EXPECT_EQ(read_file(file), "{\n  \"notified\": {}\n}");
}

// A check that changes nothing still has to write, and says so when it cannot.
TEST_F(ReminderCommandTest, AnUnwritableMemoryFailsEvenAnUnchangedCheck) {
  const auto file = data_dir / "reminder_state.json";
  create("Later", due_in(std::chrono::hours(3)));
  ASSERT_TRUE(call("check_due_tasks_command").ok);
  ASSERT_EQ(read_file(file), "{\n  \"notified\": {}\n}");

  // A file-size limit makes the write fail, whatever the process's rights.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with "File too large" instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  rlimit small = saved;
  // Eight bytes is less than the 20 bytes of an empty memory, so even the smallest write fails.
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit covers the whole process, so only this call runs under it. It is lifted before the
  // assertions, because a failing ASSERT returns early and would leave it in force for later
  // tests.
  auto checked = call("check_due_tasks_command");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(checked.ok);
  EXPECT_TRUE(checked.error.starts_with("failed to write reminder state: File too large"))
      << checked.error;
  // The failed write must not cost the old content: the file still holds all 20 bytes.
  EXPECT_EQ(read_file(file), "{\n  \"notified\": {}\n}");
}

TEST_F(ReminderCommandTest, ALegacyMemoryIsReadAndRewrittenInTheCurrentShape) {
  std::string id = create("Soon", due_in(std::chrono::minutes(5)));
  // In the older shape an id maps directly to a date string. No task here has the id "gone", so
  // the check drops that entry while adding one for the new task.
  write_file(data_dir / "reminder_state.json", R"({"notified": {"gone": "2024-05-01T10:00:00Z"}})");
  auto checked = call("check_due_tasks_command");
  ASSERT_TRUE(checked.ok) << checked.error;
  auto memory = lib::parse_reminder_state(read_file(data_dir / "reminder_state.json"));
  ASSERT_TRUE(memory.ok());
  EXPECT_FALSE(memory->notified.contains("gone"));
  EXPECT_TRUE(memory->notified.contains(id));
}

TEST_F(ReminderCommandTest, AFailingNotificationIsLoggedAndDeliveryGoesOn) {
  create("Soon", due_in(std::chrono::minutes(5)));
  // The backend refuses the notification, yet the task is still returned and its event still sent.
  // The failure goes to both stderr and the log, with the "[notification]" prefix expected on
  // stderr.
  backend->fail_next("show_notification", "no notification daemon");
  ::testing::internal::CaptureStderr();
  auto checked = call("check_due_tasks_command");
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(checked.ok) << checked.error;
  EXPECT_EQ(checked.value.size(), 1u);
  EXPECT_EQ(reminder_events().size(), 1u);
  EXPECT_NE(err.find("[notification] failed to show notification: no notification daemon\n"),
            std::string::npos)
      << err;
  EXPECT_NE(events_log().find(" | failed to show notification: no notification daemon\n"),
            std::string::npos);
}

TEST_F(ReminderCommandTest, ChimeCommandAnswersAtOnceAndLogsItsEnd) {
  EXPECT_EQ(call("play_native_reminder_sound").value, nullptr);
  // The sound lasts about 1.8 s: an answer that waited for it would find its end logged.
  EXPECT_EQ(events_log().find("native reminder sound completed"), std::string::npos);
  EXPECT_NE(events_log().find("native reminder sound triggered"), std::string::npos);
  EXPECT_TRUE(wait_for_log("native reminder sound completed")) << events_log();
}

TEST(ChimeTest, EmbeddedSoundIsAnMp3AndPlaysToItsEnd) {
  auto sound = lib::reminder_sound_bytes();
  // Checked with ASSERT so that the next line does not index into an empty buffer.
  ASSERT_GT(sound.size(), 10000u);
  EXPECT_TRUE(sound[0] == 'I' && sound[1] == 'D' && sound[2] == '3');
  auto started = std::chrono::steady_clock::now();
  // This call returns only when playing is over, which is why the elapsed time can be measured
  // around it. The bound of 1000 ms leaves slack below the real length.
  auto played = lib::play_reminder_sound(sound, "fakesink");
  EXPECT_TRUE(played.ok()) << played.error();
  // The fake sink plays in real time: about 1.8 seconds.
  EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
}

TEST(ChimeTest, FailuresNameTheirStep) {
  auto no_output = lib::play_reminder_sound(lib::reminder_sound_bytes(), "no-such-sink");
  EXPECT_TRUE(no_output.error().starts_with("failed to init audio output: ")) << no_output.error();
  // The bytes after the first three are zero. The sink is valid this time, so the failure comes
  // from decoding and not from the output.
  static const unsigned char garbage[2048] = {1, 2, 3};
  auto undecodable = lib::play_reminder_sound(garbage, "fakesink");
  EXPECT_TRUE(undecodable.error().starts_with("failed to decode reminder sound: "))
      << undecodable.error();
}

// Collects a chime's diagnostic lines from any thread.
class LineLog {
 public:
  // The returned function holds a pointer to this object, so the log must be declared before the
  // Chimes that uses it and be destroyed after it.
  lib::ChimeLog sink() {
    return [this](std::string_view line) {
      std::lock_guard hold(mutex_);
      lines_.emplace_back(line);
    };
  }
  // Returns a copy made under the lock, so the caller can read it while chime threads go on adding
  // lines.
  std::vector<std::string> lines() {
    std::lock_guard hold(mutex_);
    return lines_;
  }
  std::size_t count(std::string_view line) {
    std::lock_guard hold(mutex_);
    return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
  }
  // Waits up to five seconds (250 times 20 ms) for at least n lines equal to the given text. It
  // must not hold the mutex itself, since count() takes it and it is not recursive.
  bool wait_for(std::string_view line, std::size_t n) {
    for (int i = 0; i < 250; ++i) {
      if (count(line) >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

constexpr std::string_view kTriggered = "native reminder sound triggered";
constexpr std::string_view kCompleted = "native reminder sound completed";
constexpr std::string_view kStopped = "native reminder sound failed: stopped";
constexpr std::string_view kDropped =
    "native reminder sound failed: dropped, 4 chimes are playing already";

TEST(ChimeTest, ThreadLogsTriggeredThenFailure) {
  ::setenv("QUORVEL_AUDIO_SINK", "no-such-sink", 1);
  LineLog log;
  {
    // The inner scope ends the player before the lines are read, so nothing can be added after the
    // count.
    lib::Chimes chimes;
    EXPECT_TRUE(chimes.play(log.sink()).ok());
    // Waits for the failure line before leaving the scope. Ending the player earlier could stop
    // the chime before it reached the missing sink.
    for (int i = 0; i < 250 && log.lines().size() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], kTriggered);
  EXPECT_TRUE(lines[1].starts_with("native reminder sound failed: failed to init audio output: "))
      << lines[1];
  ::setenv("QUORVEL_AUDIO_SINK", "fakesink", 1);
}

TEST(ChimeTest, AtMostFourPlayAtOnceAndTheRestAreDroppedWithOneLine) {
  LineLog log;
  {
    lib::Chimes chimes;
    // Ten requests give ten "triggered" lines. Four play and six are dropped, and the end of the
    // scope adds four "stopped" lines: 10 + 6 + 4 = 20. A dropped request still returns success.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(chimes.play(log.sink()).ok());
    // Every request answered at once: its "triggered" line, and a drop line for the extras.
    EXPECT_EQ(log.count(kTriggered), 10u);
    EXPECT_EQ(log.count(kDropped), 6u);
  }
  // Ending stops the four that play; each writes its one closing line.
  EXPECT_EQ(log.count(kStopped), 4u);
  EXPECT_EQ(log.lines().size(), 20u);
}

TEST(ChimeTest, AFinishedChimeFreesItsPlace) {
  LineLog log;
  // With room for one chime, the second request is dropped. The third comes after the first has
  // completed and must find the place free, so the drop count stays at one while "triggered"
  // reaches three.
  lib::Chimes chimes(1);
  ASSERT_TRUE(chimes.play(log.sink()).ok());
  ASSERT_TRUE(chimes.play(log.sink()).ok());
  EXPECT_EQ(log.count("native reminder sound failed: dropped, 1 chimes are playing already"), 1u);
  ASSERT_TRUE(log.wait_for(kCompleted, 1)) << ::testing::PrintToString(log.lines());
  ASSERT_TRUE(chimes.play(log.sink()).ok());
  EXPECT_EQ(log.count(kTriggered), 3u);
  EXPECT_EQ(log.count("native reminder sound failed: dropped, 1 chimes are playing already"), 1u);
}

// A sound system that starts only when the test lets it, as a cold first start is slow.
class HeldAudioStart {
 public:
  lib::AudioStarter starter() {
    return [this]() -> Result<void> {
      std::unique_lock lock(mutex_);
      // Held on the requesting thread it could never be let go: note it instead of hanging.
      on_requester_ = std::this_thread::get_id() == requester_;
      // The predicate covers a release that comes before the wait as well as spurious wake-ups.
      if (!on_requester_) let_go_.wait(lock, [this] { return released_; });
      started_ = true;
      // The lock is still held during the real start, so started() and on_requester() block until
      // it has returned.
      return lib::init_audio_output();
    };
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    let_go_.notify_all();
  }
  bool started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  bool on_requester() {
    std::lock_guard lock(mutex_);
    return on_requester_;
  }

 private:
  // Taken at construction, so the object must be created on the same thread that later calls
  // play().
  const std::thread::id requester_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable let_go_;
  bool released_ = false;
  bool started_ = false;
  bool on_requester_ = false;
};

TEST(ChimeTest, ARequestAnswersBeforeTheSoundSystemHasStartedAndTheChimeStillPlays) {
  LineLog log;
  // Declared before the Chimes, because the starter points into this object and runs on a chime
  // thread.
  HeldAudioStart start;
  shell::EnvSwitches switches;
  switches.audio_sink = "fakesink";
  lib::Chimes chimes(switches, lib::kMaxPlayingChimes, start.starter());
  EXPECT_TRUE(chimes.play(log.sink()).ok());
  // The answer came while the start is still held back, and not from the requesting thread.
  EXPECT_FALSE(start.started());
  EXPECT_FALSE(start.on_requester());
  EXPECT_EQ(log.lines(), std::vector<std::string>{std::string(kTriggered)});
  // The checks above use EXPECT so that a failure still reaches this release. An early return
  // would destroy the player while its thread is held.
  start.release();
  EXPECT_TRUE(log.wait_for(kCompleted, 1)) << ::testing::PrintToString(log.lines());
  EXPECT_TRUE(start.started());
}

TEST(ChimeTest, ASoundSystemThatCannotStartFailsOnTheChimeThreadWithItsText) {
  LineLog log;
  {
    lib::Chimes chimes(shell::EnvSwitches{}, lib::kMaxPlayingChimes, []() -> Result<void> {
      return make_error("failed to init audio output: no sound server");
    });
    EXPECT_TRUE(chimes.play(log.sink()).ok());
    EXPECT_TRUE(
        log.wait_for("native reminder sound failed: failed to init audio output: "
                     "no sound server",
                     1));
  }
  // Ending the player after the failure adds no "stopped" line: one closing line per chime.
  EXPECT_EQ(log.lines().size(), 2u) << ::testing::PrintToString(log.lines());
}

TEST(ChimeTest, EndingTheOwnerStopsPlayingChimesAtOnce) {
  LineLog log;
  // Held by pointer so that the test chooses the moment of destruction, here 300 ms into a sound
  // of about 1.8 s.
  auto chimes = std::make_unique<lib::Chimes>();
  ASSERT_TRUE(chimes->play(log.sink()).ok());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the sound
  // An owner that waited for the end would log "completed" instead of "stopped".
  chimes.reset();
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{std::string(kTriggered), std::string(kStopped)}));
}

}  // namespace
}  // namespace quorvel::testing

/*
 * Takes the process from its start to its exit code. The order matters: environment files are
 * loaded before the context thread exists, the context is needed to offer links and find the data
 * directory, and the directory's lock is held before the app is built. A running instance that
 * accepts the start ends this one with 0. Fatal errors go to standard error and return one fixed
 * exit code.
 */
#include "main/entry.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "lib/app_builder.h"
#include "main/allocator.h"
#include "main/dotenv.h"
#include "shell/app.h"
#include "shell/data_dir_lock.h"
#include "shell/paths.h"
#include "shell/startup.h"

namespace quorvel::entry {

namespace {

using shell::plugins::deep_link::HandOver;

constexpr std::chrono::milliseconds kDataDirPoll{100};

// Carries the input to the thread and the outcome back. After the join, an empty `context` means
// that creation threw, and `failure` then holds the reason.
struct ContextJob {
  const std::function<shell::AppContext()>* make_context;
  std::optional<shell::AppContext> context;
  std::string failure;
};

// An exception that left a thread's start function would end the process, so each one is caught
// here and turned into text for the joining thread.
void* build_context(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  try {
    job->context = (*job->make_context)();
  } catch (const std::exception& error) {
    job->failure = error.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

int fatal(const std::string& message) {
  std::cerr << message << std::endl;
  return kFatalExitCode;
}

std::string in_use(const std::filesystem::path& data_dir) {
  return "another instance uses the data directory \"" + data_dir.string() + "\"";
}

// Until the data directory's lock is ours: while another instance holds it, this start is
// offered to the instance that takes starts, and ends once taken. Answers nothing when the
// directory is ours, else the exit code.
std::optional<int> wait_for_data_dir(shell::DataDirLock& lock,
                                     const std::filesystem::path& data_dir,
                                     const shell::AppContext& context,
                                     const std::vector<std::string>& given,
                                     const EntryPlatform& platform) {
  using Clock = std::chrono::steady_clock;
  // A steady clock keeps the wait unaffected by changes to the system time.
  auto deadline = Clock::now() + platform.unclaimed_wait;
  for (;;) {
    // An error means that the lock could not be tried, while a false value means that another
    // instance holds it. Trying comes before the deadline check, so even a zero wait gets one
    // attempt.
    auto taken = lock.try_take();
    if (!taken) return fatal(taken.error());
    if (*taken) return std::nullopt;
    if (!platform.offer_start) return fatal(in_use(data_dir));
    if (Clock::now() >= deadline)
      return fatal(in_use(data_dir) + " and takes no starts on the session bus");
    auto offered = platform.offer_start(context, given, true);
    switch (offered.outcome) {
      case HandOver::delivered:
        return 0;
      case HandOver::no_bus:
      case HandOver::refused:
        return fatal(in_use(data_dir) + " and did not take this start: " + offered.why);
      case HandOver::gone:
        // It ended while we waited; whoever holds the directory next gets its own time.
        deadline = Clock::now() + platform.unclaimed_wait;
        break;
      case HandOver::no_instance:
        // Nobody takes starts at the moment, so lock and offer are tried again after the pause,
        // until the deadline.
        break;
    }
    std::this_thread::sleep_for(kDataDirPoll);
  }
}

}  // namespace

Result<shell::AppContext> build_context_on_thread(
    const std::function<shell::AppContext()>& make_context) {
  ContextJob job{&make_context, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  int created = pthread_create(&thread, &attributes, build_context, &job);
  pthread_attr_destroy(&attributes);
  // pthread_create returns the error number instead of setting errno, so that value goes to
  // strerror.
  if (created != 0)
    return make_error(std::string("unable to create thread with 8MiB stack: ") +
                      std::strerror(created));
  // Linux limits thread names to 15 characters, which this one keeps to. The handle stays valid
  // until the join, even if the thread has already finished.
  pthread_setname_np(thread, "ctx-generate");
  // The thread writes into `job` on this stack, so the function must neither read it nor return
  // before the join.
  pthread_join(thread, nullptr);
  if (!job.context)
    return make_error("the generated application context failed during its creation: " +
                      job.failure);
  return std::move(*job.context);
}

// The platform's make_context and make_backend must be set, as they are called unchecked;
// offer_start, extend_builder and app_built may be empty.
int run_entry(int argc, char** argv, const EntryPlatform& platform) {
  apply_allocator_settings();
  auto executable = shell::executable_path();
  std::optional<std::filesystem::path> executable_dir;
  if (executable && executable->has_parent_path()) executable_dir = executable->parent_path();
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  // If the working directory cannot be read, only the file beside the executable is considered.
  load_environment_files(executable_dir,
                         ec ? std::nullopt : std::optional<std::filesystem::path>(cwd));

  auto context = build_context_on_thread(platform.make_context);
  if (!context) return fatal(context.error());

  // A link for an instance that runs already goes there; this start then opens nothing.
  const std::vector<std::string> given(argv + std::min(argc, 1), argv + argc);
  if (platform.offer_start) {
    // Only a delivered start ends the process here. A refusal is reported and the start goes on,
    // as it does silently for the other outcomes.
    auto offered = platform.offer_start(*context, given, false);
    if (offered.outcome == HandOver::delivered) return 0;
    if (offered.outcome == HandOver::refused)
      std::cerr << "[deep-link] the running instance did not take the links: " << offered.why
                << std::endl;
  }

  // An unknown executable path becomes a data directory error, so both failures share one message
  // form.
  auto data_dir = executable ? shell::determine_data_dir_for(*executable, context->identifier)
                             : Result<std::filesystem::path>(make_error(executable.error()));
  if (!data_dir) return fatal(shell::data_dir_fatal_message(data_dir.error()));

  // Taken before anything in the directory is opened, and held until the process ends.
  auto lock = shell::DataDirLock::open(*data_dir);
  if (!lock) return fatal(lock.error());
  if (auto ended = wait_for_data_dir(*lock, *data_dir, *context, given, platform)) return *ended;

  auto builder = app::build_app(*data_dir);
  if (platform.extend_builder) platform.extend_builder(builder);
  // The context is moved away here and must not be used afterwards. As `app` is declared after
  // `lock`, it is destroyed first, so the lock outlasts it.
  auto app = std::move(builder).build(std::move(*context), platform.make_backend());
  if (!app) return fatal(shell::run_failed_message(app.error()));

  // A restart gets the full argument list with the program name, unlike `given`, which leaves that
  // name out.
  std::vector<std::string> arguments(argv, argv + argc);
  (*app)->set_restart_argv(std::move(arguments));
  if (platform.app_built) platform.app_built(**app);
  return (*app)->run();
}

}  // namespace quorvel::entry

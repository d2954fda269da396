#include "main/entry.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "lib/app_builder.h"
#include "main/allocator.h"
#include "main/dotenv.h"
#include "shell/app.h"
#include "shell/paths.h"
#include "shell/startup.h"

namespace quorvel::entry {

namespace {

struct ContextJob {
  const std::function<shell::AppContext()>* make_context;
  std::optional<shell::AppContext> context;
  std::string failure;
};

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
  if (created != 0)
    return make_error(std::string("unable to create thread with 8MiB stack: ") +
                      std::strerror(created));
  pthread_setname_np(thread, "ctx-generate");
  pthread_join(thread, nullptr);
  if (!job.context)
    return make_error("the generated application context failed during its creation: " +
                      job.failure);
  return std::move(*job.context);
}

int run_entry(int argc, char** argv, const EntryPlatform& platform) {
  apply_allocator_settings();
  auto executable = shell::executable_path();
  std::optional<std::filesystem::path> executable_dir;
  if (executable && executable->has_parent_path()) executable_dir = executable->parent_path();
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  load_environment_files(executable_dir,
                         ec ? std::nullopt : std::optional<std::filesystem::path>(cwd));

  auto context = build_context_on_thread(platform.make_context);
  if (!context) return fatal(context.error());

  // A link for an instance that runs already goes there; this start then opens nothing.
  const std::vector<std::string> given(argv + std::min(argc, 1), argv + argc);
  if (platform.hand_over_links && platform.hand_over_links(*context, given)) return 0;

  auto data_dir = executable ? shell::determine_data_dir_for(*executable, context->identifier)
                             : Result<std::filesystem::path>(make_error(executable.error()));
  if (!data_dir) return fatal(shell::data_dir_fatal_message(data_dir.error()));

  auto builder = app::build_app(*data_dir);
  if (platform.extend_builder) platform.extend_builder(builder);
  auto app = std::move(builder).build(std::move(*context), platform.make_backend());
  if (!app) return fatal(shell::run_failed_message(app.error()));

  std::vector<std::string> arguments(argv, argv + argc);
  (*app)->set_restart_argv(std::move(arguments));
  if (platform.app_built) platform.app_built(**app);
  return (*app)->run();
}

}  // namespace quorvel::entry

// quorvel-invoke: runs the real application builder and setup hook on the headless backend and
// serves command calls from standard input, as the page of the window "main" would make them
// (permission check included).
//
// Input: one JSON object per line, {"cmd": NAME, "args": VALUE} ("args" optional).
// Output per input line: {"event": NAME, "payload": VALUE} for each event emitted while the
// call ran, then exactly one {"ok": VALUE} or {"err": TEXT}. Exit 0 at end of input; fatal
// start-up failures print the app's fatal message and exit 101, as does a data directory that
// another instance holds (the app's lock).
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "config/generate_context.h"
#include "lib/app_builder.h"
#include "shell/app.h"
#include "shell/data_dir_lock.h"
#include "shell/headless/headless_backend.h"
#include "shell/paths.h"
#include "shell/startup.h"

namespace {

using quorvel::shell::Json;

void print(const Json& line) {
  std::cout << quorvel::shell::page_text(line) << '\n' << std::flush;
}

// One turn of the loop the app runs: the backend's queued tasks, then what GLib has ready on
// the default main context, where plug-ins' D-Bus answers arrive (the app's GTK loop runs it).
void turn(quorvel::shell::headless::HeadlessBackend& backend) {
  backend.pump();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void turn_until(quorvel::shell::headless::HeadlessBackend& backend,
                const std::function<bool()>& done) {
  for (turn(backend); !done(); turn(backend))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

int main() {
  using namespace quorvel::shell;
  std::ios::sync_with_stdio(false);

  AppContext context = quorvel::config::generate_context();
  auto data_dir = determine_data_dir(context.identifier);
  if (!data_dir) fatal_stop(data_dir_fatal_message(data_dir.error()));
  // The app's own rule: one process per data directory.
  auto lock = DataDirLock::open(*data_dir);
  if (!lock) fatal_stop(lock.error());
  auto taken = lock->try_take();
  if (!taken) fatal_stop(taken.error());
  if (!*taken)
    fatal_stop("another instance uses the data directory \"" + data_dir->string() + "\"");

  auto owned = std::make_unique<headless::HeadlessBackend>();
  headless::HeadlessBackend& backend = *owned;
  auto built = quorvel::app::build_app(*data_dir).build(std::move(context), std::move(owned));
  if (!built) fatal_stop(run_failed_message(built.error()));
  App& app = *built.value();
  if (auto started = app.start(); !started) fatal_stop(setup_failed_message(started.error()));
  turn(backend);
  backend.clear_records();

  std::string line;
  while (std::getline(std::cin, line)) {
    auto parsed = parse_json(line);
    std::optional<Reply> reply;
    if (!parsed) {
      const bool deep = parsed.error() == quorvel::json_too_deep_text();
      reply = Reply::failure("invalid request: " + (deep ? parsed.error() : "not JSON"));
    } else if (Json& request = *parsed;
               !request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      reply = Reply::failure("invalid request: expected {\"cmd\": NAME, \"args\": VALUE}");
    } else {
      Invocation call;
      call.command = request["cmd"].get<std::string>();
      call.args = request.contains("args") ? std::move(request["args"]) : Json::object();
      call.caller = Caller{"main", "main", PageOrigin::app_local()};
      app.invoke(std::move(call), [&reply](Reply r) { reply = std::move(r); });
      // Plug-ins may answer later, from their own threads or from the main context.
      turn_until(backend, [&reply] { return reply.has_value(); });
    }
    turn(backend);
    for (const auto& event : backend.emitted())
      print(Json{{"event", event.event}, {"payload", event.payload}});
    backend.clear_records();
    print(reply->ok ? Json{{"ok", reply->value}} : Json{{"err", reply->error}});
  }
  return 0;
}

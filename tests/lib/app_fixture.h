// A headless application built by the real builder over a temporary data directory, and a
// call helper that goes through the shell's command bridge like the page does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "lib/app_builder.h"
#include "shell/app.h"
#include "shell/headless/headless_backend.h"

namespace quorvel::testing {

inline std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-lib-XXXXXX").string();
  return std::filesystem::path(::mkdtemp(pattern.data()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline shell::AppContext test_context() {
  shell::AppContext context;
  context.product_name = "Quorvel";
  context.identifier = "app.quorvel.desktop";
  shell::WindowDefinition main;
  main.label = "main";
  main.width = 400;
  main.height = 600;
  context.windows.push_back(main);
  return context;
}

struct CallResult {
  bool ok = false;
  shell::Json value;
  std::string error;
};

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir();
    data_dir = root / "data";
    std::filesystem::create_directories(data_dir);
    // The desktop entry and the roaming folder stay inside the test's folder.
    ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    ::setenv("QUORVEL_AUDIO_SINK", "fakesink", 1);
    ::setenv("QUORVEL_DISABLE_UPDATER", "1", 1);
    ::unsetenv("SUPABASE_URL");
    ::unsetenv("SUPABASE_ANON_KEY");
  }
  void TearDown() override {
    wait_for_chimes();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // Builds the app; `start` also creates "main" and runs the setup hook.
  void build(bool start = true) {
    auto backend_owner = std::make_unique<shell::headless::HeadlessBackend>();
    backend = backend_owner.get();
    auto built = app::build_app(data_dir).build(test_context(), std::move(backend_owner));
    ASSERT_TRUE(built.ok()) << built.error();
    app = std::move(*built);
    if (start) {
      auto started = app->start();
      ASSERT_TRUE(started.ok()) << started.error();
    }
  }

  CallResult call(const std::string& command, shell::Json args = shell::Json::object()) {
    shell::Invocation invocation;
    invocation.command = command;
    invocation.args = std::move(args);
    return call(std::move(invocation));
  }

  CallResult call(shell::Invocation invocation) {
    std::optional<shell::Reply> reply;
    app->invoke(std::move(invocation), [&](shell::Reply r) { reply = std::move(r); });
    backend->pump();
    EXPECT_TRUE(reply.has_value()) << "no answer";
    if (!reply) return {};
    return CallResult{reply->ok, reply->value, reply->error};
  }

  std::string events_log() { return read_file(data_dir / "events.log"); }

  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
  }

  // Chime threads write their closing line into the data folder; let them finish first.
  void wait_for_chimes() {
    for (int i = 0; i < 100; ++i) {
      std::string log = events_log();
      if (count(log, "native reminder sound triggered") ==
          count(log, "native reminder sound completed") +
              count(log, "native reminder sound failed"))
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::filesystem::path root;
  std::filesystem::path data_dir;
  shell::headless::HeadlessBackend* backend = nullptr;
  std::unique_ptr<shell::App> app;
};

}  // namespace quorvel::testing

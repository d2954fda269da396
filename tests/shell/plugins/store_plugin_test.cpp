#include "shell/plugins/store/store_plugin.h"

#include <gtest/gtest.h>

#include <fstream>

#include "plugin_harness.h"
#include "shell/plugins/resources/resources_plugin.h"
#include "shell/plugins/store/store_file.h"
#include "shell/whole_file.h"

namespace quorvel::shell::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> store_keys() {
  std::vector<std::string> keys;
  for (const char* c : {"load", "get_store", "set", "get", "has", "delete", "clear", "reset",
                        "keys", "values", "entries", "length", "reload", "save"}) {
    keys.push_back(std::string("plugin:store|") + c);
  }
  keys.push_back("plugin:resources|close");
  return keys;
}

std::vector<std::unique_ptr<Plugin>> store_plugins() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(plugins::resources::create());
  plugins.push_back(plugins::store::create());
  return plugins;
}

Json read_json(const fs::path& file) {
  std::ifstream in(file);
  return Json::parse(in);
}

TEST(StorePlugin, SavedValuesReachTheFileAndSurviveANewApp) {
  TempHome home;
  {
    PluginHarness harness(store_plugins(), store_keys());
    auto rid = harness.call("plugin:store|load", {{"path", "settings.json"}});
    ASSERT_TRUE(rid.ok) << rid.error;
    EXPECT_TRUE(harness
                    .call("plugin:store|set",
                          {{"rid", rid.value}, {"key", "settings"}, {"value", {{"theme", "dusk"}}}})
                    .ok);
    ASSERT_TRUE(harness.call("plugin:store|save", {{"rid", rid.value}}).ok);
    EXPECT_EQ(read_json(home.data() / "settings.json"), (Json{{"settings", {{"theme", "dusk"}}}}));
  }
  PluginHarness again(store_plugins(), store_keys());
  auto rid = again.call("plugin:store|load", {{"path", "settings.json"}});
  auto got = again.call("plugin:store|get", {{"rid", rid.value}, {"key", "settings"}});
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.value, (Json{{"value", {{"theme", "dusk"}}}, {"exists", true}}));
  auto missing = again.call("plugin:store|get", {{"rid", rid.value}, {"key", "nope"}});
  EXPECT_EQ(missing.value, (Json{{"value", nullptr}, {"exists", false}}));
}

TEST(StorePlugin, KeyOperationsAnswerWhatTheFileHolds) {
  TempHome home;
  PluginHarness harness(store_plugins(), store_keys());
  auto rid = harness.call("plugin:store|load", {{"path", "a.json"}}).value;
  harness.call("plugin:store|set", {{"rid", rid}, {"key", "x"}, {"value", 1}});
  harness.call("plugin:store|set", {{"rid", rid}, {"key", "y"}, {"value", "two"}});
  EXPECT_EQ(harness.call("plugin:store|length", {{"rid", rid}}).value, 2);
  EXPECT_EQ(harness.call("plugin:store|keys", {{"rid", rid}}).value, (Json{"x", "y"}));
  EXPECT_EQ(harness.call("plugin:store|entries", {{"rid", rid}}).value,
            Json::array({Json::array({"x", 1}), Json::array({"y", "two"})}));
  EXPECT_EQ(harness.call("plugin:store|has", {{"rid", rid}, {"key", "x"}}).value, true);
  EXPECT_EQ(harness.call("plugin:store|delete", {{"rid", rid}, {"key", "x"}}).value, true);
  EXPECT_EQ(harness.call("plugin:store|delete", {{"rid", rid}, {"key", "x"}}).value, false);
  // The same file loads as the same store.
  EXPECT_EQ(harness.call("plugin:store|load", {{"path", "a.json"}}).value, rid);
  EXPECT_EQ(harness.call("plugin:store|get_store", {{"path", "a.json"}}).value, rid);
  EXPECT_TRUE(harness.call("plugin:store|get_store", {{"path", "b.json"}}).value.is_null());
  // Nothing is written before save; reload goes back to the file.
  EXPECT_FALSE(fs::exists(home.data() / "a.json"));
  harness.call("plugin:store|save", {{"rid", rid}});
  harness.call("plugin:store|clear", {{"rid", rid}});
  EXPECT_EQ(harness.call("plugin:store|length", {{"rid", rid}}).value, 0);
  harness.call("plugin:store|reload", {{"rid", rid}});
  EXPECT_EQ(harness.call("plugin:store|keys", {{"rid", rid}}).value, (Json{"y"}));
  // Closed, the id names nothing.
  EXPECT_TRUE(harness.call("plugin:resources|close", {{"rid", rid}}).ok);
  auto gone = harness.call("plugin:store|keys", {{"rid", rid}});
  EXPECT_FALSE(gone.ok);
  EXPECT_EQ(gone.error, "store " + rid.dump() + " not found");
}

TEST(StorePlugin, NamesOutsideTheFolderAreRefusedAndNothingIsWritten) {
  TempHome home;
  PluginHarness harness(store_plugins(), store_keys());
  for (const char* name : {"/etc/passwd", "../escape.json", "a/../../b.json", "..", "", "sub/"}) {
    auto answer = harness.call("plugin:store|load", {{"path", name}});
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_NE(answer.error.find("invalid store path"), std::string::npos) << answer.error;
  }
  EXPECT_FALSE(fs::exists(home.root() / "data" / "escape.json"));
  auto nested = harness.call("plugin:store|load", {{"path", "queues/task-mutations.json"}});
  ASSERT_TRUE(nested.ok) << nested.error;
  harness.call("plugin:store|set",
               {{"rid", nested.value}, {"key", "mutations"}, {"value", Json::array()}});
  ASSERT_TRUE(harness.call("plugin:store|save", {{"rid", nested.value}}).ok);
  EXPECT_TRUE(fs::exists(home.data() / "queues" / "task-mutations.json"));
}

TEST(StorePlugin, ACorruptFileIsAnErrorAndStaysAsItWas) {
  TempHome home;
  fs::create_directories(home.data());
  { std::ofstream(home.data() / "auth.json") << "{not json"; }
  PluginHarness harness(store_plugins(), store_keys());
  auto answer = harness.call("plugin:store|load", {{"path", "auth.json"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.error.find("not a JSON object"), std::string::npos);
  std::ifstream in(home.data() / "auth.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{not json");
}

TEST(StorePlugin, UnsavedChangesAreWrittenWhenTheAppEnds) {
  TempHome home;
  {
    PluginHarness harness(store_plugins(), store_keys());
    auto rid = harness.call("plugin:store|load", {{"path", "scribble.json"}}).value;
    harness.call("plugin:store|set", {{"rid", rid}, {"key", "content"}, {"value", "note"}});
  }
  EXPECT_EQ(read_json(home.data() / "scribble.json"), (Json{{"content", "note"}}));
}

TEST(StorePlugin, DefaultsFillMissingKeysAndResetRestoresThem) {
  TempHome home;
  PluginHarness harness(store_plugins(), store_keys());
  auto rid =
      harness
          .call("plugin:store|load", {{"path", "d.json"}, {"options", {{"defaults", {{"a", 1}}}}}})
          .value;
  harness.call("plugin:store|set", {{"rid", rid}, {"key", "a"}, {"value", 5}});
  harness.call("plugin:store|reset", {{"rid", rid}});
  EXPECT_EQ(harness.call("plugin:store|get", {{"rid", rid}, {"key", "a"}}).value["value"], 1);
}

TEST(StoreFile, WriteWholeLeavesNoTempFileBehind) {
  TempHome home;
  const fs::path file = home.root() / "w" / "x.json";
  ASSERT_TRUE(write_file_whole(file, "{}").ok());
  ASSERT_TRUE(write_file_whole(file, "{\"a\":1}").ok());
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(read_json(file), (Json{{"a", 1}}));
}

}  // namespace
}  // namespace quorvel::shell::testing

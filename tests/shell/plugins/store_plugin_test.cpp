/*
 * Drives the store plug-in through a headless app and compares its answers with the files it
 * leaves in a temporary home. A test loads a path to get a store id, passes that id to the later
 * commands, and finds changes on disk after a save or once the app has ended. Two nesting limits
 * meet here: 512 levels for text that is parsed, and 64 for values a store takes or writes. Each
 * test makes its TempHome before its harness, so the folder is still there when the ending app
 * writes.
 */
#include "shell/plugins/store/store_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
  // Closing a store is a command of the resources plug-in, so it needs a key of its own.
  keys.push_back("plugin:resources|close");
  return keys;
}

std::vector<std::unique_ptr<Plugin>> store_plugins() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(plugins::resources::create());
  plugins.push_back(plugins::store::create());
  return plugins;
}

// Throws when the file is missing or is not JSON, which fails the calling test.
Json read_json(const fs::path& file) {
  std::ifstream in(file);
  return Json::parse(in);
}

TEST(StorePlugin, SavedValuesReachTheFileAndSurviveANewApp) {
  TempHome home;
  {
    // The first app ends with this block, so the second can know the value only from the file.
    PluginHarness harness(store_plugins(), store_keys());
    auto rid = harness.call("plugin:store|load", {{"path", "settings.json"}});
    ASSERT_TRUE(rid.ok) << rid.error;
    EXPECT_TRUE(harness
                    .call("plugin:store|set",
                          {{"rid", rid.value}, {"key", "settings"}, {"value", {{"theme", "dusk"}}}})
                    .ok);
    ASSERT_TRUE(harness.call("plugin:store|save", {{"rid", rid.value}}).ok);
    // Read while the app still runs, so it is the save that wrote the file and not the write at
    // the app's end.
    EXPECT_EQ(read_json(home.data() / "settings.json"), (Json{{"settings", {{"theme", "dusk"}}}}));
  }
  PluginHarness again(store_plugins(), store_keys());
  auto rid = again.call("plugin:store|load", {{"path", "settings.json"}});
  auto got = again.call("plugin:store|get", {{"rid", rid.value}, {"key", "settings"}});
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.value, (Json{{"value", {{"theme", "dusk"}}}, {"exists", true}}));
  auto missing = again.call("plugin:store|get", {{"rid", rid.value}, {"key", "nope"}});
  // A missing key is not an error. Since null is also a value that can be stored, exists is what
  // tells the two apart.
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
  // Deleting a key that is already gone succeeds and answers false.
  EXPECT_EQ(harness.call("plugin:store|delete", {{"rid", rid}, {"key", "x"}}).value, false);
  // The same file loads as the same store.
  EXPECT_EQ(harness.call("plugin:store|load", {{"path", "a.json"}}).value, rid);
  // get_store finds stores that are already loaded but does not load one, so b.json answers null.
  EXPECT_EQ(harness.call("plugin:store|get_store", {{"path", "a.json"}}).value, rid);
  EXPECT_TRUE(harness.call("plugin:store|get_store", {{"path", "b.json"}}).value.is_null());
  // Nothing is written before save; reload goes back to the file.
  EXPECT_FALSE(fs::exists(home.data() / "a.json"));
  harness.call("plugin:store|save", {{"rid", rid}});
  harness.call("plugin:store|clear", {{"rid", rid}});
  EXPECT_EQ(harness.call("plugin:store|length", {{"rid", rid}}).value, 0);
  harness.call("plugin:store|reload", {{"rid", rid}});
  // The save wrote only y, as x had been deleted before it. The clear was never saved, so the
  // reload brings y back.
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
  // The first is absolute and the next three lead out of the folder: a/../../b.json goes down one
  // level and up two. The empty name and the one ending in a slash name no file.
  for (const char* name : {"/etc/passwd", "../escape.json", "a/../../b.json", "..", "", "sub/"}) {
    auto answer = harness.call("plugin:store|load", {{"path", name}});
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_NE(answer.error.find("invalid store path"), std::string::npos) << answer.error;
  }
  // The store folder lies directly below data, so this is where ../escape.json would have ended
  // up.
  EXPECT_FALSE(fs::exists(home.root() / "data" / "escape.json"));
  // A path below the folder is fine, and the save creates the missing queues folder.
  auto nested = harness.call("plugin:store|load", {{"path", "queues/task-mutations.json"}});
  ASSERT_TRUE(nested.ok) << nested.error;
  harness.call("plugin:store|set",
               {{"rid", nested.value}, {"key", "mutations"}, {"value", Json::array()}});
  ASSERT_TRUE(harness.call("plugin:store|save", {{"rid", nested.value}}).ok);
  EXPECT_TRUE(fs::exists(home.data() / "queues" / "task-mutations.json"));
}

TEST(StorePlugin, ACorruptFileIsAnErrorAndStaysAsItWas) {
  TempHome home;
  // The file has to be in place before the load. The inner block around the stream closes it, so
  // the text has reached the disk by then.
  fs::create_directories(home.data());
  { std::ofstream(home.data() / "auth.json") << "{not json"; }
  PluginHarness harness(store_plugins(), store_keys());
  auto answer = harness.call("plugin:store|load", {{"path", "auth.json"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.error.find("not a JSON object"), std::string::npos);
  std::ifstream in(home.data() / "auth.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The load must neither replace the broken text with an empty store nor tidy it up.
  EXPECT_EQ(text, "{not json");
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(StorePlugin, AFileNestedPastTheLimitFailsToLoadAndStaysAsItWas) {
  struct Case {
    std::size_t depth;  // of the value under "a"; the file's object adds one level
    bool loads;
  };
  // 511 levels plus the file's own object make exactly 512 and load; 512 make 513 and fail. The
  // first also shows that a file may hold a value far deeper than the 64 levels a store accepts
  // from a set.
  for (const Case c : {Case{511, true}, Case{512, false}, Case{100000, false}}) {
    TempHome home;
    fs::create_directories(home.data());
    const std::string text = "{\"a\": " + nested(c.depth) + "}";
    { std::ofstream(home.data() / "settings.json") << text; }
    PluginHarness harness(store_plugins(), store_keys());
    auto answer = harness.call("plugin:store|load", {{"path", "settings.json"}});
    EXPECT_EQ(answer.ok, c.loads) << c.depth << " " << answer.error;
    if (!c.loads) {
      EXPECT_EQ(answer.error, "failed to read store " + (home.data() / "settings.json").string() +
                                  ": JSON nests deeper than 512 levels");
    }
    // Holds for the case that loads as well: reading alone does not rewrite the file.
    EXPECT_EQ(read_text(home.data() / "settings.json"), text) << c.depth;
  }
}

TEST(StorePlugin, AFolderInPlaceOfTheFileFailsToLoad) {
  TempHome home;
  // Linux lets a directory be opened for reading and fails the read itself, so the error must come
  // from there and not be taken for an empty file.
  fs::create_directories(home.data() / "settings.json");
  PluginHarness harness(store_plugins(), store_keys());
  auto answer = harness.call("plugin:store|load", {{"path", "settings.json"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "failed to read store " + (home.data() / "settings.json").string() +
                              ": Is a directory");
  // A failed load registers no store, so nothing is found under the path afterwards.
  EXPECT_TRUE(harness.call("plugin:store|get_store", {{"path", "settings.json"}}).value.is_null());
  EXPECT_TRUE(fs::is_directory(home.data() / "settings.json"));
}

TEST(StorePlugin, NamesTheAppReservesAreRefusedOnlyInTheStoreFolder) {
  TempHome home;
  fs::create_directories(home.data());
  { std::ofstream(home.data() / "own.json") << "{\"kept\": true}"; }
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(plugins::resources::create());
  // The predicate compares exactly, yet ./own.json is refused too, so the path is normalised
  // before it is asked. sub/own.json passes, so the last component alone does not decide.
  plugins.push_back(
      plugins::store::create([](std::string_view name) { return name == "own.json"; }));
  PluginHarness harness(std::move(plugins), store_keys());
  struct Case {
    const char* path;
    bool refused;
  };
  for (const Case c :
       {Case{"own.json", true}, Case{"./own.json", true}, Case{"sub/own.json", false},
        Case{"own.json.bak", false}, Case{"settings.json", false}}) {
    // Both commands take a path, so both have to apply the reservation. For the permitted paths
    // get_store answers without an error because the load just before it made the store.
    for (const char* command : {"plugin:store|load", "plugin:store|get_store"}) {
      auto answer = harness.call(command, {{"path", c.path}});
      EXPECT_EQ(answer.ok, !c.refused) << command << " " << c.path << " " << answer.error;
      if (c.refused) {
        EXPECT_EQ(answer.error, "invalid store path " + std::string(c.path) +
                                    ": reserved for the app's own data");
      }
    }
  }
  EXPECT_EQ(read_text(home.data() / "own.json"), "{\"kept\": true}");
}

TEST(StorePlugin, DeepValuesFromThePageAreBoundedAndKeepTheTwoSpaceLayout) {
  TempHome home;
  PluginHarness harness(store_plugins(), store_keys());
  auto rid = harness.call("plugin:store|load", {{"path", "deep.json"}});
  ASSERT_TRUE(rid.ok) << rid.error;
  // An unfinished piece of JSON: the test appends the value and the closing brace. Sending text
  // lets the bridge's own parser meet the deep value.
  const std::string prefix = "{\"rid\": " + rid.value.dump() + ", \"key\": \"k\", \"value\": ";
  // A 40,000-deep value would once have made a 3.2 GB file; now it never reaches the store.
  auto refused = harness.page_call("plugin:store|set", prefix + nested(40000) + "}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "invalid bridge message: JSON nests deeper than 512 levels");
  EXPECT_FALSE(harness.call("plugin:store|has", {{"rid", rid.value}, {"key", "k"}}).value);
  // The deepest value a store takes.
  auto set = harness.page_call("plugin:store|set", prefix + nested(64) + "}");
  ASSERT_TRUE(set.ok) << set.error;
  ASSERT_TRUE(harness.call("plugin:store|save", {{"rid", rid.value}}).ok);
  const std::string text = read_text(home.data() / "deep.json");
  // The file's object is the first level, so the key is indented by two spaces and each array
  // inside it by two more.
  EXPECT_TRUE(text.starts_with("{\n  \"k\": [\n    [\n      [\n")) << text.substr(0, 40);
  // The nth array is indented by 2n spaces. The innermost of 64 is empty and stands as [] after
  // 128 of them.
  EXPECT_NE(text.find(std::string(2 * 64, ' ') + "[]"), std::string::npos);
  // What was saved loads again.
  auto reloaded = harness.call("plugin:store|reload", {{"rid", rid.value}});
  // With the file's object the saved value makes 65 levels, well within the 512 a load accepts.
  EXPECT_TRUE(reloaded.ok) << reloaded.error;
}

// A value wide at depth: every leaf is written after its indentation. The store takes no value
// deeper than 64 levels, so what it writes stays within 70 bytes per byte the page sent.
TEST(StorePlugin, WhatASaveWritesStaysWithinSeventyBytesPerByteSent) {
  struct Case {
    std::size_t depth;
    bool taken;
  };
  // 505 levels plus the message and its args object make 507, below the bridge's 512, so it is the
  // store that refuses this value and not the parser.
  for (const Case c : {Case{64, true}, Case{65, false}, Case{505, false}}) {
    SCOPED_TRACE(c.depth);
    TempHome home;
    PluginHarness harness(store_plugins(), store_keys());
    auto rid = harness.call("plugin:store|load", {{"path", "wide.json"}}).value;
    std::string leaves = "0";
    // 20,000 zeros with their commas take 39,999 bytes, enough to make the brackets and the rest
    // of the message negligible.
    for (int i = 1; i < 20000; ++i) leaves += ",0";
    const std::string args = "{\"rid\": " + rid.dump() +
                             ", \"key\": \"k\", \"value\": " + std::string(c.depth, '[') + leaves +
                             std::string(c.depth, ']') + "}";
    auto set = harness.page_call("plugin:store|set", args);
    // Saved even after a refused set: the store must stay usable and write itself as if the set
    // had never been asked.
    auto saved = harness.call("plugin:store|save", {{"rid", rid}});
    ASSERT_TRUE(saved.ok) << saved.error;
    const std::size_t written = fs::file_size(home.data() / "wide.json");
    EXPECT_EQ(set.ok, c.taken) << set.error;
    if (set.ok) {
      // At depth 64 a leaf is written as 130 spaces, the digit, a comma and a line break, 133
      // bytes for the two that were sent. That is about 66 to one, between the 60 and 70 checked
      // here.
      EXPECT_LE(written, 70 * args.size()) << written << " bytes for " << args.size();
    } else {
      EXPECT_EQ(
          set.error,
          "failed to set key \"k\" in store wide.json: the value nests deeper than 64 levels");
      EXPECT_EQ(written, 2u);  // "{}"
    }
    // The value at the limit is written whole, in its layout.
    if (c.taken) {
      EXPECT_GT(written, 60 * args.size()) << written << " bytes for " << args.size();
    }
  }
}

// Values the page did not set can be deeper (defaults, what the file held): a save refuses them
// and writes nothing.
TEST(StorePlugin, ASaveRefusesValuesDeeperThanTheLimit) {
  TempHome home;
  PluginHarness harness(store_plugins(), store_keys());
  // One level above the store's limit. It enters through the defaults of the load, which a set
  // would have refused.
  const Json deep = Json::parse(nested(65));
  auto rid =
      harness
          .call("plugin:store|load",
                {{"path", "d.json"}, {"options", {{"defaults", {{"a", 1}, {"deep", deep}}}}}})
          .value;
  auto saved = harness.call("plugin:store|save", {{"rid", rid}});
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.error,
            "failed to save store d.json: the value of key \"deep\" nests deeper than 64 levels");
  // The value of a was fine, but a save writes the whole store or nothing.
  EXPECT_FALSE(fs::exists(home.data() / "d.json"));
  // Once the page replaces it, the store saves.
  harness.call("plugin:store|set",
               {{"rid", rid}, {"key", "deep"}, {"value", Json::parse(nested(64))}});
  EXPECT_TRUE(harness.call("plugin:store|save", {{"rid", rid}}).ok);
  EXPECT_EQ(read_json(home.data() / "d.json")["a"], 1);
}

// A save ends with fsync, which must not hold the main thread (the window's input and frames):
// it answers later, from the worker, and a reload asked after it reads what it wrote.
TEST(StorePlugin, SavesAnswerLaterAndKeepTheirOrderWithReloads) {
  TempHome home;
  PluginHarness harness(store_plugins(), store_keys());
  auto rid = harness.call("plugin:store|load", {{"path", "queue.json"}}).value;
  std::vector<std::string> answered;
  // Unlike harness.call, this does not pump the loop, so several requests can be under way
  // together. The command is captured by copy because the reference parameter may name a temporary
  // that is gone when the reply comes.
  auto ask = [&](const std::string& command, Json args) {
    Invocation call;
    call.command = "plugin:store|" + command;
    call.args = std::move(args);
    harness.app().invoke(std::move(call), [&answered, command](Reply reply) {
      EXPECT_TRUE(reply.ok) << command << ": " << reply.error;
      answered.push_back(command);
    });
  };
  ask("set", {{"rid", rid}, {"key", "n"}, {"value", 1}});
  ask("save", {{"rid", rid}});
  ask("reload", {{"rid", rid}});
  // Nothing has pumped the loop yet, so this shows that set answers within invoke while the save
  // and the reload behind it still wait.
  EXPECT_EQ(answered, (std::vector<std::string>{"set"}));
  ASSERT_TRUE(harness.backend().pump_until([&] { return answered.size() == 3; }, 2000));
  EXPECT_EQ(answered, (std::vector<std::string>{"set", "save", "reload"}));
  // Had the reload overtaken the save, it would have found no file and lost the value.
  EXPECT_EQ(harness.call("plugin:store|get", {{"rid", rid}, {"key", "n"}}).value["value"], 1);
  EXPECT_EQ(read_json(home.data() / "queue.json"), (Json{{"n", 1}}));
}

TEST(StorePlugin, UnsavedChangesAreWrittenWhenTheAppEnds) {
  TempHome home;
  {
    PluginHarness harness(store_plugins(), store_keys());
    auto rid = harness.call("plugin:store|load", {{"path", "scribble.json"}}).value;
    // There is no save after this; the end of the block destroys the app, and that must write the
    // change.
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
  // Changes the key away from its default, so that the 1 read below can only come from the reset,
  // which restores the default and does not just remove the key.
  harness.call("plugin:store|set", {{"rid", rid}, {"key", "a"}, {"value", 5}});
  harness.call("plugin:store|reset", {{"rid", rid}});
  EXPECT_EQ(harness.call("plugin:store|get", {{"rid", rid}, {"key", "a"}}).value["value"], 1);
}

TEST(StoreFile, WriteWholeLeavesNoTempFileBehind) {
  TempHome home;
  const fs::path file = home.root() / "w" / "x.json";
  // The first write also has to create the folder w; the second has to replace an existing file.
  ASSERT_TRUE(write_file_whole(file, "{}").ok());
  ASSERT_TRUE(write_file_whole(file, "{\"a\":1}").ok());
  std::size_t count = 0;
  // A temporary file left by either write would raise the count to two.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(read_json(file), (Json{{"a", 1}}));
}

TEST(StorePlugin, ASaveRemovesWhatKilledSavesOfThatFileLeftBehind) {
  TempHome home;
  fs::create_directories(home.data());
  // Set back five minutes, so the files pass for remains of an earlier run and not for a save
  // still in progress.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  // Two ways of naming are covered: a hidden name ending in .quorvel-tmp and a plain one ending in
  // .tmp, both with six characters after the store's file name.
  const char* leftovers[] = {".settings.json.k1ll3d.quorvel-tmp", ".settings.json.AAAAAA",
                             "settings.json.BBBBBB.tmp"};
  for (const char* name : leftovers) {
    std::ofstream(home.data() / name) << "{\"half\":";
    // Has to follow the write, which would set the time to now again. The temporary stream above
    // is already closed at this point.
    fs::last_write_time(home.data() / name, old);
  }
  { std::ofstream(home.data() / ".window-state.json.CCCCCC.quorvel-tmp") << "{"; }
  fs::last_write_time(home.data() / ".window-state.json.CCCCCC.quorvel-tmp", old);
  PluginHarness harness(store_plugins(), store_keys());
  auto rid = harness.call("plugin:store|load", {{"path", "settings.json"}}).value;
  harness.call("plugin:store|set", {{"rid", rid}, {"key", "theme"}, {"value", "dusk"}});
  ASSERT_TRUE(harness.call("plugin:store|save", {{"rid", rid}}).ok);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(home.data()))
    left.push_back(entry.path().filename().string());
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  // Only that file's leftovers go; another file's wait for its own next save.
  EXPECT_EQ(left,
            (std::vector<std::string>{".window-state.json.CCCCCC.quorvel-tmp", "settings.json"}));
}

}  // namespace
}  // namespace quorvel::shell::testing

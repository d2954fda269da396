/*
 * Checks that values of a configured store file are sealed on disk and come back plain to the
 * page. The first tests call the sealing functions directly: round trip, plain values passing
 * through, and the exact error for each kind of damage. The rest drive the store commands through
 * a harness over a temporary home, then read or rewrite auth.json behind its back. A key keeper in
 * memory is shared between the test and the plugins, so a test can make it fail or lose its key
 * between a load and a save. Restarts are played by destroying one harness and building another on
 * the same home and keeper.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "plugin_harness.h"
#include "shell/plugins/resources/resources_plugin.h"
#include "shell/plugins/store/store_plugin.h"
#include "shell/plugins/store/value_protection.h"

namespace quorvel::shell::testing {
namespace {

namespace fs = std::filesystem;
using plugins::store::ProtectionKey;
using plugins::store::ProtectionKeys;

// A key keeper in memory; `failure` makes it unreachable, as a desktop without a Secret Service.
class MemoryKeys : public ProtectionKeys {
 public:
  // Empty until a test sets it or find_or_create makes one. An empty key with an empty failure
  // stands for a keeper that answers but has no key.
  std::optional<ProtectionKey> key;
  // Checked before the key in both lookups, so a non-empty text wins even when a key is present,
  // and the same text comes back as the error.
  std::string failure;
  // Counts both kinds of lookup, failed ones included, so that a test can show the keeper was left
  // alone.
  int asked = 0;

  // Looks without creating: a missing key is a successful answer holding nothing, which callers
  // must tell apart from an error. The timeout is ignored, so failures come back at once.
  Result<std::optional<ProtectionKey>> find(std::chrono::milliseconds) override {
    ++asked;
    if (!failure.empty()) return make_error(failure);
    return key;
  }
  Result<ProtectionKey> find_or_create(std::chrono::milliseconds) override {
    ++asked;
    if (!failure.empty()) return make_error(failure);
    // Made at most once and then kept, so values sealed by one harness can be opened by the next
    // one that shares this keeper.
    if (!key) key = plugins::store::new_protection_key();
    return *key;
  }
};

// A file that cannot be opened reads as an empty string, so a search that finds nothing does not
// by itself show that the file exists.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ValueProtection, EveryKindOfValueComesBackAsItWas) {
  const ProtectionKey key = plugins::store::new_protection_key();
  // The list mixes strings, an object, an array, a number and null, because sealing has to bring
  // back the JSON type as well as the content. The non-ASCII text and the empty string are the
  // edge cases among the strings.
  for (const Json& value :
       {Json("eyJhbGciOiJIUzI1NiJ9.token"), Json{{"access_token", "abc"}, {"expires_at", 17}},
        Json(42.5), Json(nullptr), Json("Grüße, 東京 ✓"), Json::array({1, "two", false}),
        Json("")}) {
    const Json sealed = plugins::store::protect_value(value, key);
    ASSERT_TRUE(sealed.is_string());
    const std::string& text = sealed.get_ref<const std::string&>();
    EXPECT_TRUE(text.starts_with("quorvel-protected:1:")) << text;
    // The empty string is left out because a search for it succeeds at position 0 of any text.
    if (value.is_string() && !value.get<std::string>().empty()) {
      EXPECT_EQ(text.find(value.get<std::string>()), std::string::npos);
    }
    // A fresh nonce per value: the same value seals differently each time.
    EXPECT_NE(sealed, plugins::store::protect_value(value, key));
    auto opened = plugins::store::unprotect_value(sealed, key);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(*opened, value);
  }
}

TEST(ValueProtection, PlainValuesReadUnchanged) {
  const ProtectionKey key = plugins::store::new_protection_key();
  // Near misses of the marker: the first string stops short of the full prefix, the last one lacks
  // its beginning. Both must count as plain text and pass through without an error.
  for (const Json& value :
       {Json("quorvel-protect"), Json{{"a", 1}}, Json(3), Json(nullptr), Json("protected:1:abc")}) {
    EXPECT_FALSE(plugins::store::is_protected_value(value));
    auto opened = plugins::store::unprotect_value(value, key);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(*opened, value);
  }
}

TEST(ValueProtection, UnreadableValuesAreErrors) {
  const ProtectionKey key = plugins::store::new_protection_key();
  const std::string good = plugins::store::protect_value(Json("secret"), key);
  std::string tampered = good;
  // Swaps one character for another that is sure to differ and still belongs to the base64
  // alphabet. The text stays well formed, so only opening it with the key can reveal the change.
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string stored;
    ProtectionKey key;
    const char* error;
  };
  // The marker "quorvel-protected:1:" is 20 characters long. So substr(0, 40) keeps the marker and
  // 20 characters of payload, at most 15 bytes once decoded, and substr(20) is the intact payload,
  // which leaves the version as the only thing wrong in the last two cases. A lone "A" carries 6
  // bits, less than one byte.
  const Case cases[] = {
      {"wrong key", good, plugins::store::new_protection_key(),
       "protected value does not open with this key"},
      {"tampered", tampered, key, "protected value does not open with this key"},
      {"truncated", good.substr(0, 40), key, "damaged protected value"},
      {"not base64", "quorvel-protected:1:@@@@", key, "damaged protected value"},
      {"bare marker", "quorvel-protected:1:", key, "damaged protected value"},
      {"one character", "quorvel-protected:1:A", key, "damaged protected value"},
      {"garbage marker", "quorvel-protected:zz:" + good.substr(20), key,
       "unknown protection version"},
      {"future version", "quorvel-protected:2:" + good.substr(20), key,
       "unknown protection version"},
  };
  for (const Case& c : cases) {
    auto opened = plugins::store::unprotect_value(Json(c.stored), c.key);
    ASSERT_FALSE(opened.ok()) << c.name;
    EXPECT_EQ(opened.error(), c.error) << c.name;
    // Whether the form alone shows the damage, without any key.
    auto form = plugins::store::check_protected_value(Json(c.stored));
    // Compared as a string_view because == on two char pointers would compare addresses. It holds
    // for "wrong key" and "tampered"; the other six cases must already fail the check that takes
    // no key.
    const bool key_needed =
        std::string_view(c.error) == "protected value does not open with this key";
    EXPECT_EQ(form.ok(), key_needed) << c.name;
    if (!form.ok()) {
      EXPECT_EQ(form.error(), c.error) << c.name;
    }
  }
}

// The full command names, such as "plugin:store|load", that the harness is to grant; a command
// outside the granted list is refused before the plugin runs.
std::vector<std::string> store_keys() {
  std::vector<std::string> keys;
  for (const char* c :
       {"load", "set", "get", "keys", "values", "entries", "delete", "clear", "save", "reload"}) {
    keys.push_back(std::string("plugin:store|") + c);
  }
  return keys;
}

// Only auth.json is named for protection, so any other file serves as the plain counterpart. The
// plugins share the keeper with the test, whose own pointer still reaches it after the harness is
// built.
std::vector<std::unique_ptr<Plugin>> protected_store(std::shared_ptr<MemoryKeys> keys) {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(plugins::resources::create());
  plugins.push_back(plugins::store::create({"auth.json"}, std::move(keys)));
  return plugins;
}

// Sets the values in the iteration order of the object, then saves. A failed ASSERT leaves only
// this helper, not the test that called it.
void set_and_save(PluginHarness& harness, const char* file, const Json& values) {
  auto rid = harness.call("plugin:store|load", {{"path", file}});
  ASSERT_TRUE(rid.ok) << rid.error;
  for (const auto& item : values.items()) {
    ASSERT_TRUE(harness
                    .call("plugin:store|set",
                          {{"rid", rid.value}, {"key", item.key()}, {"value", item.value()}})
                    .ok);
  }
  auto saved = harness.call("plugin:store|save", {{"rid", rid.value}});
  ASSERT_TRUE(saved.ok) << saved.error;
}

TEST(ProtectedStore, SavedValuesAreSealedOwnerOnlyAndReadBackPlain) {
  // Declared ahead of the harnesses so that it is destroyed after them: a harness still flushes
  // its stores into this home when it goes away.
  TempHome home;
  // Starts without a key. The first save creates one, and the second harness below needs that same
  // key to open the file.
  auto keys = std::make_shared<MemoryKeys>();
  const Json session = {{"access_token", "tok-ABC-123"}, {"user", {{"email", "a@b.test"}}}};
  {
    PluginHarness harness(protected_store(keys), store_keys());
    set_and_save(harness, "auth.json", {{"sb-session", session}, {"flag", true}});
    set_and_save(harness, "settings.json", {{"theme", "dusk"}});
  }
  const std::string on_disk = read_text(home.data() / "auth.json");
  EXPECT_EQ(on_disk.find("tok-ABC-123"), std::string::npos);
  EXPECT_EQ(on_disk.find("a@b.test"), std::string::npos);
  const Json stored = Json::parse(on_disk);
  EXPECT_TRUE(stored.contains("sb-session"));  // keys stay plain
  for (const auto& item : stored.items()) {
    EXPECT_TRUE(plugins::store::is_protected_value(item.value())) << item.key();
  }
  struct stat info {};
  ASSERT_EQ(::stat((home.data() / "auth.json").c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
  // the owner, nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A file the configuration does not name stays plain JSON.
  EXPECT_EQ(Json::parse(read_text(home.data() / "settings.json")), (Json{{"theme", "dusk"}}));

  // A new harness has nothing in memory, so what it answers must come from the file.
  PluginHarness again(protected_store(keys), store_keys());
  auto rid = again.call("plugin:store|load", {{"path", "auth.json"}}).value;
  // The parentheses around the expected Json keep the commas inside its braces from splitting the
  // macro's arguments.
  EXPECT_EQ(again.call("plugin:store|get", {{"rid", rid}, {"key", "sb-session"}}).value,
            (Json{{"value", session}, {"exists", true}}));
  // In the order the page set them.
  EXPECT_EQ(again.call("plugin:store|values", {{"rid", rid}}).value, (Json{session, true}));
  // "sb-session" before "flag" is the order of setting and not the alphabetical one, so a store
  // that sorted its keys would fail here.
  EXPECT_EQ(again.call("plugin:store|entries", {{"rid", rid}}).value,
            Json::array({Json::array({"sb-session", session}), Json::array({"flag", true})}));
}

TEST(ProtectedStore, UnreadableValuesAreAbsentTheirNeighboursLoadAndTheFileStays) {
  TempHome home;
  auto keys = std::make_shared<MemoryKeys>();
  keys->key = plugins::store::new_protection_key();
  const std::string good = plugins::store::protect_value(Json("kept"), *keys->key);
  std::string tampered = plugins::store::protect_value(Json("tampered-secret"), *keys->key);
  // Index 30 is past the 20-character marker, at the eleventh character of the payload, so the
  // value is still recognised as protected and fails only when opened.
  tampered[30] = tampered[30] == 'A' ? 'B' : 'A';
  // Two readable values and four unreadable ones. The plaintexts of "wrong" and "tampered" contain
  // the word "secret", which the check on the error output searches for later.
  const Json file = {
      {"good", good},
      {"plain", "old-clear-value"},
      {"wrong",
       plugins::store::protect_value(Json("wrong-secret"), plugins::store::new_protection_key())},
      {"tampered", tampered},
      {"truncated", good.substr(0, 30)},
      {"garbage", "quorvel-protected:??:xyz"},
  };
  // No harness has run yet in this home, so the folder has to be made before the file can be
  // written by hand.
  fs::create_directories(home.data());
  { std::ofstream(home.data() / "auth.json") << file.dump(2); }
  const std::string before = read_text(home.data() / "auth.json");

  PluginHarness harness(protected_store(keys), store_keys());
  ::testing::internal::CaptureStderr();
  auto rid = harness.call("plugin:store|load", {{"path", "auth.json"}});
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(rid.ok) << rid.error;
  EXPECT_EQ(
      harness.call("plugin:store|entries", {{"rid", rid.value}}).value,
      Json::array({Json::array({"good", "kept"}), Json::array({"plain", "old-clear-value"})}));
  for (const char* key : {"wrong", "tampered", "truncated", "garbage"}) {
    EXPECT_NE(errors.find(std::string("[store] auth.json: the value of key \"") + key + "\""),
              std::string::npos)
        << errors;
  }
  // One line for each unreadable value, and none for "good" or "plain".
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 4) << errors;
  EXPECT_EQ(errors.find("secret"), std::string::npos) << errors;
  // Loading must not rewrite the file, even though four of its values were left out.
  EXPECT_EQ(read_text(home.data() / "auth.json"), before);

  // The plain value is sealed at the next save.
  ASSERT_TRUE(harness.call("plugin:store|save", {{"rid", rid.value}}).ok);
  // No set came before this save, so values that were only loaded must be written out again too.
  EXPECT_EQ(read_text(home.data() / "auth.json").find("old-clear-value"), std::string::npos);
}

TEST(ProtectedStore, WithoutASecretServiceSaveFailsAndNothingIsWrittenInClear) {
  TempHome home;
  auto keys = std::make_shared<MemoryKeys>();
  keys->failure = "no Secret Service to keep the protection key: org.freedesktop.secrets unknown";
  {
    // The end of this block destroys the harness and so triggers the flush at exit. The capture
    // starts as the last statement inside, which makes that flush the thing it records.
    PluginHarness harness(protected_store(keys), store_keys());
    auto rid = harness.call("plugin:store|load", {{"path", "auth.json"}}).value;
    EXPECT_EQ(keys->asked, 0);  // nothing sealed to open: the keeper is not asked
    harness.call("plugin:store|set", {{"rid", rid}, {"key", "token"}, {"value", "tok-XYZ"}});
    auto saved = harness.call("plugin:store|save", {{"rid", rid}});
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, "failed to save store auth.json: " + keys->failure);
    // The value lives on in memory for this run.
    EXPECT_EQ(harness.call("plugin:store|get", {{"rid", rid}, {"key", "token"}}).value,
              (Json{{"value", "tok-XYZ"}, {"exists", true}}));
    ::testing::internal::CaptureStderr();
  }
  // The flush at exit failed the same way.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("failed to save store auth.json"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(home.data() / "auth.json"));
  if (fs::exists(home.data())) {
    // Searches whatever lies in the folder and not just auth.json, so clear text left under
    // another file name would show up as well. The check around the loop is needed because the
    // iterator throws on a missing folder.
    for (const auto& entry : fs::recursive_directory_iterator(home.data())) {
      EXPECT_EQ(read_text(entry.path()).find("tok-XYZ"), std::string::npos) << entry.path();
    }
  }
}

TEST(ProtectedStore, SealedValuesWithoutAKeeperReadAsAbsent) {
  TempHome home;
  auto keys = std::make_shared<MemoryKeys>();
  {
    PluginHarness harness(protected_store(keys), store_keys());
    set_and_save(harness, "auth.json", {{"token", "tok"}, {"plain-later", 1}});
  }
  // Set only after the first harness is gone, so that its values were sealed and saved while the
  // keeper still worked.
  keys->failure = "no Secret Service to keep the protection key: gone";
  PluginHarness harness(protected_store(keys), store_keys());
  ::testing::internal::CaptureStderr();
  auto rid = harness.call("plugin:store|load", {{"path", "auth.json"}});
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(rid.ok) << rid.error;
  // Empty although one value is the number 1: values of every type are sealed, so none can be read
  // without the key.
  EXPECT_EQ(harness.call("plugin:store|values", {{"rid", rid.value}}).value, Json::array());
  EXPECT_NE(errors.find("key \"token\" cannot be read: no Secret Service"), std::string::npos)
      << errors;
}

// While the key cannot be had (no answer, a locked keyring that answers nothing), sealed values
// are kept as they lie on disk through every save, until they can be read or the page sets or
// removes their key. Only values proven damaged are dropped.
TEST(ProtectedStore, ValuesTheKeyCannotBeHadForAreKeptThroughSavesUntilRead) {
  struct Case {
    const char* name;
    std::string failure;  // empty: the keeper answers, but with no key
  };
  for (const Case& c : {Case{"no answer", "the Secret Service did not answer within 5 s"},
                        Case{"no key answered", ""}}) {
    SCOPED_TRACE(c.name);
    // A new home and keeper for each case, so the second does not start from the file the first
    // one left.
    TempHome home;
    auto keys = std::make_shared<MemoryKeys>();
    {
      PluginHarness harness(protected_store(keys), store_keys());
      set_and_save(harness, "auth.json",
                   {{"sb-session", {{"access_token", "tok-1"}}}, {"gone", 1}, {"replaced", 2}});
    }
    Json stored = Json::parse(read_text(home.data() / "auth.json"));
    stored["bare"] = "quorvel-protected:1:";
    // Takes the sealed text of "gone", cuts its 20-character marker and puts version "x" in front.
    // The payload is sound, so the version alone makes it unreadable.
    stored["bad-marker"] = "quorvel-protected:x:" + stored["gone"].get<std::string>().substr(20);
    { std::ofstream(home.data() / "auth.json") << stored.dump(2); }

    // Copied before the key is reset below, because the same key has to come back later. The save
    // above has created it, so the optional is filled here.
    const ProtectionKey key = *keys->key;
    keys->failure = c.failure;
    if (c.failure.empty()) keys->key.reset();
    PluginHarness harness(protected_store(keys), store_keys());
    ::testing::internal::CaptureStderr();
    auto rid = harness.call("plugin:store|load", {{"path", "auth.json"}}).value;
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The page sees none of them.
    EXPECT_EQ(harness.call("plugin:store|keys", {{"rid", rid}}).value, Json::array());
    const std::string why = c.failure.empty() ? "no protection key exists" : c.failure;
    // The ending "(kept as stored)" marks a value that is held. The two damaged values below must
    // have their line end right after the reason, which shows they are dropped.
    for (const char* held : {"sb-session", "gone", "replaced"}) {
      EXPECT_NE(errors.find(std::string("key \"") + held + "\" cannot be read: " + why +
                            " (kept as stored)\n"),
                std::string::npos)
          << errors;
    }
    EXPECT_NE(errors.find("key \"bare\" cannot be read: damaged protected value\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("key \"bad-marker\" cannot be read: unknown protection version\n"),
              std::string::npos)
        << errors;

    // The key is to be had again by the save; the page changes one key and removes another.
    keys->failure.clear();
    // It must be the old key. With none present, the save would have a new one made, and the held
    // value would not open with that.
    keys->key = key;
    harness.call("plugin:store|set", {{"rid", rid}, {"key", "replaced"}, {"value", "new"}});
    harness.call("plugin:store|set", {{"rid", rid}, {"key", "flag"}, {"value", true}});
    // The page cannot see "gone" in the list of keys, yet deleting it must still remove the held
    // value.
    harness.call("plugin:store|delete", {{"rid", rid}, {"key", "gone"}});
    ASSERT_TRUE(harness.call("plugin:store|save", {{"rid", rid}}).ok);
    const Json saved = Json::parse(read_text(home.data() / "auth.json"));
    // Sealing uses a fresh nonce each time, so equal text shows that the value was carried over
    // and not sealed anew.
    EXPECT_EQ(saved["sb-session"], stored["sb-session"]);  // as it was on disk
    EXPECT_FALSE(saved.contains("gone"));
    EXPECT_FALSE(saved.contains("bare"));
    EXPECT_FALSE(saved.contains("bad-marker"));

    PluginHarness again(protected_store(keys), store_keys());
    auto reread = again.call("plugin:store|load", {{"path", "auth.json"}}).value;
    // "sb-session" was first in the original file and now comes last: held values are written
    // after those the store has in memory.
    EXPECT_EQ(again.call("plugin:store|entries", {{"rid", reread}}).value,
              Json::array({Json::array({"replaced", "new"}), Json::array({"flag", true}),
                           Json::array({"sb-session", {{"access_token", "tok-1"}}})}));
  }
}

TEST(ProtectedStore, ClearingTheStoreAlsoDropsTheValuesItHolds) {
  TempHome home;
  auto keys = std::make_shared<MemoryKeys>();
  {
    PluginHarness harness(protected_store(keys), store_keys());
    set_and_save(harness, "auth.json", {{"token", "tok"}});
  }
  keys->failure = "the Secret Service did not answer within 5 s";
  PluginHarness harness(protected_store(keys), store_keys());
  ::testing::internal::CaptureStderr();
  auto rid = harness.call("plugin:store|load", {{"path", "auth.json"}}).value;
  ::testing::internal::GetCapturedStderr();
  harness.call("plugin:store|clear", {{"rid", rid}});
  // The keeper works again, so the save can go through, and the missing token is due to the clear.
  // Without the clear it would be held and written back, as in the test above.
  keys->failure.clear();
  ASSERT_TRUE(harness.call("plugin:store|save", {{"rid", rid}}).ok);
  EXPECT_EQ(Json::parse(read_text(home.data() / "auth.json")), Json::object());
}

}  // namespace
}  // namespace quorvel::shell::testing

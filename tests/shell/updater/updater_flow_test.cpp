/*
 * Takes an update from feed to replaced program against a local HTTP server, with signatures from
 * the real minisign tool. A test publishes a feed, then either checks alone or runs update(),
 * which chains check, download and install and stops at the first error. Results are judged by the
 * error text, the contents of target_, the recorded events and the server's request counts. The
 * fixture is built anew for each test, but a loop inside one test must restore what an earlier
 * round changed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "release_fixture.h"
#include "shell/plugins/updater/updater.h"

namespace quorvel::shell::plugins::updater {
namespace {

namespace fs = std::filesystem;
using testing::kInstalled;
using testing::MinisignKeyPair;

// Starts from settings under which an update succeeds, so a test has to break just the part it is
// about.
class UpdaterFlowTest : public testing::ReleaseFixture {
 protected:
  // The second pair needs its own folder: both use the names key.pub and key.sec, and generating
  // in the same place would overwrite the first pair.
  UpdaterFlowTest() : other_(dir_.path() / "keys-b") {
    settings_.endpoints = {server_.url("/latest.json")};
    settings_.pubkey = signer_.public_key_setting();
    settings_.current_version = "0.6.15";
    settings_.platform_key = "linux-x86_64";
    settings_.install_target = target_;
    // The local server speaks plain HTTP, which is refused without this flag, as
    // PlainHttpIsRefusedOutsideTests shows.
    settings_.allow_loopback_http = true;
  }

  void publish(const std::string& signature_text, const std::string& version = "0.7.0") {
    publish_feed(version, signature_text, "Test release");
  }

  // Runs check, download and install as the plug-in does; answers the first error.
  Result<void> update(std::vector<std::string>* events = nullptr) {
    ASSIGN_OR_RETURN(auto found, check_for_update(settings_));
    // Being up to date is a success for the check but leaves nothing to install, so it becomes an
    // error here.
    if (!found) return make_error("no update");
    // Without a list to fill, the callbacks stay unset, so the download also runs with no
    // listener.
    DownloadEvents on;
    if (events) {
      on.started = [events](std::optional<std::uint64_t> n) {
        // A download whose size is not known is recorded as "Started -".
        events->push_back("Started " + (n ? std::to_string(*n) : std::string("-")));
      };
      on.progress = [events](std::size_t n) { events->push_back("Progress " + std::to_string(n)); };
      on.finished = [events] { events->push_back("Finished"); };
    }
    ASSIGN_OR_RETURN(auto package, download_verified(settings_, *found, on));
    return install_verified(settings_, package);
  }

  MinisignKeyPair other_;
  UpdaterSettings settings_;
};

TEST_F(UpdaterFlowTest, ValidSignaturesInstall) {
  for (bool legacy : {true, false}) {
    // Puts the old program back; otherwise the second round would find the new package already
    // there and pass without installing anything.
    testing::write_file(target_, kInstalled);
    // A legacy signature covers the file's bytes, a prehashed one their BLAKE2b digest; both must
    // be accepted.
    publish(signer_.sign(package_path_, legacy));
    auto result = update();
    ASSERT_TRUE(result.ok()) << (legacy ? "legacy: " : "prehashed: ") << result.error();
    EXPECT_EQ(testing::read_file(target_), package_);
  }
}

TEST_F(UpdaterFlowTest, CheckDescribesTheRelease) {
  publish(signer_.sign(package_path_, false));
  auto found = check_for_update(settings_);
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version_text, "0.7.0");
  EXPECT_EQ((*found)->notes, "Test release");
  EXPECT_EQ((*found)->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(server_.requests("/quorvel-0.7.0"), 0) << "checking downloads no package";
}

TEST_F(UpdaterFlowTest, ProgressRunsStartedThenProgressThenFinished) {
  publish(signer_.sign(package_path_, false));
  std::vector<std::string> events;
  ASSERT_TRUE(update(&events).ok());
  // At least a start, one piece of progress and a finish; a package may arrive in many pieces.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "Started " + std::to_string(package_.size()));
  EXPECT_EQ(events.back(), "Finished");
  std::size_t total = 0;
  // Skips the first and last events. In "Progress 4096" the number starts at position 9, and the
  // pieces must add up to the package's 300019 bytes.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_TRUE(events[i].starts_with("Progress ")) << events[i];
    total += std::stoull(events[i].substr(9));
  }
  EXPECT_EQ(total, package_.size());
}

// The name picks the branch of set_up that breaks the release. A name matching no branch would
// leave a good release in place, and the test would fail because the update succeeds.
struct Refusal {
  const char* name;
  std::string expected_error_part;
};

TEST_F(UpdaterFlowTest, RefusedUpdatesReplaceNothing) {
  const std::string good = signer_.sign(package_path_, false);
  // First restores the program, the key, the package and the feed, then breaks one thing, so the
  // order of the cases does not matter.
  auto set_up = [&](const std::string& name) {
    testing::write_file(target_, kInstalled);
    settings_.pubkey = signer_.public_key_setting();
    server_.set("/quorvel-0.7.0", {200, package_, true});
    publish(good);
    if (name == "tampered package") {
      std::string tampered = package_;
      // Flips one bit, turning a 'p' into 'P', so the size stays right and just the contents
      // differ.
      tampered[5000] ^= 0x20;
      server_.set("/quorvel-0.7.0", {200, tampered, true});
    } else if (name == "wrong key") {
      settings_.pubkey = other_.public_key_setting();
    } else if (name == "wrong key id") {
      // The signer's key bytes under another key's id.
      auto file = signer_.public_key_file();
      // The key file is a comment line followed by the key line. Keeping the newline makes the
      // comment's size the offset where the key line begins.
      auto comment = file.substr(0, file.find('\n') + 1);
      auto other_file = other_.public_key_file();
      // The key bytes would still verify the signature, so the refusal has to come from comparing
      // key ids.
      settings_.pubkey = testing::base64(
          comment + testing::splice_key_id(file.substr(comment.size()),
                                           other_file.substr(other_file.find('\n') + 1)));
    } else if (name == "bad trusted comment") {
      auto text = good;
      auto at = text.find("quorvel test release");
      // The trusted comment has a signature of its own. Changing its case leaves the package
      // signature valid, so this second check alone must refuse.
      text.replace(at, 7, "QUORVEL");
      publish(text);
    } else if (name == "legacy signature of another file") {
      // The right key signs other contents, so the key id matches and the mismatch is found in the
      // package itself. The decoy lies outside the program's folder, where the file count below
      // would notice it.
      auto decoy = dir_.path() / "decoy";
      testing::write_file(decoy, "something else");
      publish(signer_.sign(decoy, true));
    } else if (name == "malformed feed") {
      server_.set("/latest.json", {200, "{\"version\": \"0.7.0\", \"platforms\": ", true});
    } else if (name == "feed missing") {
      server_.set("/latest.json", {404, "Object not found", true});
    } else if (name == "package missing") {
      server_.set("/quorvel-0.7.0", {404, "", true});
    } else if (name == "server error") {
      server_.set("/latest.json", {500, "", true});
    } else if (name == "signature not base64") {
      // Built by hand because publish_feed encodes the signature it is given, and this case needs
      // text that is not base64.
      nlohmann::json feed = {
          {"version", "0.7.0"},
          {"platforms",
           {{"linux-x86_64", {{"url", server_.url("/quorvel-0.7.0")}, {"signature", "%%%"}}}}}};
      server_.set("/latest.json", {200, feed.dump(), true});
    } else if (name == "no pubkey") {
      settings_.pubkey.clear();
    }
  };
  const Refusal cases[] = {
      {"tampered package",
       "update signature verification failed: signature does not match the package"},
      {"wrong key", "update signature verification failed: signature was made with key"},
      {"wrong key id", "update signature verification failed: signature was made with key"},
      {"bad trusted comment",
       "update signature verification failed: trusted comment signature does not match"},
      {"legacy signature of another file",
       "update signature verification failed: signature does not match the package"},
      {"malformed feed", "update feed is not valid JSON"},
      {"feed missing", "failed to fetch update feed: server answered HTTP 404"},
      {"package missing", "failed to fetch update package: server answered HTTP 404"},
      {"server error", "failed to fetch update feed: server answered HTTP 500"},
      {"signature not base64", "update signature is invalid: signature is not base64 text"},
      {"no pubkey", "updater pubkey is not configured"},
  };
  for (const auto& c : cases) {
    set_up(c.name);
    auto result = update();
    ASSERT_FALSE(result.ok()) << c.name;
    // Only the start is compared, because the key pairs are new on each run and a message may go
    // on to name them.
    EXPECT_TRUE(result.error().starts_with(c.expected_error_part))
        << c.name << ": " << result.error();
    EXPECT_EQ(testing::read_file(target_), kInstalled) << c.name;
    // The program must be the one entry in its folder; a temporary file left behind would make the
    // count 2.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(target_.parent_path()), fs::directory_iterator()), 1)
        << c.name << ": nothing is left beside the program";
  }
}

TEST_F(UpdaterFlowTest, SameOrOlderVersionIsNoUpdate) {
  // The installed version is 0.6.15. A pre-release such as 0.6.15-rc.1 ranks below the release of
  // the same number, so it is no update either.
  for (const char* version : {"0.6.15", "0.6.14", "0.6.15-rc.1", "0.1.0"}) {
    publish(signer_.sign(package_path_, false), version);
    auto found = check_for_update(settings_);
    ASSERT_TRUE(found.ok()) << version << ": " << found.error();
    EXPECT_FALSE(found->has_value()) << version;
  }
}

TEST_F(UpdaterFlowTest, LaterEndpointServesWhenTheFirstFails) {
  publish(signer_.sign(package_path_, false));
  // No route is set for "/nowhere.json", so the server answers 404 and the check has to go on to
  // the second address.
  settings_.endpoints = {server_.url("/nowhere.json"), server_.url("/latest.json")};
  auto found = check_for_update(settings_);
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_TRUE(found->has_value());
}

TEST_F(UpdaterFlowTest, MissingConfigurationIsNamed) {
  settings_.endpoints.clear();
  auto found = check_for_update(settings_);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), "updater endpoints are not configured");
  // The endpoint is put back first, so that the key is the one thing wrong in the second half.
  settings_.endpoints = {server_.url("/latest.json")};
  settings_.pubkey = "garbage";
  found = check_for_update(settings_);
  ASSERT_FALSE(found.ok());
  EXPECT_TRUE(found.error().starts_with("updater pubkey is invalid: ")) << found.error();
}

TEST_F(UpdaterFlowTest, PlainHttpIsRefusedOutsideTests) {
  publish(signer_.sign(package_path_, false));
  settings_.allow_loopback_http = false;
  auto found = check_for_update(settings_);
  ASSERT_FALSE(found.ok());
  EXPECT_NE(found.error().find("insecure"), std::string::npos) << found.error();
  // No request was counted, so the address is refused before anything is sent.
  EXPECT_EQ(server_.requests("/latest.json"), 0);
}

}  // namespace
}  // namespace quorvel::shell::plugins::updater

// A release ready to be published on a local server: the package file, the key that signs
// it, and an installed program that an update replaces.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "test_support.h"

namespace quorvel::shell::plugins::updater::testing {

inline const std::string kInstalled = "installed program 0.6.15";

class ReleaseFixture : public ::testing::Test {
 protected:
  ReleaseFixture() : signer_(dir_.path() / "keys") {
    package_path_ = dir_.path() / "quorvel-0.7.0";
    write_file(package_path_, package_);
    target_ = dir_.path() / "bin" / "quorvel";
    std::filesystem::create_directories(target_.parent_path());
    write_file(target_, kInstalled);
    server_.set("/quorvel-0.7.0", {200, package_, true});
  }

  // Serves "/latest.json" announcing `version` with `notes`, the package at `package_path`
  // and `minisig` (the text of a ".minisig" file) as its signature.
  void publish_feed(const std::string& version, const std::string& minisig,
                    const std::string& notes, const std::string& package_path = "/quorvel-0.7.0") {
    nlohmann::json feed = {
        {"version", version},
        {"notes", notes},
        {"pub_date", "2026-12-01T10:00:00Z"},
        {"platforms",
         {{"linux-x86_64", {{"url", server_.url(package_path)}, {"signature", base64(minisig)}}}}}};
    server_.set("/latest.json", {200, feed.dump(), true});
  }

  TempDir dir_;
  MinisignKeyPair signer_;
  LocalHttpServer server_;
  std::string package_ =
      "\x7f"
      "ELF quorvel 0.7.0 " +
      std::string(300'000, 'p');
  std::filesystem::path package_path_;
  std::filesystem::path target_;
};

}  // namespace quorvel::shell::plugins::updater::testing

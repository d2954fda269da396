/*
 * Turns the feed's JSON into an UpdateRelease for one platform. Checks run from the outside in:
 * nesting and syntax, the version, the optional texts, then the platform's entry. The first
 * failure ends parsing with an error, so a caller never sees a partly filled release.
 */
#include "shell/plugins/updater/update_feed.h"

#include "common/json_nesting.h"

namespace quorvel::shell::plugins::updater {
namespace {

// A missing key, a value of another type and an empty string all give the same error; where adds
// the platform to it.
Result<std::string> required_text(const nlohmann::json& object, const char* key,
                                  const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return make_error("update feed has no text \"" + std::string(key) + "\"" + where);
  }
  return it->get<std::string>();
}

}  // namespace

// Fixed when the program is built: a 32-bit x86 build asks for "linux-i686" even on a 64-bit
// machine.
std::string current_platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-unknown";
#endif
}

Result<UpdateRelease> parse_update_feed(std::string_view json_text, std::string_view platform_key) {
  // Has to precede the parse, so that a feed nested too deeply is refused before a tree is built
  // from it.
  if (json_nesting_overflow(json_text)) return make_error("update feed " + json_too_deep_text());
  auto feed = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (feed.is_discarded()) return make_error("update feed is not valid JSON");
  if (!feed.is_object()) return make_error("update feed is not a JSON object");

  UpdateRelease release;
  ASSIGN_OR_RETURN(auto version_text, required_text(feed, "version", ""));
  auto version = parse_version(version_text);
  if (!version) return make_error("update feed has an " + version.error());
  release.version_text = version_text;
  release.version = std::move(*version);

  // Null counts as absent, while another type, such as a number, rejects the whole feed.
  if (auto notes = feed.find("notes"); notes != feed.end() && !notes->is_null()) {
    if (!notes->is_string()) return make_error("update feed \"notes\" is not text");
    release.notes = notes->get<std::string>();
  }
  if (auto date = feed.find("pub_date"); date != feed.end() && !date->is_null()) {
    if (!date->is_string()) return make_error("update feed \"pub_date\" is not text");
    // Kept as text; the date format is not checked.
    release.pub_date = date->get<std::string>();
  }

  auto platforms = feed.find("platforms");
  if (platforms == feed.end() || !platforms->is_object()) {
    return make_error("update feed has no \"platforms\" object");
  }
  auto entry = platforms->find(std::string(platform_key));
  // A missing platform is an error even if the version is no newer, so check_for_update moves on
  // to its next endpoint.
  if (entry == platforms->end() || !entry->is_object()) {
    return make_error("update feed has no release for platform " + std::string(platform_key));
  }
  const std::string where = " for platform " + std::string(platform_key);
  ASSIGN_OR_RETURN(auto url, required_text(*entry, "url", where));
  ASSIGN_OR_RETURN(auto signature, required_text(*entry, "signature", where));
  release.url = std::move(url);
  release.signature = std::move(signature);
  // Must stay last: platforms and entry point into feed, and moving it earlier would empty what
  // they read. The url and signature are already copies.
  release.raw = std::move(feed);
  return release;
}

}  // namespace quorvel::shell::plugins::updater

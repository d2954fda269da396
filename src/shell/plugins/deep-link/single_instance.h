// One running instance receives the links of later starts. The running instance owns the
// application identifier on the session bus (a GApplication) and exports the action
// "open-links" (a list of texts); a start that carries links calls it through
// org.gtk.Actions.Activate and is done when it answers.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::shell::plugins::deep_link {

enum class HandOver {
  delivered,    // the running instance took the start
  no_instance,  // nobody owns the identifier on the bus now
  gone,         // the owner left the bus before it answered
  refused,      // the owner answered with an error; `why` says which
  no_bus,       // there is no session bus; `why` says why
};

struct HandOverResult {
  HandOver outcome = HandOver::no_instance;
  std::string why;
};

// Offers `links` (none: asks the instance to come forward) to the owner of the identifier and
// waits for its answer however long it takes: a call that gave up early could still be taken
// later, and the links would then arrive twice. `on_slow` runs once when no answer came within
// `slow_after`.
HandOverResult hand_over(const std::string& application_id, const std::vector<std::string>& links,
                         std::chrono::milliseconds slow_after,
                         const std::function<void()>& on_slow);

// The running instance's end. Links arrive on the main loop's thread.
class LinkInbox {
 public:
  using OnLinks = std::function<void(std::vector<std::string>)>;

  // Nothing when another instance owns the identifier already or there is no session bus;
  // `why` says which.
  static std::unique_ptr<LinkInbox> open(const std::string& application_id, OnLinks on_links,
                                         std::string& why);
  ~LinkInbox();
  LinkInbox(const LinkInbox&) = delete;
  LinkInbox& operator=(const LinkInbox&) = delete;

 private:
  struct Parts;
  explicit LinkInbox(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// The object path GApplication uses for an identifier: "/app/quorvel/desktop".
std::string application_object_path(const std::string& application_id);

}  // namespace quorvel::shell::plugins::deep_link

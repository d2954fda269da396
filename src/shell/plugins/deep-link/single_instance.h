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
  delivered,    // the running instance took the links
  no_instance,  // none runs (or there is no session bus)
  failed,       // one runs but did not take them in time; `why` says what happened
};

// Blocks at most `wait`.
HandOver hand_over(const std::string& application_id, const std::vector<std::string>& links,
                   std::chrono::milliseconds wait, std::string& why);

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

/*
 * Fills the placeholders of the embedded page script with the transport expression and the window
 * label.
 */
#include "shell/page_runtime.h"

#include "shell/json.h"
#include "shell/page_runtime_js.h"

namespace quorvel::shell {

namespace {

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again.
void replace_all(std::string& text, std::string_view from, const std::string& to) {
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

}  // namespace

std::string page_runtime_script(std::string_view window_label, std::string_view post_expression) {
  std::string script(kPageRuntimeJs);
  replace_all(script, "__QUORVEL_POST__", "(" + std::string(post_expression) + ")");
  // The JSON dump supplies quotes and escapes, so the label main becomes the literal "main".
  replace_all(script, "__QUORVEL_WINDOW_LABEL__",
              Json(window_label).dump(-1, ' ', true, Json::error_handler_t::replace));
  return script;
}

}  // namespace quorvel::shell

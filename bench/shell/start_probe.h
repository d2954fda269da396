// The document-start script both start-up benchmark programs inject: it sends one command at
// once and watches the first contentful paint, then reports both as epoch milliseconds.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::bench {

// `send` is a JS expression of a function answering a promise (one command round trip);
// `report` one of a function taking {paint, command}.
inline std::string start_probe_script(std::string_view send, std::string_view report) {
  std::string script = R"JS((() => {
  const send = __SEND__;
  const report = __REPORT__;
  const times = {};
  let sent = false;
  const now = () => performance.timeOrigin + performance.now();
  const done = () => {
    if (sent || times.paint === undefined || times.command === undefined) return;
    sent = true;
    report(times);
  };
  send().then(() => {
    times.command = now();
    done();
  });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.name === 'first-contentful-paint' && times.paint === undefined) {
        times.paint = performance.timeOrigin + entry.startTime;
        done();
      }
    }
  }).observe({ type: 'paint', buffered: true });
})();
)JS";
  auto put = [&](std::string_view marker, std::string_view value) {
    script.replace(script.find(marker), marker.size(), value);
  };
  put("__SEND__", send);
  put("__REPORT__", report);
  return script;
}

}  // namespace quorvel::bench

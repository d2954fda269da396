// The document-start scripts both benchmark hosts inject (the app and the bare window), so
// each side is measured by the same code.
#pragma once

#include <string>

namespace quorvel::bench {

// Notes when the page's own first command is answered (the first reply to a message on the
// "quorvel" handler) and the first contentful paint, then reports both as epoch
// milliseconds through the command "bench_report".
inline std::string start_probe_script() {
  return R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers.quorvel;
  if (!handler) return;
  const times = {};
  let reported = false;
  const now = () => performance.timeOrigin + performance.now();
  const report = () => {
    if (reported || times.paint === undefined || times.command === undefined) return;
    reported = true;
    window.__QUORVEL_INTERNALS__.invoke('bench_report', times);
  };
  const post = handler.postMessage;
  Object.defineProperty(handler, 'postMessage', {
    configurable: true,
    value(message) {
      delete handler.postMessage;
      const answer = post.call(handler, message);
      const answered = () => {
        times.command = now();
        report();
      };
      answer.then(answered, answered);
      return answer;
    },
  });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.name === 'first-contentful-paint' && times.paint === undefined) {
        times.paint = performance.timeOrigin + entry.startTime;
        report();
      }
    }
  }).observe({ type: 'paint', buffered: true });
})();
)JS";
}

// Once the page has loaded and settled, makes `count` awaited calls of each kind in turn,
// then "bench_ipc_done". A kind is "raw" (a bare script-message round trip on the "ping"
// handler) or a command name sent through the internals object. The host timestamps
// arrivals natively (WebKit rounds performance.now() to 1 ms).
inline std::string ipc_loop_script(int count, const std::string& kinds_json) {
  std::string script = R"JS((() => {
  const count = __COUNT__;
  const kinds = __KINDS__;
  const run = async () => {
    const internals = window.__QUORVEL_INTERNALS__;
    const ping = window.webkit.messageHandlers.ping;
    for (const kind of kinds) {
      for (let i = 0; i < count; i++) {
        if (kind === 'raw') await ping.postMessage('ping');
        else await internals.invoke(kind);
      }
    }
    await internals.invoke('bench_ipc_done');
  };
  const start = () => setTimeout(run, 1500);
  if (document.readyState === 'complete') start();
  else window.addEventListener('load', start);
})();
)JS";
  auto put = [&](const std::string& marker, const std::string& value) {
    script.replace(script.find(marker), marker.size(), value);
  };
  put("__COUNT__", std::to_string(count));
  put("__KINDS__", kinds_json);
  return script;
}

}  // namespace quorvel::bench

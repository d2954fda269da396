/*
 * Builds the JavaScript that joins a page to the shell. internals_script gives the bridge with the
 * window's label filled in, and receive_script wraps one JSON message as a call into it. In the
 * page, requests leave through the quorvel message handler; events, channel messages and replies
 * come in through receive, which finds the waiting function by its numeric id.
 */
#include "shell/gtk/internals_script.h"

#include <nlohmann/json.hpp>

namespace quorvel::shell::gtk {
namespace {

// One counter numbers all callbacks. invoke takes two ids, so if it is the first to ask, 1
// resolves and 2 rejects; the reply runs one and settle drops both. One-shot entries are removed
// before they run, so a second message for them does nothing. In a channel, message 1 arriving
// before 0 is held, and both run when 0 comes. Bytes are converted in slices of 0x8000 because
// each becomes a function argument, and engines limit how many a call may have.
constexpr std::string_view kScript = R"JS((() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__QUORVEL_INTERNALS__')) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const post = handlers && handlers.quorvel;
  if (!post) return;
  const label = __LABEL__;
  const callbacks = new Map();
  const channels = new Map();
  let nextId = 1;

  const transformCallback = (fn, once = false) => {
    const id = nextId++;
    callbacks.set(id, { fn, once: Boolean(once) });
    return id;
  };
  const unregisterCallback = (id) => {
    callbacks.delete(id);
    channels.delete(id);
  };
  const runCallback = (id, value) => {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    try {
      entry.fn(value);
    } catch (error) {
      console.error(error);
    }
  };
  // Channel messages are handed over in index order, whatever order they arrive in.
  const deliverChannel = (id, index, message) => {
    let state = channels.get(id);
    if (!state) {
      state = { next: 0, pending: new Map() };
      channels.set(id, state);
    }
    state.pending.set(index, message);
    while (state.pending.has(state.next)) {
      const value = state.pending.get(state.next);
      state.pending.delete(state.next);
      state.next += 1;
      runCallback(id, value);
    }
  };
  const receive = (message) => {
    if (!message || typeof message !== 'object') return;
    if (message.type === 'event') {
      runCallback(message.handler, {
        event: message.event,
        id: message.id,
        payload: message.payload,
      });
    } else if (message.type === 'channel') {
      deliverChannel(message.id, message.index, message.message);
    } else if (message.type === 'reply') {
      runCallback(message.callback, message.payload);
    }
  };
  const toBase64 = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  };
  const encodeArgs = (args) => {
    if (args instanceof ArrayBuffer) return { __bytes__: toBase64(new Uint8Array(args)) };
    if (ArrayBuffer.isView(args)) {
      return { __bytes__: toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
    }
    return args === undefined ? {} : args;
  };
  const invoke = (cmd, args = {}, options = undefined) =>
    new Promise((resolve, reject) => {
      const callback = transformCallback(resolve, true);
      const error = transformCallback(reject, true);
      const settle = () => {
        callbacks.delete(callback);
        callbacks.delete(error);
      };
      let request;
      try {
        request = JSON.stringify({ cmd, args: encodeArgs(args), callback, error, options });
      } catch (failure) {
        settle();
        reject(failure);
        return;
      }
      post.postMessage(request).then(
        (text) => {
          receive(JSON.parse(text));
          settle();
        },
        (failure) => {
          settle();
          reject(failure);
        },
      );
    });

  const metadata = Object.freeze({
    currentWindow: Object.freeze({ label }),
    currentWebview: Object.freeze({ windowLabel: label, label }),
  });
  Object.defineProperty(window, '__QUORVEL_INTERNALS__', {
    value: Object.freeze({
      invoke,
      transformCallback,
      unregisterCallback,
      runCallback,
      receive,
      metadata,
    }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
)JS";

}  // namespace

std::string internals_script(std::string_view window_label) {
  std::string script(kScript);
  const std::string marker = "__LABEL__";
  // dump writes the label quoted and escaped, which is also a valid JavaScript string: main
  // becomes "main". The marker must stay in the script, as the result of find is used directly.
  script.replace(script.find(marker), marker.size(),
                 nlohmann::json(std::string(window_label)).dump());
  return script;
}

// The message is pasted in as an expression, so it must already be complete JSON text. The &&
// makes the call do nothing on a page that has no bridge.
std::string receive_script(std::string_view message_json) {
  std::string script = "window.__QUORVEL_INTERNALS__&&window.__QUORVEL_INTERNALS__.receive(";
  script += message_json;
  script += ");";
  return script;
}

}  // namespace quorvel::shell::gtk

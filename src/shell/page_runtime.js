// The one object the shell injects into every page at document start:
// window.__QUORVEL_INTERNALS__. Platform-neutral; the backend supplies the transport as
// __QUORVEL_POST__ (a function taking one message object and answering nothing or a promise
// of the reply message) and the calling window's label as __QUORVEL_WINDOW_LABEL__, both
// substituted into this text by page_runtime_script().
(() => {
  if (window.__QUORVEL_INTERNALS__) return;
  const post = __QUORVEL_POST__;
  const label = __QUORVEL_WINDOW_LABEL__;

  const callbacks = new Map();
  let nextId = 1;

  function transformCallback(fn, once = false) {
    const id = nextId++;
    callbacks.set(id, { fn, once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, payload) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(payload);
  }

  // Native -> page: replies, events and channel messages (see shell/bridge.h).
  function dispatch(message) {
    const m = typeof message === 'string' ? JSON.parse(message) : message;
    if (!m || typeof m !== 'object') return;
    if (m.type === 'reply') runCallback(m.callback, m.payload);
    else if (m.type === 'event')
      runCallback(m.handler, { event: m.event, id: m.id, payload: m.payload });
    else if (m.type === 'channel') runCallback(m.id, { index: m.index, message: m.message });
  }

  function encodeArgs(args) {
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const bytes =
        args instanceof ArrayBuffer
          ? new Uint8Array(args)
          : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      let text = '';
      for (const b of bytes) text += String.fromCharCode(b);
      return { __bytes__: btoa(text) };
    }
    // Channels and other objects with toJSON become their wire form.
    return args === undefined ? {} : JSON.parse(JSON.stringify(args));
  }

  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((value) => {
        unregisterCallback(error);
        resolve(value);
      }, true);
      const error = transformCallback((text) => {
        unregisterCallback(callback);
        reject(text);
      }, true);
      let sent;
      try {
        sent = post({ cmd, args: encodeArgs(args), callback, error });
      } catch (e) {
        unregisterCallback(callback);
        unregisterCallback(error);
        reject(e);
        return;
      }
      if (sent && typeof sent.then === 'function') {
        sent.then(
          (reply) => {
            if (reply) dispatch(reply);
          },
          (e) => runCallback(error, String(e && e.message ? e.message : e)),
        );
      }
    });
  }

  // Messages of a channel reach onmessage in send order, whatever order they arrive in.
  class Channel {
    constructor(onmessage) {
      this.onmessage = onmessage || (() => {});
      this.next = 0;
      this.pending = new Map();
      this.id = transformCallback(({ index, message }) => {
        this.pending.set(index, message);
        while (this.pending.has(this.next)) {
          const m = this.pending.get(this.next);
          this.pending.delete(this.next);
          this.next += 1;
          this.onmessage(m);
        }
      });
    }
    toJSON() {
      return { __channel__: this.id };
    }
  }

  async function listen(event, handler) {
    const id = transformCallback(handler);
    const eventId = await invoke('plugin:event|listen', { event, handler: id });
    return async () => {
      unregisterCallback(id);
      await invoke('plugin:event|unlisten', { event, eventId });
    };
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event, payload });
  }

  // Sizes and positions read back are physical pixels; setSize/setPosition take logical ones.
  function windowHandle(windowLabel) {
    const call = (command, args = {}) =>
      invoke('plugin:window|' + command, { label: windowLabel, ...args });
    const onEvent = (name) => (handler) =>
      listen(name, (e) => {
        handler(e);
      });
    return {
      label: windowLabel,
      innerSize: () => call('inner_size'),
      outerSize: () => call('outer_size'),
      innerPosition: () => call('inner_position'),
      outerPosition: () => call('outer_position'),
      scaleFactor: () => call('scale_factor'),
      isMaximized: () => call('is_maximized'),
      isMinimized: () => call('is_minimized'),
      isVisible: () => call('is_visible'),
      isFocused: () => call('is_focused'),
      title: () => call('title'),
      maximize: () => call('maximize'),
      unmaximize: () => call('unmaximize'),
      toggleMaximize: () => call('internal_toggle_maximize'),
      minimize: () => call('minimize'),
      unminimize: () => call('unminimize'),
      show: () => call('show'),
      hide: () => call('hide'),
      close: () => call('close'),
      setFocus: () => call('set_focus'),
      startDragging: () => call('start_dragging'),
      setAlwaysOnTop: (value) => call('set_always_on_top', { value }),
      setSize: ({ width, height }) => call('set_size', { width, height }),
      setPosition: ({ x, y }) => call('set_position', { x, y }),
      onResized: onEvent('quorvel://resize'),
      onMoved: onEvent('quorvel://move'),
    };
  }

  const currentWindow = windowHandle(label);

  Object.defineProperty(window, '__QUORVEL_INTERNALS__', {
    value: Object.freeze({
      invoke,
      listen,
      emit,
      transformCallback,
      unregisterCallback,
      dispatch,
      Channel,
      getCurrentWindow: () => currentWindow,
      plugins: {},
      metadata: Object.freeze({
        currentWindow: Object.freeze({ label }),
        currentWebview: Object.freeze({ label }),
      }),
    }),
    writable: false,
    configurable: false,
  });
})();

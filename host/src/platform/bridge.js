// The page bridge: injected by the host into the top frame of its own pages only. Every message
// carries this page's secret, so a frame of another origin that reaches the message channel gets
// nothing back.
(function () {
  "use strict";
  if (window.__QUORIX__) return;
  var secret = "@BRIDGE_SECRET@";
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorix;
  if (!channel) return;
  var listeners = new Map();

  function toError(reason) {
    if (reason instanceof Error) return reason;
    return new Error(typeof reason === "string" ? reason : String(reason && reason.message ? reason.message : reason));
  }

  function invoke(command, args) {
    var message = JSON.stringify({ secret: secret, command: String(command), args: args === undefined ? {} : args });
    return channel.postMessage(message).then(
      function (reply) { return reply === undefined || reply === null || reply === "" ? null : JSON.parse(reply); },
      function (reason) { throw toError(reason); }
    );
  }

  function listen(event, handler) {
    var name = String(event);
    var set = listeners.get(name);
    if (!set) listeners.set(name, (set = new Set()));
    set.add(handler);
    return function unlisten() { set.delete(handler); };
  }

  function emit(event, payloadJson) {
    var set = listeners.get(event);
    if (!set) return;
    var payload = JSON.parse(payloadJson);
    set.forEach(function (handler) {
      try { handler(payload); } catch (error) { console.warn("[quorix] event handler failed:", error); }
    });
  }

  var bridge = {
    invoke: invoke,
    listen: listen,
    appVersion: function () { return invoke("app_version"); },
    checkUpdate: function () { return invoke("updater_check"); },
    restart: function () { return invoke("app_restart"); },
  };
  Object.defineProperty(bridge, "__emit", { value: emit });
  Object.freeze(bridge);
  Object.defineProperty(window, "__QUORIX__", { value: bridge, enumerable: false, configurable: false, writable: false });
})();

/**
 * A page-side stand-in for the desktop host's bridge, for browser tests of the desktop path that
 * call no host command: the frame sees version 0.9.36 and no update; every command is refused.
 */
export const QUIET_DESKTOP_BRIDGE = `window.__QUORIX__ = {
  invoke: () => Promise.reject(new Error("not in this test")),
  listen: () => () => {},
  appVersion: () => Promise.resolve("0.9.36"),
  checkUpdate: () => Promise.resolve(null),
  restart: () => Promise.resolve(),
};`;

/** Run after a stand-in above: every update check fails with a long cause, the longest text the
 * frame's update line shows. */
export const FAILING_UPDATE_CHECK = `window.__QUORIX__.checkUpdate = () =>
  Promise.reject(new Error("update check failed: " + "connection refused ".repeat(10)));`;

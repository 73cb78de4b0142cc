/**
 * The terminal widget on xterm.js with its fit add-on. This module is only ever imported
 * dynamically, so the emulator and its style sheet stay out of the workspace's first script.
 */
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import "@xterm/xterm/css/xterm.css";
import type { CreateWidget, TerminalSize } from "./widget.ts";

const FONT_FAMILY = '"JetBrains Mono", "Cascadia Mono", Consolas, monospace';
const SCROLLBACK_LINES = 5000;

const encoder = new TextEncoder();

/** xterm hands binary input (some mouse reports) as a string of byte values. */
function byteString(data: string): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(data.length);
  for (let i = 0; i < data.length; i++) bytes[i] = data.charCodeAt(i) & 0xff;
  return bytes;
}

export const createXtermWidget: CreateWidget = (area, colours) => {
  const term = new Terminal({
    fontSize: 13,
    fontFamily: FONT_FAMILY,
    cursorBlink: true,
    scrollback: SCROLLBACK_LINES,
    theme: { background: colours.background, foreground: colours.foreground, cursor: colours.cursor },
  });
  const fit = new FitAddon();
  term.loadAddon(fit);
  term.open(area);

  // A zero-sized area (a panel still laying out, a hidden tab) has no size to fit to.
  const refit = () => {
    if (area.clientWidth > 0 && area.clientHeight > 0) fit.fit();
  };
  refit();
  // The area changes size with the window and with the limit bar below it; both refit.
  const observer = typeof ResizeObserver === "function" ? new ResizeObserver(refit) : null;
  observer?.observe(area);
  if (!observer) window.addEventListener("resize", refit);

  const atBottom = () => {
    const buffer = term.buffer.active;
    return buffer.viewportY >= buffer.length - term.rows - 1;
  };

  return {
    write: (data) => term.write(data),
    onInput: (listener) => {
      term.onData((data) => listener(encoder.encode(data)));
      term.onBinary((data) => listener(byteString(data)));
    },
    onScroll: (listener) => {
      term.onScroll(() => listener(atBottom()));
    },
    onResize: (listener) => {
      term.onResize(({ cols, rows }: TerminalSize) => listener({ cols, rows }));
    },
    size: () => ({ cols: term.cols, rows: term.rows }),
    scrollToBottom: () => term.scrollToBottom(),
    visibleText: () => {
      const buffer = term.buffer.active;
      const lines: string[] = [];
      for (let row = buffer.viewportY; row < buffer.viewportY + term.rows; row++) {
        lines.push(buffer.getLine(row)?.translateToString(true) ?? "");
      }
      while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
      return lines.join("\n");
    },
    focus: () => term.focus(),
    dispose: () => {
      observer?.disconnect();
      if (!observer) window.removeEventListener("resize", refit);
      term.dispose();
    },
  };
};

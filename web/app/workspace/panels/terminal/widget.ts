/**
 * The terminal emulator as the connection sees it. The real one (`xterm-widget.ts`) is loaded on
 * first use; tests hand in a recording fake.
 */
import type { Output } from "./frames.ts";

export interface TerminalSize {
  cols: number;
  rows: number;
}

export interface TerminalWidget {
  /** Writes text (with ANSI) or raw output bytes as they are. */
  write(data: Output): void;
  /** Keys and pastes, as the bytes the shell should receive. */
  onInput(listener: (bytes: Uint8Array<ArrayBuffer>) => void): void;
  /** After each scroll: whether the last rows are in view. */
  onScroll(listener: (atBottom: boolean) => void): void;
  /** After the widget refitted itself to a changed area. */
  onResize(listener: (size: TerminalSize) => void): void;
  size(): TerminalSize;
  scrollToBottom(): void;
  /** The rows now on screen, as plain text. */
  visibleText(): string;
  focus(): void;
  /** Removes the widget from its area and stops watching the area's size. */
  dispose(): void;
}

export interface WidgetColours {
  background: string;
  foreground: string;
  cursor: string;
}

/** Creates a widget inside `area`, fitted to it. */
export type CreateWidget = (area: HTMLElement, colours: WidgetColours) => TerminalWidget;

/** Loads the widget's code; called at the first connection attempt of each terminal. */
export const loadXtermWidget = (): Promise<CreateWidget> =>
  import("./xterm-widget.ts").then((module) => module.createXtermWidget);

/** The theme's terminal colours, read when a widget is created (a theme switch applies at the next one). */
export function themeColours(root: Element = document.documentElement): WidgetColours {
  const style = getComputedStyle(root);
  return {
    background: style.getPropertyValue("--term-bg").trim() || "#e9e8f2",
    foreground: style.getPropertyValue("--term-ink").trim() || "#3b3964",
    cursor: "#7fb8e8",
  };
}

import { useEffect, useRef } from "preact/hooks";

/** Calls `onEscape` when Escape is pressed anywhere on the page while the caller is mounted. */
export function useEscape(onEscape: () => void): void {
  // The latest handler, so that callers can pass a fresh closure on every draw.
  const handler = useRef(onEscape);
  handler.current = onEscape;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") handler.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

import { render, type ComponentChildren } from "preact";

/**
 * Mounts a page into the shared frame. Every route's entry calls this once with its page.
 */
export function mountPage(page: () => ComponentChildren): void {
  const root = document.getElementById("app");
  if (root) render(<>{page()}</>, root);
}

/** Puts a text on the clipboard, falling back to the browser's copy command where the clipboard interface is missing or refuses. */

export type CopyResult = "ok" | "failed";

export async function copyText(text: string): Promise<CopyResult> {
  if (typeof document === "undefined") return "failed";
  if (typeof window !== "undefined" && window.isSecureContext && navigator.clipboard?.writeText) {
    try {
      await navigator.clipboard.writeText(text);
      return "ok";
    } catch {
      // Permission refused or the page lost focus: the older copy command may still work.
    }
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.readOnly = true;
  area.setAttribute("aria-hidden", "true");
  area.style.cssText = "position:fixed;top:0;left:-9999px;opacity:0;";
  document.body.appendChild(area);
  try {
    area.select();
    return document.execCommand("copy") ? "ok" : "failed";
  } catch {
    return "failed";
  } finally {
    area.remove();
  }
}

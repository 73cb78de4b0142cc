/**
 * Addresses that come from the service (download links, payment pages) are outside input: a
 * "javascript:" or "data:" address put into a link or navigated to would run as this page's
 * script. Only web addresses pass, resolved against the page.
 */
export function webAddress(url: unknown, base: string): string | null {
  if (typeof url !== "string" || url === "") return null;
  try {
    const resolved = new URL(url, base);
    return resolved.protocol === "http:" || resolved.protocol === "https:" ? resolved.href : null;
  } catch {
    return null;
  }
}

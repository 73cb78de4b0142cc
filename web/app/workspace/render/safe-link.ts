/**
 * Addresses in model output are untrusted. A link may only lead to a web page or a mail address;
 * an image may only come from a web address, and only after the user asks for it.
 */

const LINK_PROTOCOLS = new Set(["http:", "https:", "mailto:"]);
const IMAGE_PROTOCOLS = new Set(["http:", "https:"]);

function absolute(href: string, allowed: Set<string>): string | null {
  // Control characters and blanks inside a scheme are how filters get fooled ("java\tscript:").
  if (/[\u0000-\u0020\u007f-\u009f]/.test(href.trim())) return null;
  let url: URL;
  try {
    url = new URL(href.trim());
  } catch {
    // Relative addresses would point into this application: never followed.
    return null;
  }
  return allowed.has(url.protocol) ? url.href : null;
}

/** The link's address when it may be opened, else null. */
export function safeLinkHref(href: string): string | null {
  return absolute(href, LINK_PROTOCOLS);
}

/** The image's address when it may be loaded on request, else null. */
export function safeImageSrc(src: string): string | null {
  return absolute(src, IMAGE_PROTOCOLS);
}

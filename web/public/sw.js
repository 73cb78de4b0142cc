/*
 * Offline cache of the site's static files for the browser-installed version of the site.
 *
 * Pages always come from the network, so a signed-out or updated page is never served stale;
 * hashed scripts and styles, fonts and icons are served from the cache first. The service's
 * REST and WebSocket paths are never touched.
 */
const CACHE_NAME = "quorix-static-v5";

self.addEventListener("install", () => {
  // Take over at once; old pages need not close first.
  self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name !== CACHE_NAME) await caches.delete(name);
      }
      await self.clients.claim();
    })(),
  );
});

function isStaticPath(path) {
  return (
    path.startsWith("/_next/static/") ||
    path.startsWith("/fonts/") ||
    path.startsWith("/icons/") ||
    path === "/favicon.svg" ||
    path === "/manifest.webmanifest"
  );
}

async function fromNetworkForPage(request) {
  try {
    return await fetch(request, { cache: "no-store" });
  } catch {
    const cached = await caches.match(request);
    return cached || Response.error();
  }
}

async function fromCacheFirst(request) {
  const cache = await caches.open(CACHE_NAME);
  const hit = await cache.match(request);
  if (hit) return hit;
  let response;
  try {
    response = await fetch(request, { cache: "no-store" });
  } catch {
    return Response.error();
  }
  // Errors (a 404 during a deploy, say) go to the page but never into the cache.
  if (response.status < 200 || response.status > 299) return response;
  const body = await response.arrayBuffer();
  const stored = new Response(body, {
    status: response.status,
    statusText: response.statusText,
    headers: {
      "Content-Type": response.headers.get("Content-Type") || "application/octet-stream",
      "Cache-Control": "no-cache",
    },
  });
  try {
    await cache.put(request, stored.clone());
  } catch {
    // A full or evicted cache still lets the page have the file it asked for.
  }
  return stored;
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (url.pathname.startsWith("/api/") || url.pathname.startsWith("/ws/")) return;
  if (request.mode === "navigate") {
    event.respondWith(fromNetworkForPage(request));
  } else if (isStaticPath(url.pathname)) {
    event.respondWith(fromCacheFirst(request));
  }
  // Everything else goes to the network untouched.
});

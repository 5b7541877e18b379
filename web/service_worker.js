// The page's service worker, for where the page is served (over HTTPS, or from 127.0.0.1):
// the page is fetched from the network when it can be and kept, and shown from what was
// kept when the network is gone, so that an installed page opens offline. It sits beside
// zolkattach.html as zolkattach-sw.js; the page never needs it from file://.
const CACHE = "zolkattach-1";

self.addEventListener("install", () => self.skipWaiting());
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      // A copy that cannot be kept (no room) costs the offline copy, never this answer.
      if (response.ok)
        await cache.put(request, response.clone()).catch(() => {});
      return response;
    } catch (offline) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept)
        return kept;
      throw offline;
    }
  })());
});

// The page's service worker, for where the page is served (over HTTPS, or from 127.0.0.1):
// the page is fetched from the network when it can be and kept, and shown from what was
// kept when the network is gone, so that an installed page opens offline. It sits beside
// zolkattach.html as zolkattach-sw.js; the page never needs it from file://. The page is one
// file that holds everything it needs (module, worker, icon), and it is kept as the worker
// installs, so that the first visit is enough to open it offline.
const CACHE = "zolkattach-1";

// Keeps what address answers, when it answers; whether it was kept.
async function Keep(cache, address) {
  try {
    const response = await fetch(address, { cache: "no-cache" });
    if (!response.ok)
      return false;
    await cache.put(address, response);
    return true;
  } catch (error) {
    return false;
  }
}

// The page is served as the folder's own page or under its name; the page also names its
// own address once the worker is ready (the page renamed, say).
self.addEventListener("install", (event) => event.waitUntil((async () => {
  const cache = await caches.open(CACHE);
  const scope = self.registration.scope;
  const kept = await Promise.all([scope, new URL("zolkattach.html", scope).href].map((address) => Keep(cache, address)));
  if (!kept.includes(true))
    throw new Error("the page could not be kept");
  await self.skipWaiting();
})()));
self.addEventListener("message", (event) => {
  const address = event.data && event.data.keep;
  if (typeof address === "string" && new URL(address).origin === self.location.origin)
    event.waitUntil(caches.open(CACHE).then((cache) => cache.match(address, { ignoreSearch: true })
      .then((kept) => kept || Keep(cache, address))));
});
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

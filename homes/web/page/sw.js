// Keeps the game's own files so it starts and plays offline after the first visit. Every file is
// served from the cache first; the build names the cache after the files' hash, so a new build
// installs a new cache and the old one is dropped. Requests to other origins (the promotion server,
// the links a player opens) and the games server's calls under /games/ are left to the network.
"use strict";
const CACHE = "quorvex-" + "@VERSION@";
// The game's files carry their content's hash in their names (filled in by the build).
const FILES = ["./", "index.html", "manifest.webmanifest", "icons/icon-180.png", "icons/icon-192.png",
               "icons/icon-512.png", "icons/icon-maskable-512.png"].concat([] /*@GAME_FILES@*/);

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("quorvex-") && k !== CACHE)
                                    .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin || url.pathname.startsWith("/games/")) return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    // A page address may carry a query (a seed); the page itself is the same file.
    const hit = await cache.match(request, {ignoreSearch: request.mode === "navigate"});
    return hit || fetch(request);
  }));
});

// The page offline: the whole game cached at the first visit, under this build's version; a new
// version fills its own cache, then takes over and drops the old one.
'use strict';
const VERSION = '@WG_PAGE_VERSION@';
const CACHE = 'whirligo-' + VERSION;
const FILES = ['./', 'index.html', 'page.js', 'whirligo.js', 'whirligo.wasm', 'whirligo.data',
               'manifest.webmanifest', 'icon.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'reload'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('whirligo-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(event.request, {ignoreSearch: true}).then((hit) => hit || fetch(event.request))));
});

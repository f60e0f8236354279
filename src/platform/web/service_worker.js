// The game's files kept in the browser, so that after one visit it starts with no network.
// Each build writes this file with its own cache name (the files' digest): a new build makes a
// new worker, which fills a new cache and removes the old one once it takes over.
var kCache = 'contrail-@CONTRAIL_BUILD@';
var kFiles = [@CONTRAIL_FILES@];

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches.open(kCache).then(function (cache) {
      // Past the browser's own cache: the files of this build, not older ones it kept.
      return cache.addAll(kFiles.map(function (f) { return new Request(f, { cache: 'reload' }); }));
    }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches.keys().then(function (names) {
      return Promise.all(names.filter(function (n) {
        return n.indexOf('contrail-') === 0 && n !== kCache;
      }).map(function (n) { return caches.delete(n); }));
    }).then(function () { return self.clients.claim(); }));
});

// The build's files from the cache, everything else (and a file the cache lacks) from the
// network. The page's own address may carry a query or none.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(kCache).then(function (cache) {
      return cache.match(request, { ignoreSearch: true }).then(function (hit) {
        return hit || fetch(request);
      });
    }));
});

// The service worker: keeps one build's files so the game starts from them
// on the next visit and plays with the network off.
//
// The build puts `brimletBuild` in front of this script (its version and its
// files), so every build is a new worker with a cache of its own. Installing
// fetches the build's files into that cache (from the browser's cache when it
// has them); the worker then waits, as browsers do, until no page of the old
// build is open, and on taking over deletes the old build's cache. Pages are
// answered from the cache first, the network only for what it lacks.
'use strict';
var build = self.brimletBuild;
var kPrefix = build.name + '-';
var kCache = kPrefix + build.version;
// The page (which carries the loader) and the manifest are asked for
// without the version; the rest with it.
var kPlain = ['./', 'index.html', 'manifest.webmanifest'];

function files() {
  var list = kPlain.slice();
  build.first.concat(build.later).forEach(function (f) { list.push(f.path + '?v=' + build.version); });
  build.icons.forEach(function (path) { list.push(path); });
  return list;
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) { return cache.addAll(files()); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf(kPrefix) === 0 && k !== kCache; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page itself, whatever its query (?lang=ko&seed=7), is the cached index.html.
  var key = request.mode === 'navigate' ? 'index.html' : request;
  event.respondWith(caches.open(kCache).then(function (cache) {
    return cache.match(key).then(function (hit) { return hit || fetch(request); });
  }));
});

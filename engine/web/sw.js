// The service worker: keeps one build's files so the game starts from them
// on the next visit and plays with the network off.
//
// The build puts `brimletBuild` in front of this script (its version and its
// files), so every build is a new worker with a cache of its own. Installing
// fetches the build's files into that cache (from the browser's cache when it
// has them); the worker then waits, as browsers do, until no page of the old
// build is open, and on taking over deletes the old build's cache. Pages are
// answered from the cache first, the network only for what it lacks. A file
// goes into the cache only if its SHA-256 is the build's; a request that
// asks past the caches (the loader's, after a damaged or failed download)
// goes to the network.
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

function base64(digest) {
  var bytes = new Uint8Array(digest), text = '';
  for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
  return btoa(text);
}
// The game's files by the address the loader asks for, with their SHA-256.
function digests() {
  var known = {};
  build.first.concat(build.later).forEach(function (f) { known[f.path + '?v=' + build.version] = f.sha256; });
  return known;
}

// Each file is fetched, checked against the build's SHA-256 where it has
// one, and only then kept: one that differs fails the install, which the
// browser tries again on a later visit.
self.addEventListener('install', function (event) {
  var known = digests();
  event.waitUntil(caches.open(kCache).then(function (cache) {
    return Promise.all(files().map(function (address) {
      return fetch(address).then(function (response) {
        if (!response.ok) throw new Error(address + ': HTTP ' + response.status);
        if (!known[address]) return cache.put(address, response);
        return response.clone().arrayBuffer().then(function (bytes) {
          return crypto.subtle.digest('SHA-256', bytes);
        }).then(function (digest) {
          if (base64(digest) !== known[address]) throw new Error(address + ': not this build\'s file');
          return cache.put(address, response);
        });
      });
    }));
  }));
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
  if (request.cache === 'reload' || request.cache === 'no-store') {
    event.respondWith(fetch(request).catch(function () {
      return caches.open(kCache).then(function (cache) { return cache.match(key); }).then(function (hit) {
        return hit || Response.error();
      });
    }));
    return;
  }
  event.respondWith(caches.open(kCache).then(function (cache) {
    return cache.match(key).then(function (hit) { return hit || fetch(request); });
  }));
});

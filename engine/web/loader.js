// The page's loader: downloads what the game needs before it starts, shows
// how far it has got, and never hangs on a bad network.
//
// The build writes this script into the page with `brimletBuild` in front
// (the build's version and every file of the site with its size, split into
// what the first frame needs and what may come later, and the table of the
// sound effects, which come in one file). The loader
// - fetches the first files (the game's code and its data at once, the
//   sound effects timed to come while the game starts), each with a stall
//   timeout and a few quiet retries, and shows one bar over all of their
//   bytes;
// - checks every file it downloads against its size and SHA-256 from the
//   build before anything uses it: a file that differs (a broken proxy, a
//   damaged cache, a host serving another build) counts as a failed
//   download, and is asked for again past every cache;
// - if a file still fails, says so in the browser's language (Korean or
//   English) with a button that tries again (what already arrived is kept);
// - compiles the code as soon as it is in, and starts the game from what it
//   fetched (the compiled module, the data package), hands the effects to
//   the page's script when they come, then fetches the later files (the
//   music) while the game runs, handing each over when it arrives;
// - once everything is in, registers the service worker that keeps the
//   files for the next visit and for playing offline.
//
// Every request names the build (`?v=version`), so a host may cache the
// files for good, and a new build never mixes with an old one.
(function () {
  'use strict';
  var build = window.brimletBuild;
  var game = Module.game;
  var kSaid = game.name + ': ';
  var korean = /^ko\b/i.test(navigator.language || '');
  var texts = korean ? game.texts.ko : game.texts.en;
  var query = new URLSearchParams(window.location.search);
  // How long a download may go without a byte before it counts as stalled
  // (a slow network still sends bytes; a dead one sends none).
  var kStallMs = Number(query.get('stall')) > 0 ? Number(query.get('stall')) : 10000;
  var kQuietRetries = 2;        // attempts after the first before saying anything
  var kRetryPauseMs = [500, 1500];

  // `timeline`: when the game's script ran and when its runtime was ready
  // (performance.now(), ms since navigation), for the page's tests.
  // `fresh`: files that came damaged, asked for past the caches from then on.
  var loader = {got: {}, failed: null, started: false, laterArrived: {}, timeline: {}, fresh: {}};
  window.brimletLoader = loader;

  function url(file) { return file.path + '?v=' + build.version; }

  // --- Checking what came ------------------------------------------------------
  // SHA-256 of the bytes, base64, as the build wrote it. The browser's own
  // digest where it offers one (secure pages: https, localhost); else ours,
  // a few milliseconds a megabyte slower.
  var kRounds = new Uint32Array([
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2]);
  function sha256Here(bytes) {
    var h = new Uint32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
    var blocks = Math.ceil((bytes.length + 9) / 64);
    var padded = new Uint8Array(blocks * 64);
    padded.set(bytes);
    padded[bytes.length] = 0x80;
    var view = new DataView(padded.buffer);
    view.setUint32(padded.length - 8, Math.floor(bytes.length / 0x20000000));
    view.setUint32(padded.length - 4, (bytes.length * 8) >>> 0);
    var w = new Uint32Array(64);
    for (var b = 0; b < blocks; ++b) {
      for (var i = 0; i < 16; ++i) w[i] = view.getUint32(b * 64 + i * 4);
      for (i = 16; i < 64; ++i) {
        var x = w[i - 15], y = w[i - 2];
        var s0 = ((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3);
        var s1 = ((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10);
        w[i] = (w[i - 16] + s0 + w[i - 7] + s1) | 0;
      }
      var a = h[0], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7], bb = h[1];
      for (i = 0; i < 64; ++i) {
        var t1 = (k + (((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7))) +
                  ((e & f) ^ (~e & g)) + kRounds[i] + w[i]) | 0;
        var t2 = ((((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10))) +
                  ((a & bb) ^ (a & c) ^ (bb & c))) | 0;
        k = g; g = f; f = e; e = (d + t1) | 0; d = c; c = bb; bb = a; a = (t1 + t2) | 0;
      }
      h[0] += a; h[1] += bb; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += k;
    }
    var out = new Uint8Array(32);
    new DataView(out.buffer).setUint32(0, h[0]);
    for (i = 1; i < 8; ++i) new DataView(out.buffer).setUint32(i * 4, h[i]);
    return Promise.resolve(out);
  }
  function sha256(bytes) {
    var subtle = window.crypto && window.crypto.subtle;
    if (!subtle || !subtle.digest) return sha256Here(bytes);
    return subtle.digest('SHA-256', bytes).then(function (d) { return new Uint8Array(d); }, function () {
      return sha256Here(bytes);
    });
  }
  function base64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return btoa(text);
  }
  loader.sha256 = function (bytes) { return sha256(bytes).then(base64); };  // for the page's tests

  // --- Progress and problems -------------------------------------------------
  var status = document.getElementById('status');
  var bar = document.getElementById('status-bar');
  var line = document.getElementById('status-text');
  var firstBytes = build.first.reduce(function (sum, f) { return sum + f.bytes; }, 0);
  var received = {};
  function showProgress() {
    var sum = 0;
    build.first.forEach(function (f) { sum += Math.min(f.bytes, received[f.path] || 0); });
    var percent = firstBytes > 0 ? Math.floor(100 * sum / firstBytes) : 100;
    loader.percent = percent;
    if (line) line.textContent = texts.loading + ' ' + percent + '%';
    if (bar) bar.style.width = percent + '%';
  }
  function showProblem(file, reason) {
    loader.failed = {path: file.path, reason: reason};
    console.error(kSaid + 'cannot download ' + file.path + ' (' + reason + ')');
    var box = document.getElementById('download-problem');
    box.querySelector('p').textContent = texts.failed.replace('{file}', file.path).replace('{reason}', reason);
    var button = box.querySelector('button');
    button.textContent = texts.retry;
    button.onclick = function () {
      loader.failed = null;
      document.body.classList.remove('brimlet-download-problem');
      loadFirst();
    };
    document.body.classList.add('brimlet-download-problem');
  }

  // --- One download ------------------------------------------------------------
  // Resolves with the file's bytes; rejects with a short reason after the
  // quiet retries. The stall timer restarts with every chunk that arrives.
  // `fresh`: past every cache (the browser's, the service worker's), for a
  // file that came damaged before.
  function fetchOnce(file, fresh) {
    var abort = new AbortController();
    var timer = null;
    var stalled = false;
    function arm() {
      clearTimeout(timer);
      timer = setTimeout(function () { stalled = true; abort.abort(); }, kStallMs);
    }
    arm();
    received[file.path] = 0;
    return fetch(url(file), {signal: abort.signal, cache: fresh ? 'reload' : 'default'}).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
      }
      var reader = response.body.getReader();
      var chunks = [], length = 0;
      function pump() {
        return reader.read().then(function (step) {
          if (step.done) return;
          arm();
          chunks.push(step.value);
          length += step.value.length;
          received[file.path] = length;
          if (file.first) showProgress();
          if (loader.onChunk) loader.onChunk(file);
          return pump();
        });
      }
      return pump().then(function () {
        var bytes = new Uint8Array(length), at = 0;
        chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
        return bytes;
      });
    }).then(function (bytes) {
      clearTimeout(timer);
      // A short file is a cut connection, not the game.
      if (bytes.length !== file.bytes) throw new Error(bytes.length + ' of ' + file.bytes + ' bytes');
      return sha256(bytes).then(function (digest) {
        if (base64(digest) !== file.sha256) {
          var damaged = new Error(texts.damaged);
          damaged.damaged = true;
          throw damaged;
        }
        return bytes;
      });
    }, function (e) {
      clearTimeout(timer);
      throw new Error(stalled ? texts.stalled.replace('{seconds}', Math.round(kStallMs / 1000))
                              : (e && e.message ? e.message : String(e)));
    });
  }
  // Every attempt after a failure asks past the caches: what they hold may
  // be what failed.
  function fetchFile(file) {
    var attempt = 0;
    function next() {
      return fetchOnce(file, attempt > 0 || !!loader.fresh[file.path]).catch(function (e) {
        if (e && e.damaged) loader.fresh[file.path] = true;
        if (attempt >= kQuietRetries) throw e;
        var pause = kRetryPauseMs[Math.min(attempt, kRetryPauseMs.length - 1)];
        attempt++;
        return new Promise(function (resolve) { setTimeout(resolve, pause); }).then(next);
      });
    }
    return next();
  }

  // --- The first files, then the game ------------------------------------------
  // The game starts from its code and its data; the effects, the last of
  // the lobby's files, are asked for once the rest is within about one
  // round trip of being in (the time from asking to the first byte, and
  // the bytes since, say how long one takes and how fast they come), so
  // that they arrive while the game starts instead of before it, and the
  // link never waits. The game holds its lobby until they are in (page.js).
  var effectsAsked = false;
  function loadFirst() {
    showProgress();
    var pending = build.first.filter(function (f) { return !loader.got[f.path]; });
    var effects = pending.filter(function (f) { return f.path === build.effects.file; })[0];
    var early = pending.filter(function (f) { return f !== effects; });
    var failure = null;
    var began = performance.now();
    var firstByte = 0;  // when the first byte of the early files came
    var askEffects = null;
    function got(file, bytes) {
      loader.got[file.path] = bytes;
      if (file === effects && loader.started) handEffects();
    }
    function failed(file, e) { if (!failure) failure = {file: file, reason: e.message}; }
    var effectsIn = !effects ? Promise.resolve() : new Promise(function (resolve) {
      askEffects = function () {
        if (effectsAsked) return;
        effectsAsked = true;
        fetchFile(effects).then(function (bytes) { got(effects, bytes); }, function (e) { failed(effects, e); })
          .then(resolve);
      };
    });
    effectsAsked = false;
    // Called as the early files come in: asks for the effects once the
    // bytes still to come would take about one round trip.
    loader.onChunk = function (file) {
      if (!askEffects || effectsAsked || file === effects) return;
      var now = performance.now();
      if (!firstByte) firstByte = now;
      var left = 0, sum = 0;
      early.forEach(function (f) {
        var n = loader.got[f.path] ? f.bytes : Math.min(f.bytes, received[f.path] || 0);
        left += f.bytes - n;
        sum += n;
      });
      if (now - firstByte < 50) return;  // too soon to tell the rate
      var rate = sum / (now - firstByte);  // bytes a millisecond
      if (left <= rate * (firstByte - began)) askEffects();
    };
    var codeIn = Promise.all(early.map(function (file) {
      return fetchFile(file).then(function (bytes) {
        // The code compiles as soon as it is in, while the rest still downloads.
        if (file.path !== build.code.wasm) return bytes;
        return WebAssembly.compile(bytes).then(function (module) {
          loader.module = module;
          return bytes;
        }, function (e) {
          throw new Error('not WebAssembly: ' + (e && e.message ? e.message : e));
        });
      }).then(function (bytes) { got(file, bytes); }, function (e) { failed(file, e); });
    })).then(function () {
      if (askEffects) askEffects();
      if (!failure && !loader.started) startGame();
    });
    if (!early.length && askEffects) askEffects();
    Promise.all([codeIn, effectsIn]).then(function () {
      loader.onChunk = null;
      if (failure) showProblem(failure.file, failure.reason);
      else loadLater();
    });
  }

  // The effects, to the page's script, which decodes and cuts them apart.
  function handEffects() {
    var bytes = loader.got[build.effects.file];
    if (!bytes || !window.brimletPage) return;
    delete loader.got[build.effects.file];
    window.brimletPage.effectsArrived({bytes: bytes.buffer, clips: build.effects.clips, rate: build.effects.rate});
  }

  function startGame() {
    if (loader.started) return;
    loader.started = true;
    showProgress();
    var got = loader.got;
    var effectsBytes = got[build.effects.file];
    // The runtime instantiates the module compiled above.
    var module = loader.module;
    Module.instantiateWasm = function (imports, receive) {
      WebAssembly.instantiate(module, imports).then(function (instance) {
        receive(instance, module);
      }, function (e) {
        console.error(kSaid + 'cannot start the game\'s code (' + (e && e.message ? e.message : e) + ')');
        document.body.classList.add('brimlet-problem');
      });
      return {};
    };
    Module.getPreloadedPackage = function (name) {
      var bytes = got[build.code.data];
      return bytes ? bytes.buffer : null;
    };
    loader.timeline.started = performance.now();
    var ready = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = function () {
      loader.timeline.runtime = performance.now();
      if (ready) ready();
    };
    // The game's script runs as the page's own (its base address is the page's).
    var script = document.createElement('script');
    script.text = new TextDecoder().decode(got[build.code.js]);
    document.body.appendChild(script);
    // The code's bytes are the runtime's now; the loader lets go of them.
    loader.got = {};
    if (effectsBytes) loader.got[build.effects.file] = effectsBytes;
    handEffects();
  }

  // --- What may come later -------------------------------------------------------
  // Once the lobby's files are all in. Each later file is handed to the
  // page's script as it arrives; one that fails is tried again a few times,
  // more slowly, and otherwise left out (the game plays without its music).
  // The tab's icon comes now too.
  function loadLater() {
    var kLaterRetries = 4;
    var icon = document.querySelector('link[rel="icon"]');
    if (icon && !/icon-192/.test(icon.getAttribute('href'))) {
      icon.type = 'image/png';
      icon.setAttribute('sizes', '192x192');
      icon.href = 'icons/icon-192.png';
    }
    Promise.all(build.later.map(function (file) {
      var attempt = 0;
      function tryLater() {
        return fetchFile(file).then(function (bytes) {
          loader.laterArrived[file.path] = true;
          var m = /^sounds\/(.*)\.ogg$/.exec(file.path);
          if (m && window.brimletPage) window.brimletPage.soundArrived(m[1], bytes.buffer);
        }, function (e) {
          if (++attempt > kLaterRetries) {
            console.error(kSaid + 'cannot download ' + file.path + ' (' + e.message + '); the game plays without it.');
            return;
          }
          return new Promise(function (resolve) { setTimeout(resolve, 3000 * attempt); }).then(tryLater);
        });
      }
      return tryLater();
    })).then(keepForLater);
  }

  // The service worker keeps this build's files; registered only once they
  // have all come, so it takes them from the browser's cache rather than
  // downloading them a second time next to the game.
  function keepForLater() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      loader.worker = registration;
    }).catch(function (e) {
      console.error(kSaid + 'cannot keep the game for offline play (' + (e && e.message ? e.message : e) + ')');
    });
  }

  if (typeof WebAssembly !== 'object') {
    document.body.classList.add('brimlet-problem');
    return;
  }
  loadFirst();
  // Starting the browser's sound takes a while too (35 ms in a headless
  // Chromium): started now, while the files download, for the game's sound
  // to take as its own (page.js) instead of starting one as it starts.
  try {
    var Audio = window.AudioContext || window.webkitAudioContext;
    if (Audio) loader.audio = new Audio();
  } catch (e) { /* the game starts its own */ }
  // Asking for a WebGL 2 context takes a while on some machines: the
  // downloads are under way first.
  if (!document.createElement('canvas').getContext('webgl2')) {
    loader.started = true;  // nothing to start
    document.body.classList.add('brimlet-problem');
  }
})();

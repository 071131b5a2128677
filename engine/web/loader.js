// The page's loader: downloads what the game needs before it starts, shows
// how far it has got, and never hangs on a bad network.
//
// The build writes this script into the page with `brimletBuild` in front
// (the build's version and every file of the site with its size, split into
// what the first frame needs and what may come later, and the table of the
// sound effects, which come in one file). The loader
// - fetches the first files (the game's code, its data, the sound effects)
//   at once, each with a stall timeout and a few quiet retries, and shows
//   one bar over all of their bytes;
// - if a file still fails, says so in the browser's language (Korean or
//   English) with a button that tries again (what already arrived is kept);
// - compiles the code as soon as it is in, and starts the game from what it
//   fetched (the compiled module, the data package, the sounds), then fetches the later files (the music) while
//   the game runs, handing each to the page's script when it arrives;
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
  var loader = {got: {}, failed: null, started: false, laterArrived: {}, timeline: {}};
  window.brimletLoader = loader;

  function url(file) { return file.path + '?v=' + build.version; }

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
  function fetchOnce(file) {
    var abort = new AbortController();
    var timer = null;
    var stalled = false;
    function arm() {
      clearTimeout(timer);
      timer = setTimeout(function () { stalled = true; abort.abort(); }, kStallMs);
    }
    arm();
    received[file.path] = 0;
    return fetch(url(file), {signal: abort.signal}).then(function (response) {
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
      return bytes;
    }, function (e) {
      clearTimeout(timer);
      throw new Error(stalled ? texts.stalled.replace('{seconds}', Math.round(kStallMs / 1000))
                              : (e && e.message ? e.message : String(e)));
    });
  }
  function fetchFile(file) {
    var attempt = 0;
    function next() {
      return fetchOnce(file).catch(function (e) {
        if (attempt >= kQuietRetries) throw e;
        var pause = kRetryPauseMs[Math.min(attempt, kRetryPauseMs.length - 1)];
        attempt++;
        return new Promise(function (resolve) { setTimeout(resolve, pause); }).then(next);
      });
    }
    return next();
  }

  // --- The first files, then the game ------------------------------------------
  function loadFirst() {
    showProgress();
    var pending = build.first.filter(function (f) { return !loader.got[f.path]; });
    var failure = null;
    Promise.all(pending.map(function (file) {
      return fetchFile(file).then(function (bytes) {
        // The code compiles as soon as it is in, while the rest still downloads.
        if (file.path !== build.code.wasm) return bytes;
        return WebAssembly.compile(bytes).then(function (module) {
          loader.module = module;
          return bytes;
        }, function (e) {
          throw new Error('not WebAssembly: ' + (e && e.message ? e.message : e));
        });
      }).then(function (bytes) {
        loader.got[file.path] = bytes;
      }, function (e) {
        if (!failure) failure = {file: file, reason: e.message};
      });
    })).then(function () {
      if (failure) showProblem(failure.file, failure.reason);
      else startGame();
    });
  }

  function startGame() {
    if (loader.started) return;
    loader.started = true;
    showProgress();
    var got = loader.got;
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
    // The sound effects, one file with a table of where each clip starts,
    // for the page's script to decode and cut apart before main.
    Module.brimletEffects = {bytes: got[build.effects.file].buffer, clips: build.effects.clips, rate: build.effects.rate};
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
    loadLater();
  }

  // --- What may come later -------------------------------------------------------
  // Each later file is handed to the page's script as it arrives; one that
  // fails is tried again a few times, more slowly, and otherwise left out
  // (the game plays without its music).
  function loadLater() {
    var kLaterRetries = 4;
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
  // Asking for a WebGL 2 context takes a while on some machines: the
  // downloads are under way first.
  if (!document.createElement('canvas').getContext('webgl2')) {
    loader.started = true;  // nothing to start
    document.body.classList.add('brimlet-problem');
  }
})();

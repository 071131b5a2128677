// The page side of the browser build, run before the game starts (Emscripten
// puts it in front of the generated JavaScript, in the same scope as the
// runtime, so FS, ENV and the run dependencies are at hand).
//
// It does what the page must do and the C++ side cannot:
// - brings back the files the game keeps in localStorage (the profile store
//   and the local leaderboard) into the virtual file system, before main;
// - lets one tab at a time keep them (the browser's lock on the profile);
// - decodes the game's sounds (small Ogg Vorbis files the loader fetched)
//   with the browser into the 16-bit WAV files the game reads, each when it
//   arrives (the effects come while the game starts, the music later);
// - turns each touch into exactly one mouse press for GLFW, and drops the
//   mouse events a browser makes up after a touch, so a tap is one press;
// - keeps the page still: no scrolling, zoom, selection or context menu;
// - starts sound on the first press (browsers hold audio until a gesture)
//   and silences it while the tab is hidden;
// - sizes the canvas: portrait, letterboxed, drawing at the device pixel
//   ratio up to a cap, lowered and raised again to keep the frame rate;
// - asks for the phone to be turned when it is held sideways.
//
// What it needs to know of the game, the game's page gives it in
// Module.game: the name its messages start with, the data folder, the
// prefix of its localStorage keys, the reference screen's shape and the
// farewell in Korean.

var brimletPage = (function () {
  'use strict';
  var page = {};
  var game = Module.game;
  var kFilePrefix = game.storagePrefix;  // localStorage key = prefix + path in the file system
  var kStoredFolder = game.dataFolder;
  var kPortrait = game.portrait;  // the widest the canvas gets: the game's reference screen
  var kSaid = game.name + ': ';  // the start of the page's console messages, as of the game's

  // --- Storage ----------------------------------------------------------
  // localStorage keeps text, and the files are bytes (a damaged one may
  // hold anything), so a file is kept as one character a byte, codes 0 to
  // 255, and comes back exactly. A value with a character past 255 was kept
  // as text by an earlier page; its UTF-8 is the file, as it was then.
  var storageProblem = null;  // why the browser keeps nothing, once it has said so
  page.reportStorage = function (error) {
    if (storageProblem !== null) return;
    storageProblem = error && error.name ? error.name : String(error);
    console.error(kSaid + 'the browser does not keep the game\'s progress (' + storageProblem +
                  '); it lasts until this page is closed.');
  };
  page.keepsFiles = function () { return storageProblem === null; };
  function bytesToText(bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += 8192) {
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
    }
    return parts.join('');
  }
  function textToBytes(text) {
    if (/[^\u0000-\u00ff]/.test(text)) return text;  // FS.writeFile writes a string as UTF-8
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  page.keepFile = function (path, bytes) {
    if (heldElsewhere) return false;  // the tab holding the profile writes it
    try {
      window.localStorage.setItem(kFilePrefix + path, bytesToText(bytes));
      return true;
    } catch (e) {
      page.reportStorage(e);
      return false;
    }
  };
  // A file moved aside is no longer at its old place.
  page.forgetFile = function (path) {
    if (heldElsewhere) return;
    try {
      window.localStorage.removeItem(kFilePrefix + path);
    } catch (e) {
      page.reportStorage(e);
    }
  };
  // Each file comes back on its own: one that cannot (a key the game never
  // wrote, in a folder it does not have) is named and left in the storage,
  // and the rest come back all the same.
  function restoreFiles() {
    FS.mkdirTree(kStoredFolder);
    var storage, keys = [];
    try {
      storage = window.localStorage;
      for (var i = 0; i < storage.length; ++i) keys.push(storage.key(i));
    } catch (e) {
      page.reportStorage(e);
      return;
    }
    // A storage that is full or refuses writes says so now, so the lobby
    // can tell the player before the first run rather than after it; what
    // it holds still comes back. (A tab that does not hold the profile
    // writes nothing at all.)
    if (!heldElsewhere) {
      try {
        storage.setItem(kFilePrefix + 'probe', '');
        storage.removeItem(kFilePrefix + 'probe');
      } catch (e) {
        page.reportStorage(e);
      }
    }
    keys.forEach(function (key) {
      if (typeof key !== 'string' || key.indexOf(kFilePrefix + kStoredFolder + '/') !== 0) return;
      var path = key.substring(kFilePrefix.length);
      try {
        var value = storage.getItem(key);
        if (value !== null) FS.writeFile(path, textToBytes(value));
      } catch (e) {
        console.error(kSaid + 'cannot bring back ' + path + ' from the browser\'s storage (' +
                      (e && e.code ? e.code : e && e.name ? e.name : String(e)) +
                      '); it stays there as it is and the game goes on without it.');
      }
    });
  }

  // --- One tab holds the profile ----------------------------------------
  // Two tabs of the game share one localStorage: both saving, the last
  // writer would win and the other's gold be lost. So the first tab takes
  // the browser's lock on the profile before the game starts and keeps it
  // while the page lives; a tab that finds it taken plays on without
  // saving (engine::FilesHeldByAnotherCopy) and its lobby says so. Closing
  // the holding tab frees the lock: a reload of the other takes it then.
  // Where the browser has no Web Locks, a heartbeat in localStorage stands
  // in: the holder writes its id and the time every second, and takes it
  // away when the page goes; a beat older than kStaleBeatMs (a hidden tab's
  // timers may run only once a minute) is a holder that died.
  var heldElsewhere = false;
  page.profileHeldElsewhere = function () { return heldElsewhere; };
  var kLockName = kFilePrefix + kStoredFolder;
  var kBeatKey = kFilePrefix + 'holder:' + kStoredFolder;  // not under the folder: never restored as a file
  var kBeatMs = 1000;
  var kStaleBeatMs = 90000;
  var kSettleMs = 100;  // two tabs starting at once: the later beat wins, the other sees it
  function holdByHeartbeat(done) {
    var id = Math.random().toString(36).slice(2) + Date.now().toString(36);
    function holder() {
      try {
        var beat = JSON.parse(window.localStorage.getItem(kBeatKey) || 'null');
        return beat && beat.id !== id && Date.now() - beat.at < kStaleBeatMs ? beat.id : null;
      } catch (e) {
        return null;
      }
    }
    function beat() {
      try {
        window.localStorage.setItem(kBeatKey, JSON.stringify({id: id, at: Date.now()}));
      } catch (e) {}  // a storage that refuses keeps nothing anyway
    }
    if (holder()) {
      heldElsewhere = true;
      done();
      return;
    }
    beat();
    setTimeout(function () {
      if (holder()) {
        heldElsewhere = true;
        done();
        return;
      }
      setInterval(beat, kBeatMs);
      window.addEventListener('pagehide', function () {
        try {
          if (!holder()) window.localStorage.removeItem(kBeatKey);
        } catch (e) {}
      });
      done();
    }, kSettleMs);
  }
  function holdProfile(done) {
    var locks = navigator.locks;
    if (!locks || !locks.request) {
      holdByHeartbeat(done);
      return;
    }
    var decided = false;
    locks.request(kLockName, {ifAvailable: true}, function (lock) {
      decided = true;
      if (!lock) {
        heldElsewhere = true;
        done();
        return undefined;
      }
      done();
      return new Promise(function () {});  // held until the page goes
    }).catch(function () {
      if (!decided) holdByHeartbeat(done);  // a browser that refuses its locks here
    });
  }

  // --- Sounds -----------------------------------------------------------
  var kSoundRate = 44100;
  // `frames` samples of each channel from `start`, as a 16-bit WAV file.
  function wavBytes(buffer, start, frames) {
    var channels = buffer.numberOfChannels;
    var data = new Int16Array(frames * channels);
    for (var c = 0; c < channels; ++c) {
      var samples = buffer.getChannelData(c);
      for (var i = 0; i < frames; ++i) {
        var s = Math.max(-1, Math.min(1, samples[start + i]));
        data[i * channels + c] = Math.round(s * 32767);
      }
    }
    var bytes = new Uint8Array(44 + data.byteLength);
    var view = new DataView(bytes.buffer);
    function tag(at, text) { for (var k = 0; k < 4; ++k) bytes[at + k] = text.charCodeAt(k); }
    tag(0, 'RIFF'); view.setUint32(4, 36 + data.byteLength, true); tag(8, 'WAVE');
    tag(12, 'fmt '); view.setUint32(16, 16, true); view.setUint16(20, 1, true);
    view.setUint16(22, channels, true); view.setUint32(24, buffer.sampleRate, true);
    view.setUint32(28, buffer.sampleRate * channels * 2, true); view.setUint16(32, channels * 2, true);
    view.setUint16(34, 16, true); tag(36, 'data'); view.setUint32(40, data.byteLength, true);
    bytes.set(new Uint8Array(data.buffer), 44);
    return bytes;
  }
  // The browser's decoding of Ogg bytes, at the game's rate; null (said on
  // the console) when it cannot: the game plays on without those sounds.
  function decodeBuffer(what, encoded, rate) {
    var Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    var decoder = new Offline(1, 1, rate || kSoundRate);
    return new Promise(function (resolve, reject) {
      decoder.decodeAudioData(encoded, resolve, reject);
    }).catch(function (e) {
      console.error(kSaid + 'cannot decode ' + what + ' (' + (e && e.message ? e.message : e) + '); it stays silent.');
      return null;
    });
  }
  function decodeSound(name, encoded) {
    return decodeBuffer('the sound ' + name, encoded).then(function (buffer) {
      return buffer ? {name: name, wav: wavBytes(buffer, 0, buffer.length)} : null;
    });
  }
  // The loader (loader.js) hands over the sound effects: one Ogg file with
  // every clip, a silence before each, and the table of where each starts
  // and how long it is (samples). Decoded as soon as they arrive, then cut
  // into the clips' own WAV files.
  function cutEffects(pack) {
    if (!pack) return Promise.resolve([]);
    return decodeBuffer('the sound effects', pack.bytes, pack.rate).then(function (buffer) {
      if (!buffer) return [];
      return pack.clips.map(function (clip) {
        if (clip.start + clip.length > buffer.length) {
          console.error(kSaid + 'the sound effects end before ' + clip.name + '; it stays silent.');
          return null;
        }
        return {name: clip.name, wav: wavBytes(buffer, clip.start, clip.length)};
      });
    });
  }
  // A sound that comes after the game started is written into the file
  // system when decoded, and its path queued for the game, which loads it
  // then (engine::web::TakeArrivedFiles).
  // The effects are the last file the lobby needs, and the game starts
  // without them: the loader asks for them last, so that they come while
  // the game starts (some 300 ms of CPU on a phone) rather than before it,
  // and the game holds its first lobby frame until they are in
  // (`page.effectsIn`, engine::web::EffectsIn): a clip decoded before the
  // game's sounds load is simply there, one decoded after arrives like the
  // music. Effects that cannot be decoded count as in: the game plays on
  // without them.
  // Decoding the music and writing it out (7 MB of samples) is main-thread
  // work: a file that comes while the game still loads behind its splash
  // waits for the first lobby frame, which it would otherwise delay.
  var arrived = [];
  var waiting = [];
  var lobbyShown = false;
  var runtimeFiles = false;  // the file system is ready for the sounds (preRun)
  var effectClips = null;    // decoded before the file system was ready
  page.effectsIn = false;
  function writeEffects(clips) {
    FS.mkdirTree('/content/Sounds');
    clips.forEach(function (clip) {
      if (!clip) return;
      var file = '/content/Sounds/' + clip.name + '.wav';
      FS.writeFile(file, clip.wav);
      arrived.push(file);
    });
    page.effectsIn = true;
  }
  page.effectsArrived = function (pack) {
    cutEffects(pack).then(function (clips) {
      if (runtimeFiles) writeEffects(clips);
      else effectClips = clips;
    });
  };
  page.soundArrived = function (name, encoded) {
    if (!lobbyShown) {
      waiting.push([name, encoded]);
      return;
    }
    decodeSound(name, encoded).then(function (clip) {
      if (!clip) return;
      var file = '/content/Sounds/' + clip.name + '.wav';
      FS.mkdirTree('/content/Sounds');
      FS.writeFile(file, clip.wav);
      arrived.push(file);
    });
  };
  page.takeArrived = function () {
    var list = arrived;
    arrived = [];
    return list.join('\n');
  };

  // Emscripten's OpenAL reads past a source's buffer queue when asked for
  // an offset at or past the end of its clip, or when the source has played
  // its buffer out: it throws, and the frame with it. Such a seek does what
  // OpenAL says it should: nothing, with AL_INVALID_VALUE.
  function guardOpenAL() {
    if (typeof AL === 'undefined' || !AL.sourceSeek) return;
    var seek = AL.sourceSeek;
    AL.sourceSeek = function (src, offset) {
      var length = 0;
      src.bufQueue.forEach(function (b) { length += b.audioBuf ? b.audioBuf.duration : 0; });
      if (!(offset >= 0) || offset >= length) {
        if (AL.currentCtx) AL.currentCtx.err = 0xA003;  // AL_INVALID_VALUE
        return;
      }
      if (src.bufsProcessed >= src.bufQueue.length) src.bufsProcessed = 0;
      seek(src, offset);
    };
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    guardOpenAL();
    ENV.BRIMLET_FONT_DIR = '/fonts';
    ENV.USER = 'Player';
    addRunDependency('brimlet-profile');
    holdProfile(function () {
      restoreFiles();  // a tab that does not hold the profile plays from it all the same
      removeRunDependency('brimlet-profile');
    });
    runtimeFiles = true;
    if (effectClips) writeEffects(effectClips);
    effectClips = null;
  });
  // The page's address may pass a few of the game's options on:
  // index.html?lang=ko&seed=7 (a bad value stops the game with its message).
  // The board is the page's own origin ("/": the service serves the page
  // too) unless ?board= says otherwise (?board= alone: this device only).
  function gameArguments() {
    var list = ['--content', '/content', '--data-dir', kStoredFolder, '--board', '/'];
    var query = new URLSearchParams(window.location.search);
    ['lang', 'seed', 'board'].forEach(function (name) {
      if (query.has(name)) list.push('--' + name, query.get(name));
    });
    return list;
  }
  Module.arguments = Module.arguments || gameArguments();

  // --- Sound on the first press; silence while hidden -------------------
  var contexts = [];
  var unlocked = false;
  ['AudioContext', 'webkitAudioContext'].forEach(function (name) {
    var Original = window[name];
    if (!Original) return;
    var Tracked = function (options) {
      // The loader started one while the files downloaded (loader.js).
      var early = window.brimletLoader && window.brimletLoader.audio;
      if (early && options === undefined && early instanceof Original) {
        window.brimletLoader.audio = null;
        contexts.push(early);
        return early;
      }
      var context = options === undefined ? new Original() : new Original(options);
      contexts.push(context);
      return context;
    };
    Tracked.prototype = Original.prototype;
    window[name] = Tracked;
  });
  function wakeAudio() {
    if (document.hidden || page.farewell) return;
    contexts.forEach(function (c) {
      if (c.state === 'suspended') c.resume().catch(function () {});
    });
  }
  function onGesture() {
    unlocked = true;
    wakeAudio();
  }
  // The events browsers accept as a gesture that may start sound.
  ['touchend', 'mousedown', 'pointerup', 'keydown'].forEach(function (type) {
    window.addEventListener(type, onGesture, true);
  });
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      contexts.forEach(function (c) { if (c.state === 'running') c.suspend().catch(function () {}); });
    } else if (unlocked) {
      wakeAudio();
    }
  });
  page.audioContexts = contexts;
  page.audioState = function () {
    return contexts.length ? contexts[0].state : 'none';
  };

  // --- One tap, one press -----------------------------------------------
  // Emscripten's GLFW takes a touch as a mouse press at the last mouse
  // position, and the browser then makes up a mouse press of its own for
  // the same touch. So touches never reach GLFW: each new finger becomes
  // one mouse press at its place, and the made-up mouse events that follow
  // a touch are dropped.
  var lastTouch = -Infinity;
  var kMouseAfterTouch = 1000;  // ms in which a mouse press counts as made up
  function canvas() { return Module.canvas; }
  function sendMouse(type, touch) {
    var event = new MouseEvent(type, {
      bubbles: true, cancelable: true, view: window, button: 0, buttons: type === 'mouseup' ? 0 : 1,
      clientX: touch.clientX, clientY: touch.clientY, screenX: touch.screenX, screenY: touch.screenY
    });
    event.brimletFromTouch = true;
    canvas().dispatchEvent(event);
  }
  function onTouch(event) {
    lastTouch = performance.now();
    if (event.target !== canvas()) return;  // links on the page stay usable
    event.preventDefault();  // no scroll, no zoom, no made-up mouse events
    event.stopPropagation();
    for (var i = 0; i < event.changedTouches.length; ++i) {
      var t = event.changedTouches[i];
      if (event.type === 'touchstart') {
        sendMouse('mousemove', t);
        sendMouse('mousedown', t);
      } else if (event.type === 'touchmove') {
        sendMouse('mousemove', t);
      } else {
        sendMouse('mouseup', t);
      }
    }
  }
  ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
    window.addEventListener(type, onTouch, {capture: true, passive: false});
  });
  ['mousedown', 'mouseup', 'mousemove'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (event.brimletFromTouch) return;
      // Chromium marks the mouse events it makes up for a touch; elsewhere
      // a mouse press right after a touch counts as made up.
      var capabilities = event.sourceCapabilities;
      var madeUp = capabilities ? capabilities.firesTouchEvents
                                : performance.now() - lastTouch < kMouseAfterTouch;
      if (madeUp) {
        event.stopPropagation();
        event.preventDefault();
      }
    }, true);
  });
  ['contextmenu', 'selectstart', 'dblclick', 'gesturestart'].forEach(function (type) {
    window.addEventListener(type, function (event) { event.preventDefault(); }, {capture: true, passive: false});
  });

  // --- The canvas -------------------------------------------------------
  // Portrait fills the viewport; a wider viewport gets a portrait column
  // in its middle. The drawing buffer has up to `drawRatioCap` device pixels
  // a CSS pixel (the device's ratio, if smaller), and never fewer than one:
  // text drawn at one device pixel a CSS pixel or more stays sharp.
  //
  // The ratio adapts to the frame rate: frames that run late lower it (as
  // far as their lateness asks), a few seconds of frames on time raise it a step again,
  // but not back to a ratio that ran late until much later. `?ratio=N` on
  // the page's address pins it (no adapting).
  var kRatioStep = 0.25;
  var kLateMs = 1000 / 50;       // an average frame slower than this is late
  var kOnTimeMs = 1000 / 57;     // faster than this leaves room
  var kJudgeFrames = 30;         // frames judged together
  var kRaiseAfterMs = 3000;      // on time this long before raising
  var kLateMemoryMs = 20000;     // how long a ratio that ran late stays out of reach
  var pinned = Number(new URLSearchParams(window.location.search).get('ratio'));
  var fit = {ratio: 0, device: 0, lastFrame: 0, frames: [], onTimeSince: 0, lateAt: {}, changes: 0};
  page.fit = fit;
  function ratioCap() {
    var device = window.devicePixelRatio || 1;
    if (pinned > 0) return pinned;
    return Math.max(1, Math.min(device, game.drawRatioCap || device));
  }
  function adaptRatio(now) {
    if (pinned > 0) return;
    if (fit.lastFrame) fit.frames.push(now - fit.lastFrame);
    fit.lastFrame = now;
    if (fit.frames.length < kJudgeFrames) return;
    var mean = fit.frames.reduce(function (a, b) { return a + b; }, 0) / fit.frames.length;
    fit.frames = [];
    if (mean > kLateMs && fit.ratio > 1) {
      // A frame's cost goes with its pixels, the ratio squared: straight to
      // the ratio that would be on time, in whole steps, at least one down.
      fit.lateAt[fit.ratio] = now;
      var fitting = Math.floor(fit.ratio * Math.sqrt(kOnTimeMs / mean) / kRatioStep) * kRatioStep;
      fit.ratio = Math.max(1, Math.min(fit.ratio - kRatioStep, fitting));
      fit.onTimeSince = 0;
      fit.changes++;
    } else if (mean < kOnTimeMs && fit.ratio < ratioCap()) {
      if (!fit.onTimeSince) fit.onTimeSince = now;
      var up = Math.min(ratioCap(), fit.ratio + kRatioStep);
      var late = fit.lateAt[up];
      if (now - fit.onTimeSince >= kRaiseAfterMs && !(late && now - late < kLateMemoryMs)) {
        fit.ratio = up;
        fit.onTimeSince = 0;
        fit.changes++;
      }
    } else if (mean >= kOnTimeMs) {
      fit.onTimeSince = 0;
    }
  }
  // `starting`: the game is still loading behind its splash, frames the CPU
  // spends loading more than drawing; the splash draws at one device pixel a
  // CSS pixel, and the game's first real screen starts from the cap.
  page.fitCanvas = function (starting) {
    if (!starting && !lobbyShown) {
      lobbyShown = true;
      var later = waiting;
      waiting = [];
      // After this frame has been drawn.
      setTimeout(function () { later.forEach(function (w) { page.soundArrived(w[0], w[1]); }); }, 0);
    }
    var c = canvas();
    if (!c || !Module.setCanvasSize) return;
    var now = performance.now();
    var device = window.devicePixelRatio || 1;
    if (starting) {
      fit.device = 0;
      fit.ratio = pinned > 0 ? pinned : 1;
    } else if (device !== fit.device) {  // started, a new screen, or the page zoomed: from the cap
      fit.device = device;
      fit.ratio = ratioCap();
      fit.frames = [];
      fit.lastFrame = 0;
    }
    if (starting || document.hidden) fit.lastFrame = 0;  // a hidden tab's gap is no late frame
    else adaptRatio(now);
    var viewW = Math.max(1, window.innerWidth), viewH = Math.max(1, window.innerHeight);
    var cssW = Math.min(viewW, Math.round(viewH * kPortrait)), cssH = viewH;
    var root = document.documentElement.style;
    var w = cssW + 'px', h = cssH + 'px';
    if (root.getPropertyValue('--brimlet-width') !== w) root.setProperty('--brimlet-width', w);
    if (root.getPropertyValue('--brimlet-height') !== h) root.setProperty('--brimlet-height', h);
    var bufferW = Math.max(1, Math.round(cssW * fit.ratio)), bufferH = Math.max(1, Math.round(cssH * fit.ratio));
    if (c.width !== bufferW || c.height !== bufferH) Module.setCanvasSize(bufferW, bufferH);
  };

  // --- Sideways ------------------------------------------------------------
  // A phone held sideways shows the page's prompt to turn it (index.html,
  // by a media query); meanwhile the game counts as away, as in a hidden tab.
  var sideways = window.matchMedia ? window.matchMedia('(orientation: landscape) and (max-height: 500px) and (pointer: coarse)') : null;
  page.away = function () {
    return document.hidden || !!(sideways && sideways.matches);
  };

  // --- Leaving ------------------------------------------------------------
  page.farewell = false;
  page.showFarewell = function () {
    page.farewell = true;
    contexts.forEach(function (c) { c.suspend().catch(function () {}); });
    if (/^ko\b/i.test(navigator.language || '')) {
      var farewell = document.getElementById('farewell');
      farewell.querySelector('p').textContent = game.farewellKorean.thanks;
      farewell.querySelector('a').textContent = game.farewellKorean.again;
    }
    document.body.classList.add('brimlet-farewell');
  };

  return page;
})();

// The game's state for the page's tests: screen, score, gold, hops, the
// sound switches... (read only; see brimlet_state in app/Desktop.cpp).
// The page adds how many device pixels a CSS pixel draws just now.
window.brimletState = function () {
  if (!Module.calledRun || !Module._brimlet_state) return null;
  var s = JSON.parse(UTF8ToString(Module._brimlet_state()));
  s.drawRatio = brimletPage.fit.ratio;
  return s;
};
// Where a named button is, in drawing-buffer pixels, and whether it shows.
window.brimletWidget = function (name) {
  if (!Module.calledRun || !Module._brimlet_widget) return null;
  var size = lengthBytesUTF8(name) + 1;
  var text = _malloc(size);
  stringToUTF8(name, text, size);
  var found = JSON.parse(UTF8ToString(Module._brimlet_widget(text)));
  _free(text);
  return found;
};

// Start-up of the game in a page (given to the linker as --pre-js): the data folder comes from
// IndexedDB before main runs and goes back after every save, and the automation hooks.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("qv-data");
  FS.syncfs(true, function (error) {
    if (error) console.warn("quorvex: stored data not read: " + error);
    removeRunDependency("qv-data");
  });
  // One copy at a time; a save during a copy asks for one more after it.
  var copying = false, again = false;
  Module["qvSyncDataFolder"] = function () {
    if (copying) { again = true; return; }
    copying = true;
    FS.syncfs(false, function (error) {
      if (error) console.warn("quorvex: data not stored: " + error);
      copying = false;
      if (again) { again = false; Module["qvSyncDataFolder"](); }
    });
  };
  // Whether a copy is still on its way to IndexedDB (what a reload now would not find).
  Module["qvDataFolderCopying"] = function () { return copying; };
});
// The game's canvas keeps its drawing buffer from one frame to the next, so that the game draws only
// what changed over it (engine::PresentedFrame::Kept), instead of a whole frame every time. The page
// makes the canvas's WebGL context itself with that attribute, and the runtime draws with it
// (GL_PREINITIALIZED_CONTEXT); no other canvas is touched. Made when the game opens its canvas, a
// step of its own: making a context takes a while, and the script's own start stays short.
Module["qvMakeCanvasContext"] = function () {
  if (Module["canvas"] && !Module["preinitializedWebGLContext"]) {
    Module["preinitializedWebGLContext"] = Module["canvas"].getContext("webgl", {
      alpha: false, depth: false, stencil: false, antialias: false, preserveDrawingBuffer: true,
    });
  }
};
Module["quorvex"] = {
  ready: false,
  state: function () { return JSON.parse(UTF8ToString(Module["_qv_state"]())); },
  frames: function () { return Module["_qv_frames"](); },
  // The page calls it once the second package's files are in place; the game then draws what it
  // asked for before they were there. laterLanded says whether it was called.
  laterLanded: false,
  laterFilesArrived: function () {
    Module["quorvex"].laterLanded = true;
    if (Module["_qv_later_files_arrived"]) Module["_qv_later_files_arrived"]();
    qvDecodeSounds();
  },
  // Milliseconds the browser took to decode the second package's sounds (null until it has).
  soundsDecodedMs: null,
};

// The second package's sounds come as Ogg Vorbis under /sounds, outside the game's resources; the
// browser decodes them (decodeAudioData, on its own threads) one after another, each into a 16-bit
// WAV file where the game looks for it (/resources/Sounds/NAME.wav), which its clip takes the next
// time it plays. The decoding context is an OfflineAudioContext: the game's own AudioContext waits for
// the player's first gesture, and a sound decoded meanwhile must not hold it up. Only the writing of
// each file runs on the page's thread, a few milliseconds a sound, between the player's events.
function qvDecodeSounds() {
  var names;
  try {
    names = FS.readdir("/sounds").filter(function (name) { return /\.ogg$/.test(name); });
  } catch (e) {
    return;
  }
  var Offline = typeof OfflineAudioContext !== "undefined" ? OfflineAudioContext : null;
  if (!Offline || names.length === 0) return;
  FS.mkdirTree("/resources/Sounds");
  var context = new Offline(2, 1, 44100);
  var start = performance.now();
  var next = function () {
    var name = names.shift();
    if (name === undefined) {
      Module["quorvex"].soundsDecodedMs = Math.round(performance.now() - start);
      return;
    }
    var file = "/sounds/" + name;
    var bytes = FS.readFile(file);
    FS.unlink(file);
    context.decodeAudioData(bytes.buffer).then(function (decoded) {
      FS.writeFile("/resources/Sounds/" + name.replace(/\.ogg$/, ".wav"), qvWav(decoded));
    }, function (error) {
      console.warn("quorvex: sound " + name + " not decoded: " + error);
    }).then(next);
  };
  next();
}

// An AudioBuffer as a 16-bit PCM WAV file.
function qvWav(buffer) {
  var channels = buffer.numberOfChannels, frames = buffer.length, rate = buffer.sampleRate;
  var data = frames * channels * 2;
  var out = new DataView(new ArrayBuffer(44 + data));
  var text = function (at, word) { for (var i = 0; i < 4; ++i) out.setUint8(at + i, word.charCodeAt(i)); };
  text(0, "RIFF"); out.setUint32(4, 36 + data, true); text(8, "WAVE");
  text(12, "fmt "); out.setUint32(16, 16, true); out.setUint16(20, 1, true); out.setUint16(22, channels, true);
  out.setUint32(24, rate, true); out.setUint32(28, rate * channels * 2, true);
  out.setUint16(32, channels * 2, true); out.setUint16(34, 16, true);
  text(36, "data"); out.setUint32(40, data, true);
  var samples = new Int16Array(out.buffer, 44);
  for (var c = 0; c < channels; ++c) {
    var source = buffer.getChannelData(c);
    for (var f = 0; f < frames; ++f) {
      var v = Math.max(-1, Math.min(1, source[f]));
      samples[f * channels + c] = v < 0 ? v * 32768 : v * 32767;
    }
  }
  return new Uint8Array(out.buffer);
}

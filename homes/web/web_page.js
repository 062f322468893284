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
  },
};

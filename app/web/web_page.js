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
Module["quorvex"] = {
  ready: false,
  state: function () { return JSON.parse(UTF8ToString(Module["_qv_state"]())); },
  frames: function () { return Module["_qv_frames"](); },
};

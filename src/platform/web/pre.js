// The page's side of the game in a browser. The data folder (SDL's per-user folder, under
// /libsdl) lives in memory and is kept in IndexedDB: loaded before the game starts, copied out
// after every change the game reports (a store commit, a file written or removed) and when the
// page is hidden or left.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('contrail-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('Saved progress could not be loaded: ' + err);
    removeRunDependency('contrail-data');
  });
});

(function () {
  var syncing = false;
  var again = false;
  Module.contrailStorageChanged = function () {
    if (syncing) {
      again = true;  // one more copy once this one is done
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('Progress could not be kept in the browser: ' + err);
      Module.contrailSyncs = (Module.contrailSyncs || 0) + 1;
      if (again) {
        again = false;
        Module.contrailStorageChanged();
      }
    });
  };
  var flush = function () {
    if (typeof FS !== 'undefined' && Module.calledRun) Module.contrailStorageChanged();
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
  window.addEventListener('pagehide', flush);
})();

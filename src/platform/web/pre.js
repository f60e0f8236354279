// The page's side of the game in a browser. The data folder (SDL's per-user folder, under
// /libsdl) lives in memory and is kept in IndexedDB: loaded before the game starts, copied out
// after the game's changes (at once for progress that matters, within a second for the
// distance it stores every frame) and whenever the page is hidden or left.
//
// One tab at a time owns the saved progress: the first to open takes the browser's lock on it
// (Web Locks; where there are none, it answers the others on a BroadcastChannel) and keeps it
// until it closes. A tab opened while another has it reads the progress, tells the player, and
// never copies anything out: it cannot overwrite what the first tab saves.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  addRunDependency('contrail-tab');
  contrailTakeTheData(function (first) {
    Module.contrailOpenElsewhere = !first;
    if (!first) console.warn('The game is open in another tab: progress here will not be saved');
    removeRunDependency('contrail-tab');
  });
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('contrail-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('Saved progress could not be loaded: ' + err);
    removeRunDependency('contrail-data');
  });
});

// Calls done(true) once this tab owns the saved progress, done(false) when another tab does.
function contrailTakeTheData(done) {
  if (navigator.locks && navigator.locks.request) {
    navigator.locks
      .request('contrail-data', { ifAvailable: true }, function (lock) {
        done(!!lock);
        // Held for as long as the page lives.
        return lock ? new Promise(function () {}) : undefined;
      })
      .catch(function () { done(true); });
    return;
  }
  if (typeof BroadcastChannel === 'undefined') {
    done(true);
    return;
  }
  var channel = new BroadcastChannel('contrail-data');
  var answered = false;
  channel.onmessage = function (e) {
    if (e.data === 'here') answered = true;
  };
  channel.postMessage('who');
  setTimeout(function () {
    if (answered) {
      channel.close();
      done(false);
      return;
    }
    channel.onmessage = function (e) {
      if (e.data === 'who') channel.postMessage('here');
    };
    done(true);
  }, 200);
}

(function () {
  var kRoutineMs = 1000;  // a page closed in flight keeps its distance of a second before
  var syncing = false;
  var again = false;
  var routine = null;
  var copyOut = function () {
    if (Module.contrailOpenElsewhere) return;
    if (routine) {
      clearTimeout(routine);
      routine = null;
    }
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
        copyOut();
      }
    });
  };
  // atOnce: false for a change that can wait a moment (see platform/services/lasting_storage.h).
  Module.contrailStorageChanged = function (atOnce) {
    if (Module.contrailOpenElsewhere) return;
    if (atOnce === false) {
      if (!routine) routine = setTimeout(function () { routine = null; copyOut(); }, kRoutineMs);
      return;
    }
    copyOut();
  };
  var flush = function () {
    if (typeof FS !== 'undefined' && Module.calledRun) copyOut();
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
  window.addEventListener('pagehide', flush);
})();

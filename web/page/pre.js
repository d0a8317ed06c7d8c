// Linked before the game in the page: the saved state back from localStorage into the data folder,
// the art pack's folder, and, with ?test in the address, the testers' window.whirligo.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['WG_ASSETS'] = '/assets';
  FS.mkdir('/save');
  var kept = null;
  try {
    kept = localStorage.getItem(Module['wgStoreKey']);
  } catch (e) {
    console.warn('whirligo: the browser refuses its storage (' + e + '): progress lasts only while the page is open');
  }
  if (!kept) return;
  try {
    var text = atob(kept);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    FS.writeFile('/save/saved_state.sqlite', bytes);
    Module['wgKeptStore'] = bytes;
  } catch (e) {
    console.warn('whirligo: the saved progress in the browser cannot be read (' + e + '); the game starts afresh');
  }
});
if (Module['wgTesting']) {
  window['whirligo'] = {
    dump: function () {
      var text = Module['_wg_page_dump']();
      var json = JSON.parse(UTF8ToString(text));
      Module['_free'](text);
      return json;
    },
    // The game's clock in seconds; 0 until the game has started.
    time: function () {
      return runtimeInitialized ? Module['_wg_page_time']() : 0;
    },
    // Where a point is in CSS pixels of the page: of the design rectangle (the runner's script
    // coordinates) or, with world set, of the scene's world.
    toPage: function (x, y, world) {
      var out = Module['_malloc'](16);
      Module['_wg_page_to_css'](x, y, world ? 0 : 1, out);
      var point = {x: HEAPF64[out >> 3], y: HEAPF64[(out >> 3) + 1]};
      Module['_free'](out);
      return point;
    },
    // The design point a script's "@picture#n" aims at, or null when no such picture shows.
    pictureAt: function (picture, n) {
      var out = Module['_malloc'](16);
      var found = Module['ccall']('wg_page_picture_at', 'number', ['string', 'number', 'number'], [picture, n, out]);
      var point = found ? {x: HEAPF64[out >> 3], y: HEAPF64[(out >> 3) + 1]} : null;
      Module['_free'](out);
      return point;
    },
    setStore: function (key, type, value) {
      return Module['ccall']('wg_page_store_set', 'number', ['string', 'string', 'string'], [key, type, String(value)]) === 1;
    },
    frames: function () {
      var times = Module['wgFrames'] || [];
      Module['wgFrames'] = [];
      return times;
    },
  };
}

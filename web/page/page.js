// The page around the game: the splash's progress while the pack loads, the service worker, and
// what the game is started with. Runs before whirligo.js, which takes `Module` from here.
'use strict';
var Module = (function () {
  var params = new URLSearchParams(location.search);
  var args = ['--data', '/save'];
  if (/^[0-9]+$/.test(params.get('seed') || '')) args.push('--seed', params.get('seed'));
  var fill = document.getElementById('fill');
  var splash = document.getElementById('splash');
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('whirligo: no offline play (' + e + ')');
    });
  }
  return {
    canvas: document.getElementById('canvas'),
    arguments: args,
    wgTesting: params.has('test'),
    wgStoreKey: 'whirligo/saved_state.sqlite',
    // Emscripten says "Downloading data... (done/total)" while the pack comes.
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) fill.style.width = (100 * m[1] / m[2]).toFixed(1) + '%';
    },
    wgShown: function () {
      if (splash) splash.remove();
      splash = null;
    },
  };
})();

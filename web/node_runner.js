// Runs before the game under Node: the program sees the process's environment (WG_ASSETS and the
// rest), and, as the native runner does, finds its art beside itself when WG_ASSETS is not set.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  Object.assign(ENV, process.env);
  if (!ENV['WG_ASSETS']) ENV['WG_ASSETS'] = require('path').join(__dirname, 'assets');
});

// Flushing a file of the browser's storage writes the storage through before the program goes
// on, as a flush reaches the disk on the desktop. Where the browser refuses (its quota reached,
// the storage gone) the flush fails with that reason, so a save fails and keeps the old file;
// Emscripten's own flush reports success there.
mergeInto(LibraryManager.library, {
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    return Asyncify.handleSleep(function(wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) return wakeUp(0);
      mount.type.syncfs(mount, false, function(error) {
        if (!error) return wakeUp(0);
        var full = error.name === 'QuotaExceededError' ||
            (error.target && error.target.error && error.target.error.name === 'QuotaExceededError');
        wakeUp(full ? {{{ cDefine('ENOSPC') }}} : {{{ cDefine('EIO') }}});
      });
    });
  },
});

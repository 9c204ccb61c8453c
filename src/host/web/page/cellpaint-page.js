// The page around the editor: the canvas's size, the events the program reads, the storage
// its folder lives in, and the buttons a browser needs in place of the window's own keys.
// Everything the program does is in the module (cellpaint.js and cellpaint.wasm); this script
// only hands it the page's events and carries out what it asks for (Module.cellpaint).
'use strict';

(() => {
  const width = 640, height = 480;
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const context = canvas.getContext('2d', { alpha: false });
  const pictures = '/persist/pictures', recovery = '/persist/recovery';
  const note = text => { document.getElementById('note').textContent = text; };
  let ready = false; // the program runs and takes events

  // ---- What the program asks of the page ----
  let frame = 0, image = null, audio = null, oscillator = null;
  const page = {
    wake: null, // set while the program sleeps
    recover: location.hash === '#recover',
    started: performance.now(),
    firstFrame: 0,
    lastDownload: null,
    sleeping: null, // how long the program sleeps now, in ms (Infinity: until an event)
    editCursor: [0, 0],
    pressedAt: 0, // when the last press came, until its frame is out
    pressToFrame: 0,
    sleeps: 0, // how often the program has slept, and how many animation frames it asked for
    frames: 0,
    // The program's one way to wait: until the page wakes it or `ms` pass (Infinity: until
    // woken). Nothing else of the program runs meanwhile.
    sleep(ms) {
      page.sleeps++;
      return new Promise(resolve => {
        let timer = 0;
        page.wake = () => {
          clearTimeout(timer);
          page.wake = page.sleeping = null;
          resolve();
        };
        if (ms !== Infinity) timer = setTimeout(page.wake, ms);
        page.sleeping = ms;
      });
    },
    requestFrame() {
      if (!frame) frame = requestAnimationFrame(() => {
        frame = 0;
        page.frames++;
        Module._cellpaint_present();
      });
    },
    put(pixels, x, y, w, h) {
      // The frame's pixels stay where they are in the module's memory; a grown memory is a
      // new buffer.
      if (!image || image.data.buffer !== Module.HEAPU8.buffer || image.at !== pixels) {
        image = new ImageData(
            new Uint8ClampedArray(Module.HEAPU8.buffer, pixels, width * height * 4), width, height);
        image.at = pixels;
      }
      context.putImageData(image, 0, 0, x, y, w, h);
      const now = performance.now();
      if (!page.firstFrame) page.firstFrame = now;
      if (page.pressedAt) {
        page.pressToFrame = now - page.pressedAt;
        page.pressedAt = 0;
      }
    },
    tone(hertz, seconds) {
      try {
        audio = audio || new AudioContext();
        if (oscillator) oscillator.stop();
        const gain = audio.createGain();
        gain.gain.value = 0.08;
        gain.connect(audio.destination);
        oscillator = audio.createOscillator();
        oscillator.type = 'square';
        oscillator.frequency.value = hertz;
        oscillator.connect(gain);
        oscillator.start();
        oscillator.stop(audio.currentTime + seconds);
      } catch (e) {
        // Without sound the tone is silent; its time still passes in the program.
      }
    },
    title(text) { document.title = text; },
    pointerShown(shown) { canvas.style.cursor = shown ? 'default' : 'none'; },
    icon(bytes) {
      const link = document.createElement('link');
      link.rel = 'icon';
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
      document.head.appendChild(link);
    },
    // The program waits for the user: for an event, or in a question with its cursor blinking;
    // nothing is queued for the canvas.
    settled() {
      return ready && page.wake !== null && !frame &&
          (page.sleeping === Infinity || page.editCursor[0] > 0);
    },
    ended(status) {
      ready = false;
      document.getElementById('ended').style.display = 'block';
      page.status = status;
    },
  };

  // ---- The canvas: whole device pixels per screen pixel, as many as fit ----
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = stage.getBoundingClientRect();
    const across = Math.max(1, Math.floor(Math.min(room.width * ratio / width,
                                                   room.height * ratio / height)));
    canvas.style.width = width * across / ratio + 'px';
    canvas.style.height = height * across / ratio + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  // ---- Pointer, pen and touch ----
  const touches = new Map();
  let chord = false; // the left button went down with Shift: it holds both
  function position(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * width / r.width);
    const y = Math.floor((e.clientY - r.top) * height / r.height);
    return [Math.min(width - 1, Math.max(0, x)), Math.min(height - 1, Math.max(0, y))];
  }
  function pointer(e) {
    if (!ready) return;
    let buttons;
    if (e.pointerType === 'touch') {
      if (e.type === 'pointerup' || e.type === 'pointercancel') touches.delete(e.pointerId);
      else touches.set(e.pointerId, e);
      // One finger is the left button, two or more are both.
      buttons = touches.size === 0 ? 0 : touches.size === 1 ? 1 : 3;
      if (touches.size) e = touches.values().next().value;
    } else {
      buttons = e.buttons & 7;
      if (e.type === 'pointerdown' && e.button === 0 && e.shiftKey) chord = true;
      if (!(buttons & 1)) chord = false;
      if (chord) buttons |= 2;
    }
    const [x, y] = position(e);
    Module._cellpaint_pointer(buttons, x, y);
  }
  canvas.addEventListener('pointerdown', e => {
    page.pressedAt = e.timeStamp;
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    if (audio && audio.state === 'suspended') audio.resume();
    pointer(e);
    e.preventDefault();
  });
  for (const type of ['pointermove', 'pointerup', 'pointercancel'])
    canvas.addEventListener(type, pointer);
  canvas.addEventListener('contextmenu', e => e.preventDefault());

  // ---- Keys, by their code and meaning; the program's keys never reach the browser ----
  function text(which, value) { Module.stringToUTF8(value, Module._cellpaint_text(which), 256); }
  canvas.addEventListener('keydown', e => {
    if (!ready || e.isComposing) return;
    if (audio && audio.state === 'suspended') audio.resume();
    text(0, e.code);
    text(1, e.key);
    const modifiers = (e.ctrlKey || e.metaKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.shiftKey ? 4 : 0);
    if (Module._cellpaint_key_down(modifiers)) e.preventDefault();
  });
  canvas.addEventListener('keyup', e => {
    if (!ready) return;
    text(0, e.code);
    Module._cellpaint_key_up();
  });
  canvas.addEventListener('blur', () => { if (ready) Module._cellpaint_focus_lost(); });

  // ---- Nothing lost when the page goes away ----
  document.addEventListener('visibilitychange', () => {
    if (ready && document.visibilityState === 'hidden') Module._cellpaint_page_hidden();
  });
  window.addEventListener('pagehide', () => { if (ready) Module._cellpaint_page_hidden(); });
  window.addEventListener('beforeunload', e => {
    if (!ready || !Module._cellpaint_unsaved()) return;
    Module._cellpaint_page_hidden();
    e.preventDefault();
    e.returnValue = '';
  });

  // ---- Files in and out ----
  function persist() {
    return new Promise(resolve => Module.FS.syncfs(false, error => {
      if (error) note('The browser did not store the files: ' + error);
      resolve(!error);
    }));
  }
  function download(what) {
    if (!ready) return;
    const size = Module._cellpaint_hand_out(what);
    const name = Module.UTF8ToString(Module._cellpaint_text(1));
    if (!size) {
      note(name);
      return;
    }
    const at = Module._cellpaint_outbox();
    const bytes = Module.HEAPU8.slice(at, at + size);
    page.lastDownload = { name, bytes };
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    note('Downloaded ' + name);
  }
  // A file from the user's disk goes into the program's folder under its own name, as one
  // component without a leading dot.
  async function give(file) {
    const name = file.name.replace(/[\/\\\0]/g, '_').replace(/^\.+/, '_');
    const bytes = new Uint8Array(await file.arrayBuffer());
    try {
      Module.FS.writeFile(pictures + '/' + name, bytes);
    } catch (e) {
      note('Cannot put ' + name + ' in the folder: ' + e);
      return;
    }
    await persist();
    text(0, name);
    Module._cellpaint_file_given();
    note(name + ' is in the folder');
    canvas.focus();
  }
  document.getElementById('open').onclick = () => document.getElementById('file').click();
  document.getElementById('file').onchange = async e => {
    for (const file of e.target.files) await give(file);
    e.target.value = '';
  };
  stage.addEventListener('dragover', e => e.preventDefault());
  stage.addEventListener('drop', async e => {
    e.preventDefault();
    if (!ready) return;
    for (const file of e.dataTransfer.files) await give(file);
  });
  document.getElementById('download-qpx').onclick = () => download(1);
  document.getElementById('download-png').onclick = () => download(2);
  document.getElementById('screenshot').onclick = () => download(0);
  document.getElementById('fullscreen').onclick = () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(e => note('No full screen: ' + e.message));
    canvas.focus();
  };
  document.getElementById('restart').onclick = () => location.reload();

  // ---- The offer to bring back a picture a closed page did not save ----
  function offer(kept) {
    const newest = kept.sort().at(-1);
    const stamp = newest.match(/(\d{4})(\d\d)(\d\d)-(\d\d)(\d\d)/);
    document.getElementById('offer-text').textContent =
        'A picture that was not saved was kept' +
        (stamp ? ` (${stamp[1]}-${stamp[2]}-${stamp[3]} ${stamp[4]}:${stamp[5]})` : '') + '.';
    document.getElementById('offer').style.display = 'block';
    document.getElementById('offer-take').onclick = () => {
      location.hash = 'recover';
      location.reload();
    };
    document.getElementById('offer-drop').onclick = async () => {
      for (const name of kept) Module.FS.unlink(recovery + '/' + name);
      await persist();
      document.getElementById('offer').style.display = 'none';
      canvas.focus();
    };
  }

  // One page at a time has the folder: a second one's storing would remove the files the first
  // wrote since it read them. The lock is held for the page's life.
  function holdFolder() {
    if (!navigator.locks) return;
    Module.addRunDependency('folder');
    navigator.locks.request('cellpaint-folder', { ifAvailable: true }, lock => {
      if (!lock) {
        note('cellpaint is open in another tab or window of this browser: ' +
             'close it there, then reload this page.');
        return;
      }
      Module.removeRunDependency('folder');
      return new Promise(() => {});
    });
  }

  // The program's folder is the browser's storage, read in before the program starts.
  function mountStorage() {
    const FS = Module.FS;
    FS.mkdir('/persist');
    FS.mount(Module.IDBFS, {}, '/persist');
    Module.addRunDependency('storage');
    FS.syncfs(true, error => {
      if (error) note('The browser keeps no files for this page: ' + error);
      if (!FS.analyzePath(pictures).exists) FS.mkdir(pictures);
      // Kept pictures are the user's alone, as the desktop's recovery folder is.
      if (!FS.analyzePath(recovery).exists) FS.mkdir(recovery, 0o700);
      FS.chmod(recovery, 0o700);
      const kept = FS.readdir(recovery).filter(name => /^recovered-.*\.qpx$/.test(name));
      if (page.recover) history.replaceState(null, '', location.pathname + location.search);
      else if (kept.length) offer(kept);
      Module.removeRunDependency('storage');
    });
  }

  window.Module = {
    cellpaint: page,
    preRun: [holdFolder, mountStorage],
    onRuntimeInitialized() { ready = true; canvas.focus(); },
    print: text => console.log(text),
    printErr: text => console.warn(text),
  };
})();

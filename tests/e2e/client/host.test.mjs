// The client's window as a user meets it on a desktop with a window manager and a tray.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { click, clickUntil, netWmState, run, sleep, startDesktop, tryRun, waitFor, windowInfo, windowsNamed } from '../lib/desktop.mjs';
import { binDir } from '../../page/lib/client.mjs';

const TITLE = '驰港拖车助手';

// A client installation of its own: the program and its extension, optionally an updater.
function install(updaterScript) {
  const dir = mkdtempSync(join(tmpdir(), 'drayko-install-'));
  for (const file of ['drayko.exe', 'libdraykowebext.so']) copyFileSync(join(binDir, file), join(dir, file));
  chmodSync(join(dir, 'drayko.exe'), 0o755);
  if (updaterScript) {
    writeFileSync(join(dir, 'update.exe'), updaterScript);
    chmodSync(join(dir, 'update.exe'), 0o755);
  }
  return dir;
}

async function launch(dir, env = {}) {
  const home = mkdtempSync(join(tmpdir(), 'drayko-home-'));
  const child = spawn(join(dir, 'drayko.exe'), [], {
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: '', XDG_DATA_HOME: '', XDG_CACHE_HOME: '', ...env },
    stdio: 'ignore',
  });
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  const window = await waitFor('the main window', () =>
    windowsNamed(TITLE).find((id) => windowInfo(id).width === 1000 && windowInfo(id).viewable), 20000);
  // Let the page load before it is clicked.
  await sleep(1500);
  return {
    child, home, window, exited,
    at(x, y) {
      const info = windowInfo(window);
      return [info.x + x, info.y + y];
    },
    trayIcons() {
      return windowsNamed(TITLE).filter((id) => id !== window && windowInfo(id).viewable && windowInfo(id).width < 100);
    },
    async stop() {
      if (child.exitCode === null) child.kill();
      await exited;
      rmSync(home, { recursive: true, force: true });
    },
  };
}

// Places on the page's title block, relative to the window.
const CLOSE_GLYPH = [988, 14];
const MINIMISE_GLYPH = [962, 14];
const SLOGAN = [900, 52];

describe('client window', () => {
  let stopDesktop;
  let dir;
  before(async () => {
    stopDesktop = await startDesktop();
    dir = install();
  });
  after(async () => {
    await stopDesktop();
    rmSync(dir, { recursive: true, force: true });
  });

  test('opens borderless at 1000 x 690 with its title', async () => {
    const client = await launch(dir);
    try {
      const info = windowInfo(client.window);
      assert.equal(info.width, 1000);
      assert.equal(info.height, 690);
      assert.match(tryRun('xprop', ['-id', client.window, '_MOTIF_WM_HINTS']), /0x2, 0x0, 0x0/);
      assert.equal(run('xdotool', ['getwindowname', client.window]), TITLE);
    } finally {
      await client.stop();
    }
  });

  test('the close glyph and Alt+F4 hide to one tray icon; the icon brings the window back', async () => {
    const client = await launch(dir);
    try {
      await clickUntil('the window to hide', client.at(...CLOSE_GLYPH), () => !windowInfo(client.window).viewable);
      const [icon] = await waitFor('the tray icon', () => client.trayIcons().length && client.trayIcons());
      const iconInfo = windowInfo(icon);
      click(iconInfo.x + iconInfo.width / 2, iconInfo.y + iconInfo.height / 2);
      await waitFor('the window to come back', () => windowInfo(client.window).viewable);

      run('xdotool', ['windowactivate', '--sync', client.window]);
      run('xdotool', ['key', '--clearmodifiers', 'alt+F4']);
      await waitFor('Alt+F4 to hide the window', () => !windowInfo(client.window).viewable);
      assert.equal(client.child.exitCode, null, 'closing never ends the program');
      assert.equal(client.trayIcons().length, 1);
    } finally {
      await client.stop();
    }
  });

  test('"退出" in the tray menu ends the program; "显示" shows the window', async () => {
    const client = await launch(dir);
    await clickUntil('the window to hide', client.at(...CLOSE_GLYPH), () => !windowInfo(client.window).viewable);
    const [icon] = await waitFor('the tray icon', () => client.trayIcons().length && client.trayIcons());
    const iconInfo = windowInfo(icon);
    const [x, y] = [iconInfo.x + iconInfo.width / 2, iconInfo.y + iconInfo.height / 2];

    click(x, y, 3);
    await sleep(500);
    run('xdotool', ['key', 'Down', 'Return']);  // first item: 显示
    await waitFor('"显示" to show the window', () => windowInfo(client.window).viewable);

    click(...client.at(...CLOSE_GLYPH));
    await waitFor('the window to hide', () => !windowInfo(client.window).viewable);
    click(x, y, 3);
    await sleep(500);
    run('xdotool', ['key', 'Up', 'Return']);  // last item: 退出
    assert.equal(await client.exited, 0);
    await client.stop();
  });

  test('the minimise glyph minimises; a window-manager minimise asks and leaves the window as it was', async () => {
    const client = await launch(dir);
    try {
      await clickUntil('the window to minimise', client.at(...MINIMISE_GLYPH),
        () => netWmState(client.window).includes('_NET_WM_STATE_HIDDEN'));
      run('wmctrl', ['-i', '-a', client.window]);
      await waitFor('the window to come back', () => !netWmState(client.window).includes('_NET_WM_STATE_HIDDEN'));

      run('xdotool', ['windowminimize', client.window]);
      const [box] = await waitFor('the question box', () => windowsNamed('drayko').filter((id) => windowInfo(id).viewable).length
        && windowsNamed('drayko').filter((id) => windowInfo(id).viewable));
      assert.ok(box);
      assert.doesNotMatch(netWmState(client.window), /_NET_WM_STATE_HIDDEN/);
      assert.ok(windowInfo(client.window).viewable);
      run('xdotool', ['windowactivate', '--sync', box]);
      run('xdotool', ['key', 'Return']);
      await waitFor('the box to close', () => !windowsNamed('drayko').some((id) => windowInfo(id).viewable));
      assert.ok(windowInfo(client.window).viewable);
    } finally {
      await client.stop();
    }
  });

  test('dragging the title block moves the window', async () => {
    const client = await launch(dir);
    try {
      const before = windowInfo(client.window);
      const [x, y] = client.at(...SLOGAN);
      run('xdotool', ['mousemove', String(x), String(y), 'mousedown', '1']);
      for (let step = 1; step <= 10; step += 1) {
        run('xdotool', ['mousemove', String(x - 6 * step), String(y + 4 * step)]);
        await sleep(30);
      }
      run('xdotool', ['mouseup', '1']);
      await waitFor('the window to move', () => windowInfo(client.window).x !== before.x);
      const moved = windowInfo(client.window);
      assert.ok(Math.abs(moved.x - (before.x - 60)) <= 8, `x ${before.x} -> ${moved.x}`);
      assert.ok(Math.abs(moved.y - (before.y + 40)) <= 8, `y ${before.y} -> ${moved.y}`);
    } finally {
      await client.stop();
    }
  });
});

describe('updater timer', () => {
  let stopDesktop;
  before(async () => { stopDesktop = await startDesktop(); });
  after(async () => { await stopDesktop(); });

  test('a missing update.exe gives the box "1", and the timer goes on', async () => {
    const dir = install();
    const client = await launch(dir, { DRAYKO_TEST_UPDATE_PERIOD_MS: '1500' });
    try {
      const box = await waitFor('the box "1"', () => windowsNamed('drayko').find((id) => windowInfo(id).viewable));
      run('xdotool', ['windowactivate', '--sync', box]);
      run('xdotool', ['key', 'Return']);
      await waitFor('the box to close', () => !windowInfo(box).viewable);
      await waitFor('the next box "1"', () => windowsNamed('drayko').find((id) => windowInfo(id).viewable));
    } finally {
      await client.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('update.exe is started from the client folder without arguments', async () => {
    const dir = install('#!/bin/sh\necho "$PWD|$#" >> started.txt\n');
    const client = await launch(dir, { DRAYKO_TEST_UPDATE_PERIOD_MS: '1000' });
    try {
      const marker = join(dir, 'started.txt');
      await waitFor('the updater to start twice', () => existsSync(marker) && readFileSync(marker, 'utf8').trim().split('\n').length >= 2);
      for (const line of readFileSync(marker, 'utf8').trim().split('\n')) assert.equal(line, `${dir}|0`);
    } finally {
      await client.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('start-up', () => {
  let stopDesktop;
  before(async () => { stopDesktop = await startDesktop(); });
  after(async () => { await stopDesktop(); });

  function start(args, registry) {
    const home = mkdtempSync(join(tmpdir(), 'drayko-home-'));
    const child = spawn(join(binDir, 'drayko.exe'), args, {
      env: { ...process.env, HOME: home, XDG_CONFIG_HOME: '', DRAYKO_REGISTRY_DIR: registry },
      stdio: 'ignore',
    });
    return { home, exited: new Promise((resolve) => child.once('exit', (code) => resolve(code))) };
  }

  test('an engine that is too old is refused with the "Error" box and exit code 0xFFFFFFFF', async () => {
    const registry = mkdtempSync(join(tmpdir(), 'drayko-registry-'));
    writeFileSync(join(registry, 'HKLM.json'), JSON.stringify({ keys: {
      'Software\\Microsoft\\Internet Explorer': { Version: { type: 'sz', data: '7.0.5730.13' } } } }));
    const { home, exited } = start([], registry);
    const box = await waitFor('the "Error" box', () => windowsNamed('Error').find((id) => windowInfo(id).viewable));
    assert.equal(windowsNamed(TITLE).length, 0, 'no window before the check passed');
    run('xdotool', ['windowactivate', '--sync', box]);
    run('xdotool', ['key', 'Return']);
    assert.equal(await exited, 255);
    rmSync(home, { recursive: true, force: true });
    rmSync(registry, { recursive: true, force: true });
  });

  test('a registration run writes the browser values and ends without a window', async () => {
    const registry = mkdtempSync(join(tmpdir(), 'drayko-registry-'));
    const { home, exited } = start(['-UNREGSERVER'], registry);
    assert.equal(await exited, 0);
    const hive = JSON.parse(readFileSync(join(registry, 'HKCU.json'), 'utf8')).keys;
    const emulation = hive['Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION'];
    assert.deepEqual(emulation['drayko.exe'], { type: 'dword', data: 8888 });
    const zone = Object.entries(hive).find(([key]) => key.endsWith('\\www'));
    assert.deepEqual(zone[1].http, { type: 'dword', data: 2 });
    rmSync(home, { recursive: true, force: true });
    rmSync(registry, { recursive: true, force: true });
  });
});

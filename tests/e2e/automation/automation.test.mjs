// The automation object on a private session bus whose service folder is the test's own: the
// registration runs, creation through the bus, and a creator's hold on the window.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { click, clickUntil, run, startDesktop, tryRun, waitFor, windowInfo, windowsNamed } from '../lib/desktop.mjs';
import { binDir } from '../../page/lib/client.mjs';

const TITLE = '驰港拖车助手';
const CLOSE_GLYPH = [988, 14];

describe('automation object', () => {
  let stopDesktop;
  let root;
  let dir;
  let serviceFile;
  let env;
  let bus;
  const clients = new Set();

  before(async () => {
    stopDesktop = await startDesktop();
    root = mkdtempSync(join(tmpdir(), 'drayko-automation-'));
    // A blank and a quote in the folder: the bus must still start the program from there.
    dir = join(root, "install dir 'x'");
    mkdirSync(dir);
    for (const file of ['drayko.exe', 'libdraykowebext.so']) copyFileSync(join(binDir, file), join(dir, file));
    chmodSync(join(dir, 'drayko.exe'), 0o755);
    const home = join(root, 'home');
    const dataHome = join(root, 'share');
    mkdirSync(home);
    serviceFile = join(dataHome, 'dbus-1', 'services', 'drayko.Application.service');
    env = { ...process.env, HOME: home, XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: '', XDG_CACHE_HOME: '', NO_AT_BRIDGE: '1' };
    // The bus starts activated clients with its own environment: this display, this home.
    bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    const [address] = await createInterface({ input: bus.stdout })[Symbol.asyncIterator]().next().then(({ value }) => [value]);
    env.DBUS_SESSION_BUS_ADDRESS = address;
  });

  after(async () => {
    for (const pid of clients) tryKill(pid);
    bus.kill();
    await stopDesktop();
    rmSync(root, { recursive: true, force: true });
  });

  function tryKill(pid) {
    try {
      process.kill(pid);
    } catch {
      // already ended
    }
  }

  // Without `display` the program gets neither an X nor a Wayland display.
  function start(args, { display = true } = {}) {
    const childEnv = { ...env };
    if (!display) {
      delete childEnv.DISPLAY;
      delete childEnv.WAYLAND_DISPLAY;
    }
    const child = spawn(join(dir, 'drayko.exe'), args, { env: childEnv, stdio: 'ignore' });
    return new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  }

  const gdbus = (args) => promisify(execFile)('gdbus', args, { env, encoding: 'utf8' }).then(({ stdout }) => stdout.trim());

  async function processOf(name) {
    const reply = await gdbus(['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
      '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', name]);
    const pid = Number(/uint32 (\d+)/.exec(reply)[1]);
    clients.add(pid);
    return pid;
  }

  function alive(pid) {
    const stat = tryRun('cat', [`/proc/${pid}/stat`]);
    return stat !== '' && !/^\d+ \(.*\) Z/.test(stat);
  }

  function commandLine(pid) {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
  }

  async function objectExported(name) {
    const text = await gdbus(['introspect', '--session', '--dest', name, '--object-path', '/drayko/Idrayko']).catch(() => '');
    return /interface drayko\.Idrayko \{\s*methods:\s*signals:\s*properties:\s*\};/.test(text);
  }

  const windowClass = (id) => tryRun('xprop', ['-id', id, 'WM_CLASS']);

  const mainWindow = (pid) => waitFor(`the window of client ${pid}`, () =>
    tryRun('xdotool', ['search', '--all', '--pid', String(pid), '--name', `^${TITLE}$`]).split('\n')
      .find((id) => id && windowInfo(id).width === 1000 && windowInfo(id).viewable), 20000);

  // An automation client of our own that holds the object until it is told to let go.
  async function hold(factory) {
    const holder = spawn(join(binDir, 'automation_holder'), factory ? [factory] : [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    const exited = new Promise((resolve) => holder.once('exit', resolve));
    const { value } = await createInterface({ input: holder.stdout })[Symbol.asyncIterator]().next();
    const [name, path] = value.split(' ');
    return { name, path, release: async () => { holder.stdin.end(); await exited; } };
  }

  function popupMenu(pid) {
    return tryRun('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid)]).split('\n')
      .find((id) => id && tryRun('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']).includes('_NET_WM_WINDOW_TYPE_POPUP_MENU'));
  }

  // Chooses "显示" (first item) or "退出" (last item) in the tray icon's menu of client `pid`
  // until `done` holds: a loaded desktop may miss a click, and both commands bear repeating.
  async function trayMenu(pid, item, what, done) {
    const icons = windowsNamed(TITLE).filter((id) => windowInfo(id).viewable && windowInfo(id).width < 100);
    assert.equal(icons.length, 1, 'one client in the tray');
    const icon = windowInfo(icons[0]);
    for (let attempt = 1; ; attempt += 1) {
      if (popupMenu(pid)) run('xdotool', ['key', 'Escape']);
      click(icon.x + icon.width / 2, icon.y + icon.height / 2, 3);
      try {
        const menu = windowInfo(await waitFor('the tray menu', () => popupMenu(pid), 3000));
        const y = menu.y + (item === '显示' ? menu.height / 4 : (menu.height * 3) / 4);
        run('xdotool', ['mousemove', String(menu.x + menu.width / 2), String(Math.round(y)), 'click', '1']);
        return await waitFor(what, done, 4000);
      } catch (error) {
        if (attempt === 5) throw error;
      }
    }
  }

  test('Register writes the service file without a window, only when its text differs, with or without a display; Unregister removes it', async () => {
    // Shell quoting, its backslashes doubled for the entry's own escaping.
    const expected = `[D-BUS Service]\nName=drayko.Application\nExec='${dir.replaceAll("'", "'\\\\''")}/drayko.exe' -Embedding\n`;
    for (const [register, unregister, display] of [['-Register', '/Unregister', false], ['/REGSERVER', '-unregserver', true]]) {
      assert.equal(await start([register], { display }), 0);
      assert.equal(readFileSync(serviceFile, 'utf8'), expected);
      assert.equal(windowsNamed(TITLE).length, 0, `${register} opens no window`);

      const past = new Date('2020-01-02T03:04:05Z');
      utimesSync(serviceFile, past, past);
      assert.equal(await start([register]), 0);
      assert.equal(statSync(serviceFile).mtimeMs, past.getTime(), 'the same text is not written again');

      writeFileSync(serviceFile, expected.replace(dir, '/elsewhere'));
      assert.equal(await start([register]), 0);
      assert.equal(readFileSync(serviceFile, 'utf8'), expected, 'a stale registration is corrected');

      assert.equal(await start([unregister], { display }), 0);
      assert.equal(existsSync(serviceFile), false);
      assert.equal(windowsNamed(TITLE).length, 0, `${unregister} opens no window`);
      assert.equal(await start([unregister]), 0, 'nothing to remove is no failure');
    }
  });

  test('an ordinary start registers as well', async () => {
    const child = spawn(join(dir, 'drayko.exe'), [], { env, stdio: 'ignore' });
    clients.add(child.pid);
    try {
      const window = await mainWindow(child.pid);
      assert.match(readFileSync(serviceFile, 'utf8'), /^Exec=.*drayko\.exe' -Embedding$/m);
      assert.equal(windowClass(window), 'WM_CLASS(STRING) = "drayko", "drayko"', 'the class of a start by path');
    } finally {
      child.kill();
      clients.delete(child.pid);
    }
  });

  // The object's bus name and path, or the bus error's text.
  const create = () => gdbus(['call', '--session', '--dest', 'drayko.Application', '--object-path', '/drayko/Application',
    '--method', 'drayko.Application.CreateInstance']).then((reply) => {
    const [, name, path] = /^\('([^']+)', objectpath '([^']+)'\)$/.exec(reply);
    return { name, path };
  }, (error) => ({ error: String(error.stderr ?? error) }));

  test('gdbus creating drayko.Application starts a separate client for each request, also for requests at once; its end releases the object', async () => {
    // Requests at once all reach the first client before it gives the name up: it serves one
    // and passes the others on to fresh clients.
    const created = await Promise.all([create(), create(), create()]);
    for (const answer of created) assert.equal(answer.error, undefined);
    for (const answer of created) {
      assert.equal(answer.path, '/drayko/Idrayko');
      answer.pid = await processOf(answer.name);
    }
    assert.equal(new Set(created.map(({ pid }) => pid)).size, 3, 'a client process for each request');
    for (const { name, pid } of created) {
      assert.deepEqual(commandLine(pid), [join(dir, 'drayko.exe'), '-Embedding']);
      assert.equal(windowClass(await mainWindow(pid)), 'WM_CLASS(STRING) = "drayko", "drayko"', 'the class of a start by the bus');
      // gdbus has closed its connection: the object went with it, the program stays.
      await waitFor('the object to be released', async () => !(await objectExported(name)));
      assert.ok(alive(pid));
    }
    for (const { pid } of created) {
      process.kill(pid);
      clients.delete(pid);
      await waitFor('the client to end', () => !alive(pid));
    }
  });

  test('while a creator holds the object "退出" only hides the window; once it lets go "退出" ends the program', async () => {
    // Asked of a client that has served its creation, the request is passed on to a fresh client
    // that the asker holds, not the client that passed it on.
    const served = await create();
    const servedPid = await processOf(served.name);
    const holder = await hold(served.name);
    const pid = await processOf(holder.name);
    assert.notEqual(pid, servedPid);
    // Out of the way of the clicks; were the object held by it, this would release it.
    process.kill(servedPid);
    clients.delete(servedPid);
    await waitFor('the first client to end', () => !alive(servedPid));
    const window = await mainWindow(pid);
    assert.ok(await objectExported(holder.name));
    const at = (x, y) => [windowInfo(window).x + x, windowInfo(window).y + y];
    try {
      await clickUntil('the window to go to the tray', at(...CLOSE_GLYPH), () => !windowInfo(window).viewable);
      await trayMenu(pid, '显示', '"显示" to show the window', () => windowInfo(window).viewable);
      await trayMenu(pid, '退出', '"退出" to hide the window', () => !windowInfo(window).viewable);
      assert.ok(alive(pid), 'the held program keeps running');
    } finally {
      await holder.release();
    }
    await waitFor('the object to be released', async () => !(await objectExported(holder.name)));
    assert.ok(alive(pid));
    assert.equal(windowInfo(window).viewable, false, 'the window is not shown again by itself');

    await trayMenu(pid, '显示', '"显示" to show the window', () => windowInfo(window).viewable);
    await trayMenu(pid, '退出', '"退出" to end the program', () => !alive(pid));
    clients.delete(pid);
  });
});

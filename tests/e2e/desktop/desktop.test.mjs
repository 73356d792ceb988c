// The client among a desktop's services, on a private session bus: the tray icon as a
// StatusNotifierItem shown by a stand-in watcher (no XEmbed tray runs here), the window
// iconified while no tray is there at all, and one client per session.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';
import { clickUntil, netWmState, run, sleep, startDesktop, tryRun, waitFor, windowInfo } from '../lib/desktop.mjs';
import { binDir } from '../../page/lib/client.mjs';

const TITLE = '驰港拖车助手';
const CLOSE_GLYPH = [988, 14];
const MINIMISE_GLYPH = [962, 14];

// Lines a program prints, kept so that a test can wait for the next one that matches.
function lines(child) {
  const seen = [];
  createInterface({ input: child.stdout }).on('line', (line) => seen.push(line));
  return {
    seen,
    async next(pattern, from = 0, what = String(pattern)) {
      return waitFor(what, () => seen.slice(from).find((line) => pattern.test(line)), 20000);
    },
  };
}

describe('desktop services', () => {
  let stopDesktop;
  let root;
  let dir;
  let env;
  let bus;
  let watcher;
  const children = new Set();

  before(async () => {
    stopDesktop = await startDesktop({ xembedTray: false });
    root = mkdtempSync(join(tmpdir(), 'drayko-desktop-'));
    dir = join(root, 'bin');
    mkdirSync(dir);
    for (const file of ['drayko.exe', 'libdraykowebext.so']) copyFileSync(join(binDir, file), join(dir, file));
    chmodSync(join(dir, 'drayko.exe'), 0o755);
    const home = join(root, 'home');
    mkdirSync(home);
    env = { ...process.env, HOME: home, XDG_DATA_HOME: join(root, 'share'), XDG_CONFIG_HOME: '', XDG_CACHE_HOME: '', NO_AT_BRIDGE: '1' };
    // The icon theme has the program's icon, as an installed client's has.
    const icons = join(root, 'share', 'icons', 'hicolor', '128x128', 'apps');
    mkdirSync(icons, { recursive: true });
    run('rsvg-convert', ['-w', '128', '-h', '128', '-o', join(icons, 'drayko.png'), new URL('../../../client/icons/drayko.svg', import.meta.url).pathname]);
    bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    const address = createInterface({ input: bus.stdout });
    const { value } = await address[Symbol.asyncIterator]().next();
    env.DBUS_SESSION_BUS_ADDRESS = value;
    // The services the bus starts inherit its output: the test must not wait for them to close it.
    address.close();
    bus.stdout.destroy();
  });

  after(async () => {
    for (const child of children) child.kill();
    watcher?.child.stdin.end();
    bus.kill();
    await stopDesktop();
    rmSync(root, { recursive: true, force: true });
  });

  function startWatcher() {
    const child = spawn(join(binDir, 'watcher_standin'), [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    const said = lines(child);
    const exited = new Promise((resolve) => child.once('exit', resolve));
    return {
      child,
      ...said,
      // Sends a command and waits for its answer (or a failure).
      async ask(command, answer) {
        const from = said.seen.length;
        child.stdin.write(`${command}\n`);
        const line = await said.next(new RegExp(`^(${answer}|failed)`), from, command);
        assert.doesNotMatch(line, /^failed/, `${command}: ${line}`);
        return line;
      },
      async stop() {
        child.stdin.end();
        await exited;
      },
    };
  }

  function start(args = [], extraEnv = {}) {
    const child = spawn(join(dir, 'drayko.exe'), args, { env: { ...env, ...extraEnv }, stdio: 'ignore' });
    children.add(child);
    const exited = new Promise((resolve) => child.once('exit', (code) => { children.delete(child); resolve(code); }));
    return { child, exited };
  }

  // Processes of the program in this PID namespace, by their name.
  function clientProcesses() {
    return readdirSync('/proc').filter((pid) => /^\d+$/.test(pid))
      .filter((pid) => tryRun('cat', [`/proc/${pid}/comm`]) === 'drayko.exe'
        && !/^\d+ \(.*\) Z/.test(tryRun('cat', [`/proc/${pid}/stat`])));
  }

  const mainWindow = (pid) => waitFor(`the window of client ${pid}`, () =>
    tryRun('xdotool', ['search', '--all', '--pid', String(pid), '--name', `^${TITLE}$`]).split('\n')
      .find((id) => id && windowInfo(id).width === 1000 && windowInfo(id).viewable), 20000);

  // gdbus on the test's own bus.
  const gdbus = (args) => execFileSync('gdbus', args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

  const at = (window, [x, y]) => [windowInfo(window).x + x, windowInfo(window).y + y];
  const itemOf = (pid) => `org.kde.StatusNotifierItem-${pid}-1`;
  const iconified = (window) => netWmState(window).includes('_NET_WM_STATE_HIDDEN');

  test('the tray item: no tray iconifies, the watcher gets the item at the first hide, Activate shows, a restarted watcher gets it again; a second start shows the first window and ends', async () => {
    const first = start();
    const pid = first.child.pid;
    const window = await mainWindow(pid);
    await sleep(1500);  // the page loads before it is clicked

    // Neither a watcher nor an XEmbed tray: the close glyph leaves the window in the task bar.
    await clickUntil('the window to iconify', at(window, CLOSE_GLYPH), () => iconified(window));
    assert.ok(windowInfo(window).viewable || iconified(window));
    assert.equal(first.child.exitCode, null);
    run('wmctrl', ['-i', '-a', window]);
    await waitFor('the window back from the task bar', () => !iconified(window) && windowInfo(window).viewable);

    watcher = startWatcher();
    await watcher.next(/^ready$/);
    await watcher.next(/^asked /);
    assert.ok(!watcher.seen.some((line) => line.startsWith('registered')), 'nothing is registered before the first hide');
    await clickUntil('the window to go to the tray', at(window, CLOSE_GLYPH), () => !windowInfo(window).viewable);
    await watcher.next(new RegExp(`^registered ${itemOf(pid)}$`));
    assert.ok(!iconified(window), 'hidden, not iconified, while a tray shows the item');
    assert.equal(await watcher.ask(`describe ${itemOf(pid)}`, 'item'),
      `item drayko|${TITLE}|Active|drayko|128x128|${TITLE}|false|显示,退出`);

    await watcher.ask(`activate ${itemOf(pid)}`, 'activated');
    await waitFor('Activate to show the window', () => windowInfo(window).viewable);
    run('xdotool', ['windowactivate', '--sync', window]);
    run('xdotool', ['key', '--clearmodifiers', 'alt+F4']);
    await waitFor('Alt+F4 to hide the window', () => !windowInfo(window).viewable);
    await watcher.ask(`menu ${itemOf(pid)} 显示`, 'clicked');
    await waitFor('"显示" to show the window', () => windowInfo(window).viewable);
    await clickUntil('the window to go to the tray', at(window, CLOSE_GLYPH), () => !windowInfo(window).viewable);

    // The panel restarts: the new watcher gets the item without the user doing anything.
    await watcher.stop();
    watcher = startWatcher();
    await watcher.next(new RegExp(`^registered ${itemOf(pid)}$`));
    assert.equal(await watcher.ask('count', 'items'), 'items 1');

    // A second ordinary start: the first client shows its window, raised and focused, and the
    // new process ends with 0.
    const second = start();
    assert.equal(await second.exited, 0);
    await waitFor('the first window to come back', () => windowInfo(window).viewable);
    await waitFor('the window to have the focus', () => tryRun('xdotool', ['getactivewindow']) === window);
    assert.deepEqual(clientProcesses(), [String(pid)]);
    assert.equal(await watcher.ask('count', 'items'), 'items 1');
    // Minimised too, it comes back.
    await clickUntil('the window to minimise', at(window, MINIMISE_GLYPH), () => iconified(window));
    assert.equal(await start().exited, 0);
    await waitFor('the iconified window to come back', () => !iconified(window) && windowInfo(window).viewable);

    await watcher.ask(`menu ${itemOf(pid)} 退出`, 'clicked');
    assert.equal(await first.exited, 0);
  });

  test('an automation start keeps a process of its own, whose "退出" only hides while the object is held', async () => {
    const ordinary = start();
    await mainWindow(ordinary.child.pid);
    const holder = spawn(join(binDir, 'automation_holder'), [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    const released = new Promise((resolve) => holder.once('exit', resolve));
    const { value } = await createInterface({ input: holder.stdout })[Symbol.asyncIterator]().next();
    const [name] = value.split(' ');
    const reply = gdbus(['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
      '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', name]);
    const pid = Number(/uint32 (\d+)/.exec(reply)[1]);
    assert.notEqual(pid, ordinary.child.pid);
    assert.equal(clientProcesses().length, 2, 'the automation start is a process of its own');
    const window = await mainWindow(pid);
    await sleep(1500);

    const from = watcher.seen.length;
    await clickUntil('the window to go to the tray', at(window, CLOSE_GLYPH), () => !windowInfo(window).viewable);
    await watcher.next(new RegExp(`^registered ${itemOf(pid)}$`), from);
    await watcher.ask(`menu ${itemOf(pid)} 退出`, 'clicked');
    await sleep(500);
    assert.ok(clientProcesses().includes(String(pid)), 'held, the program keeps running');
    assert.equal(windowInfo(window).viewable, false);

    holder.stdin.end();
    await released;
    await waitFor('the hold to go', () => {
      try {
        return !gdbus(['introspect', '--session', '--dest', name, '--object-path', '/drayko/Idrayko']).includes('drayko.Idrayko');
      } catch {
        return false;
      }
    });
    await watcher.ask(`menu ${itemOf(pid)} 退出`, 'clicked');
    await waitFor('the automation client to end', () => !clientProcesses().includes(String(pid)));
    assert.deepEqual(clientProcesses(), [String(ordinary.child.pid)]);
    ordinary.child.kill();
    await ordinary.exited;
  });

  // An X server of its own with a small screen and no window manager.
  async function startSmallScreen() {
    const server = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1024x600x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'pipe', 'ignore'] });
    const { value } = await createInterface({ input: server.stdout })[Symbol.asyncIterator]().next();
    return { display: `:${value}`, stop: () => server.kill() };
  }

  test('the window starts inside the work area with its title block and glyphs in reach, at scale 2 on 1280 × 1024 and on 1024 × 600', async () => {
    // The close glyph hides the window to the tray, which a screen without a window manager shows.
    if (!watcher) {
      watcher = startWatcher();
      await watcher.next(/^ready$/);
    }
    const small = await startSmallScreen();
    const ownDisplay = process.env.DISPLAY;
    try {
      for (const { what, display, scale, screen, corner } of [
        { what: '1280 × 1024 at scale 2', display: ownDisplay, scale: 2, screen: [1280, 1024], corner: [1280 - 2000, 0] },
        { what: '1024 × 600', display: small.display, scale: 1, screen: [1024, 600], corner: [12, 0] },
      ]) {
        // The desktop helpers look at the display the environment names.
        process.env.DISPLAY = display;
        const client = start([], { DISPLAY: display, GDK_SCALE: String(scale) });
        try {
          const window = await waitFor(`the window on ${what}`, () =>
            tryRun('xdotool', ['search', '--all', '--pid', String(client.child.pid), '--name', `^${TITLE}$`]).split('\n')
              .find((id) => id && windowInfo(id).width === 1000 * scale && windowInfo(id).viewable), 20000);
          const info = windowInfo(window);
          assert.deepEqual([info.width, info.height], [1000 * scale, 690 * scale], `${what}: the fixed size`);
          assert.deepEqual([info.x, info.y], corner, `${what}: the window's corner`);
          const [x, y] = [info.x + CLOSE_GLYPH[0] * scale, info.y + CLOSE_GLYPH[1] * scale];
          assert.ok(x < screen[0] && y < screen[1], `${what}: the close glyph at ${x}, ${y} is on the screen`);
          await sleep(1500);
          await clickUntil(`${what}: the close glyph to hide the window`, [x, y], () => !windowInfo(window).viewable);
        } finally {
          client.child.kill();
          await client.exited;
        }
      }
    } finally {
      process.env.DISPLAY = ownDisplay;
      small.stop();
    }
  });
});

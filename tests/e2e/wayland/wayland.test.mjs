// The client on Wayland: GTK's Wayland back end under weston's headless compositor (no X
// display at all), driven through WebKitWebDriver, with the stand-in tray and notification
// service on a private session bus. The headless compositor has no seat: no pointer and no
// keyboard reach the window, so dragging cannot be seen here (the X suites drag it); what a test
// sees is the window's size, the picture the compositor shows, the tray item and notifications.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';
import { run, sleep, waitFor } from '../lib/desktop.mjs';
import { binDir, startClient } from '../../page/lib/client.mjs';

const TITLE = '驰港拖车助手';

function tryRead(file) {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return '';
  }
}

// A program's output lines, kept; `ask` writes a command and waits for its answer.
function standIn(file, env) {
  const child = spawn(join(binDir, file), [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const seen = [];
  createInterface({ input: child.stdout }).on('line', (line) => seen.push(line));
  const next = (pattern, from = 0) => waitFor(String(pattern), () => seen.slice(from).find((line) => pattern.test(line)), 20000);
  return {
    seen,
    next,
    async ask(command, answer) {
      const from = seen.length;
      child.stdin.write(`${command}\n`);
      const line = await next(new RegExp(`^(${answer}|failed)`), from);
      assert.doesNotMatch(line, /^failed/, `${command}: ${line}`);
      return line;
    },
    stop: () => child.stdin.end(),
  };
}

describe('the client on Wayland', () => {
  // Processes of the program, by their name (the test runs in a PID namespace of its own); an
  // ended one that nobody has reaped yet (an earlier suite's) has no environment to look at.
  const programs = () => readdirSync('/proc').filter((pid) => /^\d+$/.test(pid) && tryRead(`/proc/${pid}/comm`) === 'drayko.exe\n'
    && !/^\d+ \(.*\) Z/.test(tryRead(`/proc/${pid}/stat`)));
  let root;
  let env;
  let weston;
  let bus;
  let watcher;
  let notifications;
  let client;
  // The screenshot stays beside the suite's other output (CTest runs it in its build folder).
  const shots = process.env.DRAYKO_SCREENSHOT_DIR ?? process.cwd();

  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'drayko-wayland-'));
    const runtime = join(root, 'runtime');
    mkdirSync(runtime, { mode: 0o700 });
    mkdirSync(join(root, 'home'));
    env = { ...process.env, HOME: join(root, 'home'), XDG_DATA_HOME: join(root, 'share'), XDG_CONFIG_HOME: '', XDG_CACHE_HOME: '', XDG_RUNTIME_DIR: runtime, WAYLAND_DISPLAY: 'wayland-drayko', GDK_BACKEND: 'wayland', NO_AT_BRIDGE: '1' };
    delete env.DISPLAY;
    // Pixman draws into memory, so the compositor can hand out screenshots (--debug allows them).
    weston = spawn('weston', ['--backend=headless-backend.so', '--use-pixman', '--width=1280', '--height=1024',
      `--socket=${env.WAYLAND_DISPLAY}`, '--idle-time=0', '--debug', `--log=${join(root, 'weston.log')}`], { env, stdio: 'ignore' });
    await waitFor('the compositor', () => readdirSync(runtime).includes(env.WAYLAND_DISPLAY));
    bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    const address = createInterface({ input: bus.stdout });
    env.DBUS_SESSION_BUS_ADDRESS = (await address[Symbol.asyncIterator]().next()).value;
    address.close();
    bus.stdout.destroy();
    watcher = standIn('watcher_standin', env);
    notifications = standIn('notification_standin', env);
    await watcher.next(/^ready$/);
    await notifications.next(/^ready$/);
    client = await startClient({ env: { ...env, DISPLAY: '' } });
  });

  after(async () => {
    await client?.stop();
    client?.removeHome();
    watcher?.stop();
    notifications?.stop();
    bus?.kill();
    weston?.kill();
    await sleep(200);
    rmSync(root, { recursive: true, force: true });
  });

  test('shows its window at 1000 x 690 through the Wayland back end', async () => {
    const { driver } = client;
    const rect = await driver.manage().window().getRect();
    assert.deepEqual([rect.width, rect.height], [1000, 690]);
    assert.deepEqual(await driver.executeScript('return [window.innerWidth, window.innerHeight]'), [1000, 690]);
    // The program has no X display to fall back on: the compositor is its display.
    const ours = programs().map((pid) => tryRead(`/proc/${pid}/environ`).split('\0'))
      .filter((variables) => variables.includes(`HOME=${env.HOME}`));
    assert.equal(ours.length, 1, 'the driven client');
    const [programEnv] = ours;
    assert.ok(programEnv.includes(`WAYLAND_DISPLAY=${env.WAYLAND_DISPLAY}`));
    assert.ok(!programEnv.some((line) => /^DISPLAY=./.test(line)));

    // The compositor's own picture of the screen, kept for a person to look at.
    const folder = mkdtempSync(join(root, 'shot-'));
    await sleep(1000);
    run('sh', ['-c', `cd '${folder}' && XDG_RUNTIME_DIR='${env.XDG_RUNTIME_DIR}' WAYLAND_DISPLAY='${env.WAYLAND_DISPLAY}' weston-screenshooter`]);
    const [shot] = readdirSync(folder).filter((name) => name.endsWith('.png'));
    assert.ok(shot, 'a screenshot');
    const target = join(shots, 'drayko-wayland.png');
    writeFileSync(target, readFileSync(join(folder, shot)));
    assert.equal(run('identify', ['-format', '%wx%h', target]), '1280x1024');
  });

  test('the close glyph puts it into the tray, whose Activate brings it back', async () => {
    const { driver } = client;
    const visibility = () => driver.executeScript('return document.visibilityState');
    assert.equal(await visibility(), 'visible');
    await driver.executeScript("document.getElementById('ButtonMin').click()");
    const registered = await watcher.next(/^registered /);
    const item = registered.split(' ')[1];
    await waitFor('the window to be hidden', async () => (await visibility()) === 'hidden');
    assert.match(await watcher.ask(`describe ${item}`, 'item'), new RegExp(`^item drayko\\|${TITLE}\\|Active\\|\\|128x128\\|${TITLE}\\|false\\|显示,退出$`));
    await watcher.ask(`activate ${item}`, 'activated');
    await waitFor('the window to be back', async () => (await visibility()) === 'visible');
  });

  test('page notifications reach the desktop under the program\'s name and icon', async () => {
    const { driver } = client;
    await driver.executeScript("new Notification('订单 CSQU3054383 已接收', { body: '请查看' })");
    const shown = await notifications.next(/^notify /);
    const [, id, summary, body] = /^notify (\d+)\t(.*)\t(.*)$/.exec(shown);
    assert.deepEqual([summary, body], ['订单 CSQU3054383 已接收', '请查看']);
    assert.ok(notifications.seen.includes(`from ${id}\t${TITLE}\tdrayko\tdrayko`));
  });

  test('one client per session and the automation object on Wayland', async () => {
    const driven = programs();
    const start = (args) => {
      const child = spawn(join(binDir, 'drayko.exe'), args, { env, stdio: 'ignore' });
      return { child, exited: new Promise((resolve) => child.once('exit', resolve)) };
    };
    const first = start([]);
    await waitFor('the first client on the bus', () => {
      try {
        return execFileSync('gdbus', ['introspect', '--session', '--dest', 'drayko.Client', '--object-path', '/drayko/Client'],
          { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).includes('drayko.Client');
      } catch {
        return false;
      }
    }, 20000);
    try {
      assert.equal(await start([]).exited, 0, 'a second ordinary start hands over and ends');
      assert.equal(programs().length, driven.length + 1);

      // The ordinary start registered the object; the bus starts a client of its own for it.
      const reply = execFileSync('gdbus', ['call', '--session', '--dest', 'drayko.Application', '--object-path', '/drayko/Application',
        '--method', 'drayko.Application.CreateInstance'], { env, encoding: 'utf8' });
      assert.match(reply, /objectpath '\/drayko\/Idrayko'/);
      await waitFor('the automation client', () => programs().length === driven.length + 2);
      const [embedded] = programs().filter((pid) => tryRead(`/proc/${pid}/cmdline`).includes('-Embedding'));
      assert.ok(tryRead(`/proc/${embedded}/environ`).split('\0').includes(`WAYLAND_DISPLAY=${env.WAYLAND_DISPLAY}`));
      process.kill(Number(embedded));
    } finally {
      first.child.kill();
      await first.exited;
    }
  });
});

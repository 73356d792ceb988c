// The desktop around a program under test: a window manager and a tray host on the test's X
// display, and small wrappers over xdotool and xwininfo.
import { execFileSync, spawn } from 'node:child_process';

export function run(command, args) {
  return execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
}

export function tryRun(command, args) {
  try {
    return run(command, args);
  } catch {
    return '';
  }
}

export async function waitFor(what, check, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function startBackground(command, args) {
  const child = spawn(command, args, { stdio: 'ignore' });
  return child;
}

// Starts openbox and, unless `xembedTray` is false, trayer (tray host at the bottom right);
// returns a function that stops them.
export async function startDesktop({ xembedTray = true } = {}) {
  if (!process.env.DISPLAY) throw new Error('these tests need an X display (run them under xvfb-run)');
  const wm = startBackground('openbox', ['--sm-disable']);
  await waitFor('the window manager', () => tryRun('wmctrl', ['-m']).includes('Openbox'));
  if (!xembedTray) {
    return async () => {
      wm.kill();
      await sleep(200);
    };
  }
  const tray = startBackground('trayer', ['--edge', 'bottom', '--align', 'right', '--widthtype', 'pixel',
    '--width', '120', '--heighttype', 'pixel', '--height', '24', '--transparent', 'false']);
  await waitFor('the tray host', () => tryRun('xdotool', ['search', '--class', 'trayer']));
  return async () => {
    for (const child of [tray, wm]) child.kill();
    await sleep(200);
  };
}

export function windowsNamed(name) {
  return tryRun('xdotool', ['search', '--name', `^${name}$`]).split('\n').filter(Boolean);
}

export function windowInfo(id) {
  const text = tryRun('xwininfo', ['-id', id]);
  const number = (label) => Number((new RegExp(`${label}:\\s+(-?\\d+)`).exec(text) ?? [])[1]);
  return {
    exists: text !== '',
    viewable: /Map State: IsViewable/.test(text),
    x: number('Absolute upper-left X'),
    y: number('Absolute upper-left Y'),
    width: number('Width'),
    height: number('Height'),
  };
}

export function netWmState(id) {
  return tryRun('xprop', ['-id', id, '_NET_WM_STATE']);
}

export function click(x, y, button = 1) {
  run('xdotool', ['mousemove', String(x), String(y), 'click', String(button)]);
}

// Clicks until `done` holds: the first click may reach a page that is still loading.
export async function clickUntil(what, [x, y], done, attempts = 5) {
  for (let attempt = 1; ; attempt += 1) {
    click(x, y);
    try {
      return await waitFor(what, done, 2000);
    } catch (error) {
      if (attempt === attempts) throw error;
    }
  }
}

export function screenshot(file) {
  tryRun('import', ['-window', 'root', file]);
}

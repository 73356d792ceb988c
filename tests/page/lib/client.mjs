// Starts the real client under WebKitWebDriver and hands tests a selenium-webdriver session on
// it. Every client gets a fresh home folder (settings file, registry, cookies) unless a test
// passes one in to see what survives a restart.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Builder } from 'selenium-webdriver';
import { fileURLToPath } from 'node:url';

export const binDir = process.env.DRAYKO_BIN_DIR ?? fileURLToPath(new URL('../../../build/bin', import.meta.url));

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export function makeHome() {
  return mkdtempSync(join(tmpdir(), 'drayko-home-'));
}

async function waitForDriver(port, child) {
  for (let attempt = 0; attempt < 100; attempt += 1) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${child.exitCode}`);
    try {
      const reply = await fetch(`http://127.0.0.1:${port}/status`);
      if (reply.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

// Starts a client. Options: home (folder to use as $HOME), env (extra environment).
export async function startClient({ home = makeHome(), env = {} } = {}) {
  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: '', XDG_DATA_HOME: '', XDG_CACHE_HOME: '', ...env },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  await waitForDriver(port, driverProcess);
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: 'drayko',
      'webkitgtk:browserOptions': { binary: join(binDir, 'drayko.exe'), args: ['--automation'] },
    })
    .build();
  await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', 10000);

  return {
    driver,
    home,
    // Ends the session (which closes the client) and the driver; keeps the home folder.
    async stop() {
      try {
        await driver.quit();
      } finally {
        driverProcess.kill();
        await new Promise((r) => (driverProcess.exitCode !== null ? r() : driverProcess.once('exit', r)));
      }
    },
    // The engine's storage processes may still be writing their last files as the client
    // ends, so a removal that meets a folder filling again tries once more.
    removeHome() {
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}

// The stand-in platform server for page tests: a fresh data folder per suite, on the address
// the page was built for (window.host, 127.0.0.1:8848 by default).
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { binDir } from './client.mjs';

export const serverAddress = process.env.DRAYKO_TEST_HOST ?? 'http://127.0.0.1:8848';

// Starts the server on `data` and waits until it answers; resolves to the child process and its end.
async function launch(program, listen, data) {
  const child = spawn(program, ['--listen', listen, '--data', data], { stdio: ['ignore', 'ignore', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  for (let attempt = 0; ; attempt += 1) {
    if (child.exitCode !== null) throw new Error(`platform-server ended with ${child.exitCode} (is ${listen} in use?)`);
    try {
      if ((await fetch(`${serverAddress}/api/get.user.session?callback=ready`)).ok) break;
    } catch {
      // not listening yet
    }
    if (attempt > 100) throw new Error('platform-server did not start');
    await new Promise((r) => setTimeout(r, 100));
  }
  return { child, exited };
}

export async function startServer() {
  const data = mkdtempSync(join(tmpdir(), 'drayko-server-'));
  const program = join(binDir, 'platform-server');
  const listen = new URL(serverAddress).host;
  let running = await launch(program, listen, data);
  const halt = async () => {
    if (!running) return;
    running.child.kill();
    await running.exited;
    running = null;
  };
  return {
    data,
    // Runs an operator command against this server's data folder, e.g.
    // command('company', 'list').
    command(...args) {
      return execFileSync(program, [...args, '--data', data], { encoding: 'utf8' });
    },
    // Adds a user as the operator does, the password on standard input, e.g.
    // addUser('pw', '--mobile', '13800138000', '--name', '张三', '--company', '公司').
    addUser(password, ...args) {
      return execFileSync(program, ['user', 'add', ...args, '--data', data],
        { encoding: 'utf8', input: `${password}\n` });
    },
    // Plants an account whose password the operator's rule refuses (a space, Chinese
    // characters), as one kept from before the rule would be; the password signs in all the same.
    plantUser(password, { mobile, name, company }) {
      return execFileSync(join(binDir, 'account_planter'), [data, mobile, name, company],
        { encoding: 'utf8', input: `${password}\n` });
    },
    // Stops the server and starts it again on the same data, as an outage of the platform would.
    halt,
    async resume() {
      if (!running) running = await launch(program, listen, data);
    },
    async stop() {
      await halt();
      rmSync(data, { recursive: true, force: true });
    },
  };
}

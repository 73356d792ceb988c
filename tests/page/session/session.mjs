// Helpers of the session tests: the stand-in server with one shipper account, a client on it,
// and the page's scripts loaded into node for the checks that need no page.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';
import { startClient } from '../lib/client.mjs';
import { startServer } from '../lib/server.mjs';
import { fileURLToPath } from 'node:url';
export { until, takeRequests, installPageClock, removePageClock } from '../lib/page.mjs';

export const pageDir = fileURLToPath(new URL('../../../client/page', import.meta.url));
export const mobile = '13800138000';
// A space and marks the sign-in must carry intact; the operator's rule refuses the space, so the
// account is planted.
export const password = 'Abc 123!';

// The validator, password-rules and encryption scripts in a context of their own, as the page
// loads them (in this order, before the main script).
export function loadScripts() {
  const context = vm.createContext({});
  for (const file of ['js/utilities.js', 'js/encryption.js', 'js/password-rules.js']) {
    vm.runInContext(readFileSync(join(pageDir, file), 'utf8'), context, { filename: file });
  }
  return context;
}

// A server with one uncertified shipper whose name is longer than five characters.
export async function startAccountServer() {
  const server = await startServer();
  try {
    server.plantUser(password, { mobile, name: '张三丰大侠客', company: '深圳测试物流有限公司' });
  } catch (error) {
    await server.stop();
    throw error;
  }
  return server;
}

// Ends every session the server holds, as their expiry would.
export function expireSessions(server) {
  execFileSync('sqlite3', [join(server.data, 'platform.db'), 'DELETE FROM sessions;']);
}

// A client whose start-up has run (the home entry is selected).
export async function startPage(options) {
  const client = await startClient(options);
  await client.driver.wait(
    async () => client.driver.executeScript("return document.querySelectorAll('.menu .menu_selected').length === 1"),
    10000,
  );
  return client;
}

export function settings(home) {
  const file = join(home, '.draykodataconfig');
  return existsSync(file) ? readFileSync(file, 'utf8') : '';
}

export function shown(driver, selector) {
  return driver.executeScript(
    'const el = document.querySelector(arguments[0]); return !!el && getComputedStyle(el).display !== "none";',
    selector,
  );
}


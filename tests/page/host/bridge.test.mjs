// What the host gives the page: window.external.testfun with the settings file behind it, and
// a page that neither reloads on F5 nor shows the engine's own menus and dialogs.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { run, sleep, windowsNamed, windowInfo } from '../../e2e/lib/desktop.mjs';
import { startClient } from '../lib/client.mjs';

// Records what the host hands back through the page functions it calls.
const RECORD = `
  window.__calls = [];
  for (const name of ['getLoginId', 'getZjhautologin', 'setCurrentTopLi']) {
    window[name] = (text) => window.__calls.push([name, text, arguments.length]);
  }`;

function settingsFile(home) {
  const file = join(home, '.draykodataconfig');
  return existsSync(file) ? readFileSync(file, 'utf8') : null;
}

describe('script bridge', () => {
  let client;
  before(async () => { client = await startClient(); });
  after(async () => {
    await client.stop();
    client.removeHome();
  });

  test('get-commands call the page back at once; nothing is created by reading', async () => {
    const calls = await client.driver.executeScript(`${RECORD}
      window.external.testfun('', 'getLoginId');
      window.external.testfun('', 'getZjhautologin');
      window.external.testfun('li_queryprice_htm', 'setCurrentTopLi');
      return window.__calls;`);
    assert.deepEqual(calls.map(([name, text]) => [name, text]), [
      ['getLoginId', ''], ['getZjhautologin', ''], ['setCurrentTopLi', 'li_queryprice_htm']]);
    assert.equal(settingsFile(client.home), null);
  });

  test('values survive in the settings file with quotes, backslashes and the 259-unit cut', async () => {
    const calls = await client.driver.executeScript(`${RECORD}
      window.external.testfun("ab'c\\\\d=", 'setLoginId');
      window.external.testfun('${'9'.repeat(300)}', 'setZjhautologin');
      window.external.testfun(12, 'setloginid');
      window.external.testfun('', 'getLoginId');
      window.external.testfun(undefined, 'getZjhautologin');
      return window.__calls;`);
    assert.deepEqual(calls.map(([name, text]) => [name, text]), [
      ['getLoginId', "ab'c\\d="], ['getZjhautologin', '9'.repeat(259)]]);
    assert.match(settingsFile(client.home), /\[UseInfo\]\r\nName=ab'c\\d=\r\nautologin=9{300}\r\n/);
  });

  test('an empty name stays as an empty key; a number arrives as its text', async () => {
    await client.driver.executeScript(`
      window.external.testfun('', 'setLoginId');
      window.external.testfun(1, 'setZjhautologin');`);
    assert.match(settingsFile(client.home), /Name=\r\nautologin=1\r\n/);
  });
});

describe('restart', () => {
  test('what the page stored is handed back after the client restarts', async () => {
    const first = await startClient();
    await first.driver.executeScript(`
      window.external.testfun('MTM4MDAxMzgwMDA=', 'setLoginId');
      window.external.testfun('1', 'setZjhautologin');`);
    await first.stop();

    const second = await startClient({ home: first.home });
    try {
      const calls = await second.driver.executeScript(`${RECORD}
        window.external.testfun('', 'getLoginId');
        window.external.testfun('', 'getZjhautologin');
        return window.__calls.map(([name, text]) => name + '=' + text);`);
      assert.deepEqual(calls, ['getLoginId=MTM4MDAxMzgwMDA=', 'getZjhautologin=1']);
    } finally {
      await second.stop();
      second.removeHome();
    }
  });
});

describe('engine behaviour', () => {
  test('F5 and Ctrl never reach the page, other keys do; script dialogs do not block it', async () => {
    const client = await startClient();
    try {
      await client.driver.executeScript(`window.__marker = 42; alert("x"); confirm("y");
        window.__keys = [];
        document.addEventListener('keydown', (e) => window.__keys.push(e.key), true);`);
      const [window] = windowsNamed('驰港拖车助手').filter((id) => windowInfo(id).width === 1000);
      run('xdotool', ['windowfocus', '--sync', window]);
      run('xdotool', ['key', 'F5', 'ctrl+r', 'x']);
      await sleep(1000);
      assert.equal(await client.driver.executeScript('return window.__marker'), 42);
      const keys = await client.driver.executeScript('return window.__keys');
      assert.ok(keys.includes('x'), `keys seen: ${keys}`);
      assert.ok(!keys.includes('F5') && !keys.includes('Control'), `keys seen: ${keys}`);
    } finally {
      await client.stop();
      client.removeHome();
    }
  });
});

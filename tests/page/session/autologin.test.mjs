// Automatic sign-in across client restarts: the remembered login id and a device credential set
// by the server at the password sign-in bring the user back in after the server session expired;
// after signing out they do not.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { expireSessions, mobile, password, settings, shown, startAccountServer, startPage, takeRequests, until } from './session.mjs';

let server;
let home;
before(async () => {
  server = await startAccountServer();
});
after(async () => {
  await server?.stop();
});

const accountOpen = "getComputedStyle(document.getElementById('reriz_content_ul')).display !== 'none'";
const formOpen = "return getComputedStyle(document.getElementById('reriz_login_ul')).display !== 'none'";

// Counts every time the page shows the sign-in form.
function countSignInForms(driver) {
  return driver.executeScript(`
    window.__forms = 0;
    const show = window.toLogin;
    window.toLogin = function () { window.__forms += 1; return show.apply(this, arguments); };`);
}

test('first run: sign in with automatic sign-in chosen', async () => {
  const client = await startPage();
  home = client.home;
  try {
    await client.driver.executeScript(`
      document.getElementById('a_reriz_htm').click();`);
    await until(client.driver, formOpen, 'sign-in form');
    await client.driver.executeScript(`
      document.getElementById('reriz_mobile').value = arguments[0];
      document.getElementById('reriz_pwd').value = arguments[1];
      document.getElementById('reriz_zjhautologin').checked = true;
      document.getElementById('reriz_login_button').click();`, mobile, password);
    await until(client.driver, `return isonline_ === 1 && zjhusername_ !== null && ${accountOpen}`, 'signed in');
  } finally {
    await client.stop();
  }
  assert.match(settings(home), /autologin=1/);
});

test('restart with an expired server session: the account centre opens by token, no form', async () => {
  expireSessions(server);
  const client = await startPage({ home });
  try {
    const { driver } = client;
    assert.equal(await driver.executeScript('return zjhloginid_'), mobile, 'the host handed back the login id');
    await countSignInForms(driver);
    await takeRequests(driver);
    await driver.executeScript("document.getElementById('a_reriz_htm').click();");
    await until(driver, `return isonline_ === 1 && zjhcompanyname_ !== null && ${accountOpen}`, 'signed in by token');
    assert.equal(await driver.executeScript('return window.__forms'), 0);
    assert.equal(await shown(driver, '#reriz_login_ul'), false);
    const paths = (await takeRequests(driver)).map((url) => new URL(url)).map((url) => url.pathname + url.search);
    assert.ok(paths.some((p) => p.startsWith(`/api/get.wx.sso.token?j_username=${mobile}&callback=`)), paths.join('\n'));
    assert.ok(paths.some((p) => /^\/j_login_security_check\?ajaxlogin=2&j_mode=wxss&j_username=13800138000&j_password=[0-9a-f]{64}&callback=/.test(p)),
      paths.join('\n'));
    assert.match(settings(home), /autologin=1/, 'a token sign-in stores nothing new');

    // A token sign-in whose following session check still finds no session is tried once, then
    // the sign-in form shows; it does not start the next token sign-in.
    expireSessions(server);
    await driver.executeScript(`
      window.__forms = 0;
      window.__setUserSession = setUserSession;
      window.setUserSession = (reply, context) => window.__setUserSession(reply && { returnCode: 0 }, context);
      getIsOnline('reriz');`);
    try {
      await until(driver, formOpen, 'sign-in form after one token sign-in');
    } finally {
      await driver.executeScript('window.setUserSession = window.__setUserSession;');
    }
    const tried = (await takeRequests(driver)).map((url) => new URL(url).pathname);
    assert.deepEqual([tried.filter((p) => p === '/api/get.wx.sso.token').length,
      tried.filter((p) => p === '/j_login_security_check').length], [1, 1], tried.join('\n'));
    assert.equal(await driver.executeScript('return window.__forms'), 1);

    await driver.executeScript('exit();');
    await until(driver, formOpen, 'signed out');
  } finally {
    await client.stop();
  }
});

test('after signing out, a restart asks for the password again', async () => {
  const client = await startPage({ home });
  try {
    const { driver } = client;
    assert.equal(await driver.executeScript('return [zjhloginid_, zjhautologin_].join()'), `${mobile},1`);
    await driver.executeScript("document.getElementById('a_reriz_htm').click();");
    await until(driver, formOpen, 'sign-in form');
    await driver.sleep(500);
    assert.equal(await driver.executeScript('return isonline_'), 0);
    assert.equal(await shown(driver, '#reriz_content_ul'), false);
  } finally {
    await client.stop();
    client.removeHome();
  }
});

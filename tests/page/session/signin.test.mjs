// Signing in through the real client against the stand-in server: the account centre's form and
// the rate query's box, the checks before sending, refusals, what the host stores, sign-out and
// the certification notice.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { mobile, password, settings, shown, startAccountServer, startPage, takeRequests, until } from './session.mjs';

const chineseMobile = '13900139000';
// 50 characters: 450 bytes once percent-encoded, four blocks under a 1024-bit key.
const chinesePassword = '集装箱拖车报关'.repeat(8).slice(0, 50);

function slot(driver, form) {
  return driver.executeScript(`return document.querySelector('${form} .qp_msg_div_2').innerHTML`);
}

async function fill(driver, context, mobileText, passwordText, remember) {
  await driver.executeScript(`
    const [context, mobileText, passwordText, remember] = arguments;
    document.getElementById(context + '_mobile').value = mobileText;
    document.getElementById(context + '_pwd').value = passwordText;
    document.getElementById(context + '_zjhautologin').checked = remember;`, context, mobileText, passwordText, remember);
}

async function openAccountCentre(driver) {
  await driver.executeScript("document.getElementById('a_reriz_htm').click();");
}

function storedValues(home) {
  const text = settings(home);
  const name = /Name=([^\r\n]*)/.exec(text);
  const auto = /autologin=([^\r\n]*)/.exec(text);
  return [name && name[1], auto && auto[1]];
}

describe('sign-in in the account centre', () => {
  let server;
  let client;
  let driver;
  before(async () => {
    server = await startAccountServer();
    client = await startPage();
    driver = client.driver;
  });
  after(async () => {
    await client?.stop();
    client?.removeHome();
    await server?.stop();
  });

  test('without a remembered login the account centre shows the sign-in form', async () => {
    await openAccountCentre(driver);
    await until(driver, "return getComputedStyle(document.getElementById('reriz_login_ul')).display !== 'none'",
      'sign-in form');
    assert.equal(await shown(driver, '#reriz_content_ul'), false);
    assert.equal(await driver.executeScript("return document.getElementById('reriz_zjhautologin').checked"), false);
  });

  test('checks in order, nothing sent', async () => {
    const cases = [
      ['', 'secret', '手机号不为空'],
      ['   ', 'secret', '手机号不为空'],
      ['12800138000', 'secret', '手机号格式不正确'],
      ['1380013800', 'secret', '手机号格式不正确'],
      [mobile, '', '密码不为空'],
      [mobile, '   ', '密码不为空'],
    ];
    await takeRequests(driver);
    for (const [mobileText, passwordText, message] of cases) {
      await fill(driver, 'reriz', mobileText, passwordText, false);
      await driver.executeScript("document.getElementById('reriz_login_button').click();");
      assert.equal(await slot(driver, '#reriz_login_ul'), message, `${mobileText}/${passwordText}`);
    }
    await driver.sleep(300);
    const sent = (await takeRequests(driver)).filter((url) => /getpubkeys|j_login/.test(url));
    assert.deepEqual(sent, []);
  });

  test('a refusal shows the server\'s message formatted and frees the form', async () => {
    await driver.sleep(1600); // the slots of the checks above clear themselves by then
    await fill(driver, 'reriz', mobile, 'wrong password', true);
    await driver.executeScript("document.getElementById('reriz_login_button').click();");
    await until(driver, "return !!document.querySelector('#reriz_login_ul .qp_msg_div_2 b')", 'refusal');
    assert.equal(await slot(driver, '#reriz_login_ul'), '手机号或密码错误，还可尝试<b>4</b>次');
    const state = await driver.executeScript(
      "return [isSubmit, isonline_, document.getElementById('reriz_mobile').value, document.getElementById('reriz_pwd').value]");
    assert.deepEqual(state, [false, 0, mobile, 'wrong password']);
    assert.deepEqual(storedValues(client.home), [null, null]);
  });

  test('Enter signs in; the host keeps the Base64 login id and "1"; the notice shows once', async () => {
    await fill(driver, 'reriz', mobile, password, true);
    await takeRequests(driver);
    await driver.findElement({ id: 'reriz_pwd' }).sendKeys(Key.ENTER);
    await until(driver, "return zjhusername_ === '张三丰大侠...'", 'session filled in');
    assert.equal(await shown(driver, '#reriz_content_ul'), true);
    assert.equal(await shown(driver, '#reriz_login_ul'), false);
    assert.equal(await shown(driver, '#needauth_div'), true, 'uncertified company');
    assert.equal(await driver.executeScript("return $('.qp_msg_div').text()"), '登录成功');
    const [name, auto] = storedValues(client.home);
    assert.match(name, /^[A-Za-z0-9+/]{15}=$/);
    assert.equal(Buffer.from(name, 'base64').toString(), mobile);
    assert.equal(auto, '1');

    const check = (await takeRequests(driver)).find((url) => url.includes('/j_login_security_check?'));
    assert.match(check, /\?ajaxlogin=1&j_mode=static&j_username=13800138000&j_password=[0-9a-f]+&callback=/);

    await driver.executeScript("document.querySelector('#needauth_div .needauth_button').click();");
    assert.equal(await shown(driver, '#needauth_div'), false);
  });

  test('sign-out shows the form; signing in again unchecked clears the host and shows no notice', async () => {
    await driver.executeScript('exit();');
    await until(driver, "return getComputedStyle(document.getElementById('reriz_login_ul')).display !== 'none'",
      'sign-in form after sign-out');
    assert.equal(await driver.executeScript('return isonline_'), 0);
    assert.equal(await shown(driver, '#reriz_content_ul'), false);
    assert.equal(storedValues(client.home)[1], '1', 'sign-out keeps the remembered values');

    await fill(driver, 'reriz', mobile, password, false);
    await driver.executeScript("document.getElementById('reriz_login_button').click();");
    await until(driver, "return isonline_ === 1 && getComputedStyle(document.getElementById('reriz_content_ul')).display !== 'none'",
      'signed in again');
    await driver.sleep(300);
    assert.equal(await shown(driver, '#needauth_div'), false, 'once per run');
    assert.deepEqual(storedValues(client.home), ['', '']);
  });
  test('the form\'s links and the switches show one account form at a time and drop the shield', async () => {
    const forms = ['reriz_content_ul', 'reriz_login_ul', 'reriz_register_ul', 'reriz_forgetpwd_ul'];
    const visibleForms = () => driver.executeScript(
      "return arguments[0].filter((id) => getComputedStyle(document.getElementById(id)).display !== 'none')", forms);
    const steps = [
      ["$('.reriz_login_li a:contains(立即注册)').click()", ['reriz_register_ul']],
      ['toLogin()', ['reriz_login_ul']],
      ["$('.reriz_login_li a:contains(忘记密码)').click()", ['reriz_forgetpwd_ul']],
      ['toRegister()', ['reriz_register_ul']],
      ['toForgetPwd()', ['reriz_forgetpwd_ul']],
      ['toLogin()', ['reriz_login_ul']],
      ['toDrayko()', ['reriz_content_ul', 'reriz_login_ul']],
      ['closeRerizLogin()', ['reriz_content_ul']],
      ['toLogin()', ['reriz_login_ul']],
    ];
    for (const [step, expected] of steps) {
      await driver.executeScript(`$('#queryprice_sheld_div').show(); ${step};`);
      assert.deepEqual(await visibleForms(), expected, step);
      if (step !== 'toDrayko()' && step !== 'closeRerizLogin()') {
        assert.equal(await shown(driver, '#queryprice_sheld_div'), false, step);
      }
    }
    await driver.executeScript("$('#queryprice_sheld_div').hide();");
    assert.equal(await driver.executeScript('return isonline_'), 0);
  });

  test('a key reply that yields no encrypted text sends nothing and frees the guard', async () => {
    await driver.sleep(1600);
    await fill(driver, 'reriz', mobile, password, false);
    await takeRequests(driver);
    await driver.executeScript(`
      window.__encrypt = RSAUtil.encryptWithKeyReply;
      RSAUtil.encryptWithKeyReply = () => '';
      document.getElementById('reriz_login_button').click();`);
    try {
      await until(driver, "return performance.getEntriesByType('resource').some((e) => e.name.includes('getpubkeys'))",
        'key fetched');
      await until(driver, 'return isSubmit === false', 'guard freed');
      await driver.sleep(300);
      const sent = (await takeRequests(driver)).filter((url) => url.includes('j_login'));
      assert.deepEqual(sent, []);
      assert.equal(await driver.executeScript('return isonline_'), 0);
    } finally {
      await driver.executeScript('RSAUtil.encryptWithKeyReply = window.__encrypt;');
    }
  });
});

describe('sign-in from the rate query\'s box', () => {
  let server;
  let client;
  let driver;
  before(async () => {
    server = await startAccountServer();
    server.plantUser(chinesePassword, { mobile: chineseMobile, name: '王五', company: '广州测试物流' });
    client = await startPage();
    driver = client.driver;
  });
  after(async () => {
    await client?.stop();
    client?.removeHome();
    await server?.stop();
  });

  async function openBox() {
    await driver.executeScript(`
      document.getElementById('a_queryprice_htm').click();
      $('#queryprice_sheld_div').show();
      $('#queryprice_login').show();`);
  }

  test('the box signs in, closes with its shield and never shows the notice', async () => {
    await openBox();
    await fill(driver, 'queryprice', mobile, password, true);
    await driver.executeScript("document.getElementById('queryprice_login_button').click();");
    await until(driver, 'return isonline_ === 1 && zjhusername_ !== null', 'signed in');
    assert.equal(await shown(driver, '#queryprice_login'), false);
    assert.equal(await shown(driver, '#queryprice_sheld_div'), false);
    assert.equal(await shown(driver, '#reriz_content_ul'), false, 'the account panel stays closed');
    await driver.sleep(300);
    assert.equal(await shown(driver, '#needauth_div'), false);
    assert.equal(storedValues(client.home)[1], '1');
  });

  test('a fifty-character Chinese password reaches the server intact', async () => {
    await driver.executeScript('exit();');
    await until(driver, 'return isonline_ === 0', 'signed out');
    await openBox();
    await fill(driver, 'queryprice', chineseMobile, chinesePassword, false);
    await takeRequests(driver);
    await driver.findElement({ id: 'queryprice_pwd' }).sendKeys(Key.ENTER);
    await until(driver, "return isonline_ === 1 && zjhloginid_ === '13900139000' && zjhusername_ === '王五'", 'signed in');
    const check = (await takeRequests(driver)).find((url) => url.includes('/j_login_security_check?'));
    const blocks = decodeURIComponent(/j_password=([^&]*)/.exec(check)[1]);
    assert.equal(blocks.split(' ').length, 4);
    assert.deepEqual(storedValues(client.home), ['', '']);
  });
});

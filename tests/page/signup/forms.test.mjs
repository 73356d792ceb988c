// The registration and recovery forms before anything is sent: their checks in order, the code
// link's checks, the countdown both forms share, and the agreement window.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  click, fill, installPageClock, removePageClock, shown, slot, startSignup, stopSignup, takeRequests,
} from './signup.mjs';

const valid = {
  mobile: '13812345678', mobileVerifyNo: '123456', password: 'Abc123', repassword: 'Abc123', qq: '10001', agree: true,
};

// Each case changes the valid form and names the one message the button must show. The first
// eight are shared by the recovery form.
const cases = [
  [{ mobile: '' }, '手机号不为空'],
  [{ mobile: '   ', mobileVerifyNo: '' }, '手机号不为空'],
  [{ mobile: '12812345678' }, '手机号格式不正确'],
  [{ mobile: '1381234567' }, '手机号格式不正确'],
  [{ mobileVerifyNo: '' }, '验证码不为空'],
  [{ mobileVerifyNo: '  ' }, '验证码不为空'],
  [{ mobileVerifyNo: '12345' }, '验证码格式不正确'],
  [{ mobileVerifyNo: 'abcdef', password: '' }, '验证码格式不正确'],
  [{ password: '' }, '密码不为空'],
  [{ password: '   ', repassword: '' }, '密码不为空'],
  [{ repassword: '' }, '确认密码不为空'],
  [{ password: 'aaaaaa', repassword: 'aaaaab' }, '密码强度不够，请使用数字大小写字母组合(最少6位)'],
  [{ password: 'abc 123', repassword: 'abc 123' }, '密码强度不够，请使用数字大小写字母组合(最少6位)'],
  [{ password: 'Ab1!x', repassword: 'Ab1!x' }, '密码强度不够，请使用数字大小写字母组合(最少6位)'],
  [{ repassword: 'Abc124' }, '密码不相等'],
  [{ qq: '' }, 'QQ不为空'],
  [{ qq: ' ', agree: false }, 'QQ不为空'],
  [{ agree: false }, '请同意注册协议'],
  [{ password: '123456', repassword: '123456', agree: false }, '请同意注册协议'],
];
const recoveryCases = cases.filter(([, message]) => !['QQ不为空', '请同意注册协议'].includes(message));

describe('registration and recovery forms', () => {
  let session;
  let driver;
  before(async () => {
    session = await startSignup();
    driver = session.driver;
    await driver.executeScript('toRegister();');
  });
  after(async () => {
    await stopSignup(session ?? {});
  });

  test('the registration button runs its ten checks in order and sends nothing', async () => {
    assert.equal(await shown(driver, '#reriz_register_ul'), true);
    assert.equal(await driver.executeScript("return document.getElementById('register_vo_agree').checked"), true);
    await takeRequests(driver);
    for (const [change, message] of cases) {
      await fill(driver, 'register', { ...valid, ...change });
      await click(driver, '#reriz_register_ul #register_button');
      assert.equal(await slot(driver, '#reriz_register_ul'), message, JSON.stringify(change));
    }
    await driver.sleep(300);
    const sent = (await takeRequests(driver)).filter((url) => /getpubkeys|wxstep1/.test(url));
    assert.deepEqual(sent, []);
    assert.equal(await driver.executeScript('return isSubmit'), false);
  });

  test('the recovery button runs the first eight checks in the same order and sends nothing', async () => {
    await driver.executeScript('toForgetPwd();');
    await takeRequests(driver);
    for (const [change, message] of recoveryCases) {
      const values = { ...valid, ...change };
      delete values.qq;
      delete values.agree;
      await fill(driver, 'forgetpwd', values);
      await click(driver, '#forgetpwd_button');
      assert.equal(await slot(driver, '#reriz_forgetpwd_ul'), message, JSON.stringify(change));
    }
    await driver.sleep(300);
    const sent = (await takeRequests(driver)).filter((url) => /ajaxCheckMobile|checkPath|modifyForgetPwd/.test(url));
    assert.deepEqual(sent, []);
  });

  test('the code link checks the number before it asks for a code', async () => {
    await takeRequests(driver);
    for (const [mobile, message] of [['', '手机号不为空'], [' ', '手机号不为空'], ['12812345678', '手机号格式不正确']]) {
      await fill(driver, 'forgetpwd', { mobile });
      await click(driver, '#forgetpwd_valid_code_a');
      assert.equal(await slot(driver, '#reriz_forgetpwd_ul'), message, mobile);
    }
    await driver.sleep(300);
    assert.deepEqual((await takeRequests(driver)).filter((url) => /sendSms/.test(url)), []);
    assert.equal(await driver.executeScript("return document.getElementById('forgetpwd_valid_code_a').textContent"),
      '获取验证码');
  });

  test('one countdown of 60 seconds blocks both forms\' code links', async () => {
    const advanceClock = await installPageClock(driver);
    // In steps: the driver's own 30-second limit of each script is a timer of the page too.
    const advance = async (ms) => {
      for (let left = ms; left > 0; left -= 20000) await advanceClock(Math.min(left, 20000));
    };
    try {
      const linkText = (prefix) => driver.executeScript(
        `return document.getElementById('${prefix}_valid_code_a').textContent`);
      const grey = (prefix) => driver.executeScript(
        `return document.getElementById('${prefix}_valid_code_div').classList.contains('bg_3d')`);
      const sends = async () => (await takeRequests(driver)).filter((url) => /sendSms/.test(url));

      await driver.executeScript('toRegister();');
      await fill(driver, 'register', { mobile: '13812345678' });
      await fill(driver, 'forgetpwd', { mobile: '13912345678' });
      await takeRequests(driver);
      await click(driver, '#register_valid_code_a');
      await click(driver, '#register_valid_code_a');
      await driver.sleep(300);
      const first = await sends();
      assert.equal(first.length, 1);
      assert.match(first[0], /[?&]i=0&type=register&mobile=13812345678&callback=/);
      assert.equal(await linkText('register'), '获取验证码');

      await advance(1000);
      assert.equal(await linkText('register'), '60秒后重新获');
      assert.equal(await grey('register'), true);
      await driver.executeScript('toForgetPwd();');
      await click(driver, '#forgetpwd_valid_code_a');
      await advance(58000);
      assert.equal(await linkText('register'), '2秒后重新获');
      await advance(1000);
      assert.equal(await linkText('register'), '1秒后重新获');
      await click(driver, '#forgetpwd_valid_code_a');
      await driver.sleep(300);
      assert.deepEqual(await sends(), []);
      assert.equal(await linkText('forgetpwd'), '获取验证码');
      assert.equal(await grey('forgetpwd'), false);

      await advance(1000);
      assert.equal(await linkText('register'), '重发验证码');
      assert.equal(await grey('register'), false);
      await click(driver, '#forgetpwd_valid_code_a');
      await driver.sleep(300);
      const second = await sends();
      assert.equal(second.length, 1);
      assert.match(second[0], /type=forgetpwd&mobile=13912345678/);
      await advance(1000);
      assert.equal(await linkText('forgetpwd'), '60秒后重新获');
      assert.equal(await grey('forgetpwd'), true);
      await advance(60000);
      assert.equal(await linkText('forgetpwd'), '重发验证码');
    } finally {
      await removePageClock(driver);
    }
  });

  test('the agreement opens the server\'s page in its own named window', async () => {
    await driver.executeScript('toRegister(); window.__opened = []; window.__open = window.open;' +
      'window.open = function () { window.__opened.push(Array.from(arguments)); return null; };');
    try {
      await driver.executeScript("$('.signup_agree a').click();");
      const [opened] = await driver.executeScript('return window.__opened');
      assert.equal(opened[0], `${await driver.executeScript('return window.host')}/v2/views/register/registeragree.html`);
      assert.equal(opened[1], 'registeragree');
      assert.equal(opened[2],
        'height=600px,width=900px,top=100px,left=100px,toolbar=no,menubar=no,scrollbars=yes, resizable=no,location=no, status=no');
    } finally {
      await driver.executeScript('window.open = window.__open;');
    }
  });
});

// Registration, recovery and the password change against the stand-in server: codes read from
// its outbox as an operator would, the sign-in that follows, and the forms the rate query's links
// ask for.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  click, codeFromOutbox, fill, requestCode, shown, slot, startSignup, stopSignup, takeRequests, until,
} from './signup.mjs';

const inviter = '13900139000';
const newcomer = '13812345678';
const forgetful = '15012345678';

function messageShown(driver, text) {
  return until(driver, `return __slotMessages.indexOf(${JSON.stringify(text)}) >= 0`, `message ${text}`);
}

function clickAfterMessages(driver, selector) {
  return driver.executeScript('__slotMessages = [];').then(() => click(driver, selector));
}

function signedInAs(driver, mobile) {
  return until(driver, `return isonline_ == 1 && zjhloginid_ === '${mobile}' &&
    getComputedStyle(document.getElementById('reriz_content_ul')).display !== 'none'`, `signed in as ${mobile}`);
}

async function signOut(driver) {
  await driver.executeScript('exit();');
  await until(driver, "return isonline_ == 0 && getComputedStyle(document.getElementById('reriz_login_ul')).display !== 'none'",
    'signed out');
  await driver.sleep(1600); // the slots' messages clear themselves by then
}

describe('registration, recovery and password change', () => {
  let session;
  let driver;
  let server;
  before(async () => {
    session = await startSignup();
    ({ driver, server } = session);
    server.addUser('Inviter1', '--mobile', inviter, '--name', '李四', '--company', '广州测试物流');
    server.addUser('Forgot111', '--mobile', forgetful, '--name', '王五', '--company', '佛山陶瓷');
    // The slots' messages go away by their own timers (and a sign-in replaces the form), sooner
    // than a loaded machine may poll: each message is recorded as it is shown.
    await driver.executeScript(`window.__slotMessages = []; window.__onlineAtMessage = {};
      var original = disMsg2;
      window.disMsg2 = function (html, anchor, ms) {
        original(html, anchor, ms); __slotMessages.push(html); __onlineAtMessage[html] = isonline_; };`);
  });
  after(async () => {
    await stopSignup(session ?? {});
  });

  test('the rate query\'s links keep the form they ask for when the session check answers', async () => {
    // The box is the one a rate query shows to a user who is not signed in.
    for (const [link, form] of [['#register_button', '#reriz_register_ul'], ['.login_forget', '#reriz_forgetpwd_ul']]) {
      await driver.executeScript("document.getElementById('a_queryprice_htm').click();");
      await driver.executeScript("$('#queryprice_login, #queryprice_sheld_div').show();");
      await takeRequests(driver);
      await click(driver, `#queryprice_login ${link}`);
      await until(driver, `return performance.getEntriesByType('resource').some((e) => /get\\.user\\.session/.test(e.name))`,
        'session check');
      await driver.sleep(500);
      assert.equal(await shown(driver, form), true, link);
      assert.equal(await shown(driver, '#reriz_login_ul'), false, link);
      assert.equal(await driver.executeScript("return $('.menu_selected a').attr('id')"), 'a_reriz_htm');
    }
  });

  test('a code from the outbox registers the number and signs in', async () => {
    await driver.executeScript('toRegister();');
    await fill(driver, 'register', { mobile: newcomer });
    await click(driver, '#register_valid_code_a');
    await until(driver, "return /秒后重新获$/.test(document.getElementById('register_valid_code_a').textContent)",
      'countdown');
    let code;
    await driver.wait(async () => {
      try {
        code = codeFromOutbox(server, newcomer);
        return true;
      } catch {
        return false;
      }
    }, 10000, 'code in the outbox');
    await fill(driver, 'register', {
      mobileVerifyNo: code, password: 'Newcomer1', repassword: 'Newcomer1', qq: '10001', inviteCode: inviter,
    });
    await click(driver, '#reriz_register_ul #register_button');
    await signedInAs(driver, newcomer);
    assert.equal(await shown(driver, '#reriz_register_ul'), false);
    assert.equal(await driver.executeScript('return zjhregtype_'), '1001');
    assert.match(await driver.executeScript('return zjhroleids_'), /,11,/);
    const users = server.command('user', 'list');
    assert.match(users, new RegExp(`${newcomer}\\t`));
  });

  test('a registered number signs in with the entered password one second after 9002', async () => {
    await signOut(driver);
    await driver.executeScript('toRegister();');
    await requestCode('register', inviter);
    await fill(driver, 'register', {
      mobile: inviter, mobileVerifyNo: codeFromOutbox(server, inviter), password: 'Inviter1', repassword: 'Inviter1',
      qq: '10002', inviteCode: '',
    });
    await clickAfterMessages(driver, '#reriz_register_ul #register_button');
    await messageShown(driver, '手机号已注册,自动登录...');
    assert.equal(await driver.executeScript("return __onlineAtMessage['手机号已注册,自动登录...']"), 0);
    await signedInAs(driver, inviter);
  });

  test('a wrong code is refused with the page\'s text and frees the form', async () => {
    await signOut(driver);
    await driver.executeScript('toRegister();');
    await fill(driver, 'register', {
      mobile: '13712345678', mobileVerifyNo: '000000', password: 'Abc1234', repassword: 'Abc1234', qq: '1',
    });
    await clickAfterMessages(driver, '#reriz_register_ul #register_button');
    await messageShown(driver, '手机验证码错误');
    assert.equal(await driver.executeScript('return isSubmit'), false);
  });

  test('recovery: unknown number, then ticket, code check, new password and sign-in', async () => {
    await driver.sleep(1600);
    await driver.executeScript('toForgetPwd();');
    await fill(driver, 'forgetpwd', {
      mobile: '13712345678', mobileVerifyNo: '123456', password: 'Abc1234', repassword: 'Abc1234',
    });
    await clickAfterMessages(driver, '#forgetpwd_button');
    await messageShown(driver, '用户不存在');
    assert.equal(await driver.executeScript('return isSubmit'), false);

    await driver.sleep(1600);
    await requestCode('forgetpwd', forgetful);
    await fill(driver, 'forgetpwd', { mobile: forgetful, mobileVerifyNo: codeFromOutbox(server, forgetful),
      password: 'Recovered2', repassword: 'Recovered2' });
    await takeRequests(driver);
    await clickAfterMessages(driver, '#forgetpwd_button');
    await messageShown(driver, '修改成功,自动登录...');
    await signedInAs(driver, forgetful);
    const order = (await takeRequests(driver))
      .map((url) => /ajaxCheckMobile|checkPath|getpubkeys|modifyForgetPwd|j_login_security_check/.exec(url))
      .filter(Boolean).map((match) => match[0]);
    assert.deepEqual(order.slice(0, 5),
      ['ajaxCheckMobile', 'checkPath', 'getpubkeys', 'modifyForgetPwd', 'j_login_security_check']);
    assert.equal((await driver.executeScript("return document.getElementById('forgetpwd_vo_uuid').value")).length, 64);
  });

  test('the password change checks strength before equality, then changes the password', async () => {
    await driver.executeScript("toRerizPage('myzjhmodifypwdlist');");
    assert.equal(await driver.executeScript("return document.getElementById('myzjhmodifypwdlist_vo_loginid').value"),
      forgetful);
    const change = (old, fresh, repeated) => driver.executeScript(`
      document.getElementById('myzjhmodifypwdlist_vo_oldPassword').value = arguments[0];
      document.getElementById('myzjhmodifypwdlist_vo_newPassword').value = arguments[1];
      document.getElementById('myzjhmodifypwdlist_vo_rePassword').value = arguments[2];
      document.getElementById('myzjhmodifypwdlist_a').click();`, old, fresh, repeated);
    const message = () => slot(driver, '#myzjhmodifypwdlist');
    for (const [old, fresh, repeated, text] of [
      ['', 'Abc1234', 'Abc1234', '旧密码不为空'],
      ['Recovered2', ' ', 'Abc1234', '新密码不为空'],
      ['Recovered2', 'bbbbbb', 'bbbbbc', '密码强度不够，请使用数字大小写字母组合(最少6位)'],
      ['Recovered2', 'Abc1234', 'Abc1235', '密码不相等'],
    ]) {
      await change(old, fresh, repeated);
      assert.equal(await message(), text, `${old}/${fresh}/${repeated}`);
      assert.equal(await shown(driver, '.qp_confirm_div'), false);
    }

    await change('Wrong999', 'Changed3', 'Changed3');
    await driver.executeScript("$('.qp_confirm_div .qp_confirm_bottom_div:first').click();");
    await until(driver, "return $('.qp_msg_div').html() === '修改密码失败,请稍后重试'", 'refused');
    await change('Recovered2', 'Changed3', 'Changed3');
    const confirm = await driver.executeScript("return $('.qp_confirm_div .qp_confirm_bottom_div:first').attr('onclick')");
    assert.equal(confirm.includes('Changed3'), false);
    await driver.executeScript("$('.qp_confirm_div .qp_confirm_bottom_div:first').click();");
    await until(driver, "return $('.qp_msg_div').html() === '修改密码成功'", 'changed');
    assert.deepEqual(await driver.executeScript(`return ['oldPassword', 'newPassword', 'rePassword']
      .map((id) => document.getElementById('myzjhmodifypwdlist_vo_' + id).value)`), ['', '', '']);
    assert.equal(await driver.executeScript('return isonline_'), 1);

    await signOut(driver);
    await driver.executeScript(`
      document.getElementById('reriz_mobile').value = '${forgetful}';
      document.getElementById('reriz_pwd').value = 'Changed3';
      document.getElementById('reriz_login_button').click();`);
    await signedInAs(driver, forgetful);
  });
});

// Message box and message slots: placement, display times and overlapping messages. The page's
// clock is replaced by one the test moves, so every time is checked exactly.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { needPart } from '../lib/page.mjs';
import { installPageClock, removePageClock, startShell, stopShell } from './shell.mjs';

describe('page messages', () => {
  let client;
  let driver;
  let advance;
  const box = () => driver.executeScript(`
    const el = document.querySelector('.qp_msg_div');
    return { html: el.innerHTML, left: el.style.left, top: el.style.top };
  `);
  const slots = (selector) => driver.executeScript(
    `return Array.from(document.querySelectorAll('${selector}')).map((el) => el.innerHTML);`,
  );

  before(async () => {
    client = await startShell();
    driver = client.driver;
    // Two anchors at known places in the document.
    await driver.executeScript(`
      $('body').append('<span id="anchor_a" style="position:absolute;top:200px;left:10px">a</span>' +
                       '<span id="anchor_b" style="position:absolute;top:400px;left:10px">b</span>');
    `);
    // The workmates table's slot comes with the account centre.
    await needPart(driver, 'account');
  });
  beforeEach(async () => {
    advance = await installPageClock(driver);
  });
  after(async () => {
    if (driver) await removePageClock(driver);
    await stopShell(client);
  });

  it('disMsg shows the message at left 420 px beside its anchor and parks it after 3500 ms', async () => {
    await driver.executeScript("disMsg('请选择起运港区', document.getElementById('anchor_a'))");
    assert.deepEqual(await box(), { html: '请选择起运港区', left: '420px', top: '200px' });
    await advance(3499);
    assert.equal((await box()).html, '请选择起运港区');
    await advance(1);
    assert.deepEqual(await box(), { html: '', left: '-200px', top: '180px' });
  });

  it('a second disMsg within 3500 ms moves the box, and the first reset clears the second message', async () => {
    await driver.executeScript("disMsg('第一条', $('#anchor_a'))");
    await advance(1000);
    await driver.executeScript("disMsg('<b>第二条</b>', document.getElementById('anchor_b'))");
    assert.deepEqual(await box(), { html: '<b>第二条</b>', left: '420px', top: '400px' });
    await advance(2500);
    assert.deepEqual(await box(), { html: '', left: '-200px', top: '180px' });
    await driver.executeScript("disMsg('第三条', $('#anchor_a'), 5000)");
    await advance(1000);
    assert.equal((await box()).html, '', 'the second message reset at 4500 ms clears the third as well');
  });

  it('disMsg keeps its own display time and does nothing without message or anchor', async () => {
    await driver.executeScript("disMsg('保存成功', $('#anchor_b'), 1500)");
    await advance(1500);
    assert.equal((await box()).html, '');
    for (const call of ["disMsg('', $('#anchor_a'))", "disMsg('x')", "disMsg('x', $('#no_such_anchor'))", "disMsg(null, $('#anchor_a'))"]) {
      await driver.executeScript(call);
      assert.deepEqual(await box(), { html: '', left: '-200px', top: '180px' }, call);
    }
  });

  // The sign-in, registration and recovery forms hold a slot each; later forms add theirs.
  for (const { fn, selector, atLeast } of [
    { fn: 'disMsg2', selector: '.qp_msg_div_2', atLeast: 3 },
    { fn: 'disMsg3', selector: '.qp_msg_div_3', atLeast: 1 },
  ]) {
    it(`${fn} writes every ${selector} slot and empties them after 1500 ms or its own time`, async () => {
      const forms = (await slots(selector)).length;
      assert.ok(forms >= atLeast, `${forms} slots`);
      await driver.executeScript(`${fn}('手机验证码错误')`);
      assert.deepEqual(await slots(selector), Array(forms).fill('手机验证码错误'));
      await advance(1499);
      assert.deepEqual(await slots(selector), Array(forms).fill('手机验证码错误'));
      await advance(1);
      assert.deepEqual(await slots(selector), Array(forms).fill(''));
      await driver.executeScript(`${fn}('<i>注册失败</i>', null, 300)`);
      await advance(300);
      assert.deepEqual(await slots(selector), Array(forms).fill(''));
    });
  }

  it('disMsg2 is seen in the registration form while it is the panel shown', async () => {
    await driver.executeScript("$('.about_content_ul').hide(); $('#reriz_register_ul').show(); disMsg2('注册失败');");
    assert.equal(await driver.executeScript("return $('#reriz_register_ul .qp_msg_div_2:visible').html()"), '注册失败');
    await advance(1500);
    assert.equal(await driver.executeScript("return $('#reriz_register_ul .qp_msg_div_2').html()"), '');
  });
});

// The wallet pages in the real client: the recharge page's amounts and gift, the bank-transfer
// registration's checks, a transaction-type map from the server, and a recharge paid at the
// stand-in cashier that brings the page back to the wallet with the new balance.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startCentre, stopCentre, until } from '../reriz/reriz.mjs';

// The text of the recharge page's message slot once it shows something.
async function slotMessage(driver, pageKey) {
  await until(driver, `return $('#${pageKey} .qp_msg_div_2').text() !== ''`, `message on ${pageKey}`);
  return driver.executeScript(`return $('#${pageKey} .qp_msg_div_2').text()`);
}

function typeAmount(driver, text) {
  return driver.executeScript("$('#selfMoney').val(arguments[0]).trigger('input');", text);
}

function amountState(driver) {
  return driver.executeScript(`return { money: currentMoney, moneyId: currentMoneyId, gift: $('#presentMoney').text(),
    text: $('#selfMoney').val(), marked: $('.fw-span-amount.sub_checked').map(function () { return this.id; }).get() };`);
}

describe('wallet', () => {
  let centre;
  let driver;

  before(async () => {
    centre = await startCentre();
    driver = centre.driver;
    await driver.executeScript("toRerizPage('myzjhfillwalletlist'); selectTab('alipay');");
    await until(driver, "return $('#myzjhfillwalletlist').is(':visible') && $('#weixin_alipay_div').is(':visible')",
      'recharge page on the Alipay tab');
  });

  after(async () => stopCentre(centre));

  it('computes the gift from the rate for preset and typed amounts', async () => {
    assert.equal(await driver.executeScript("return $('#myzjhfillwalletlist_a').text()"), '支付宝充值');
    const cases = [
      { preset: 'm5000', money: 5000, gift: '0' },
      { preset: 'm10000', money: 10000, gift: '1000' },
      { typed: '12345.678', money: 12345.68, gift: '1234.57' },
      { typed: '9999.99', money: 9999.99, gift: '0' },
    ];
    for (const c of cases) {
      if (c.preset) await driver.executeScript('$(arguments[0]).click();', `#${c.preset}`);
      else await typeAmount(driver, c.typed);
      const state = await amountState(driver);
      assert.equal(state.money, c.money, JSON.stringify(c));
      assert.equal(state.gift, c.gift, JSON.stringify(c));
    }
  });

  it('keeps the typed text under a preset and drops the preset mark when typing', async () => {
    await typeAmount(driver, '3000');
    await driver.executeScript("$('#m20000').click();");
    assert.deepEqual(await amountState(driver), { money: 20000, moneyId: 'm20000', gift: '2000', text: '3000', marked: ['m20000'] });
    await typeAmount(driver, '4000');
    assert.deepEqual(await amountState(driver), { money: 4000, moneyId: null, gift: '0', text: '4000', marked: [] });
  });

  it('removes text that is not a number when the field is left, and then refuses to recharge', async () => {
    await typeAmount(driver, 'abc');
    await driver.executeScript("$('#selfMoney').trigger('blur');");
    assert.equal(await driver.executeScript("return $('#selfMoney').val()"), '');
    await driver.executeScript("recharge(document.getElementById('myzjhfillwalletlist_a'));");
    assert.equal(await slotMessage(driver, 'myzjhfillwalletlist'), '充值金额不能小于0.01元');
    await typeAmount(driver, '88.888');
    await driver.executeScript("$('#selfMoney').trigger('blur');");
    assert.equal(await driver.executeScript("return $('#selfMoney').val()"), '88.89');
  });

  it('checks the bank-transfer registration in order', async () => {
    await driver.executeScript("toRerizPage('myzjhwalletregistorglist');");
    const fill = (values) => driver.executeScript(`const values = arguments[0];
      ['fillMoney', 'bankAccount', 'openBank', 'accountName', 'contactTel'].forEach(function (name, i) {
        $('#myzjhwalletregistorglist_vo_' + name).val(values[i]); });`, values);
    const cases = [
      { values: ['', '1', '1', '1', '1'], message: '充值金额不为空' },
      { values: ['abc', '1', '1', '1', '1'], message: '充值金额必须是数字' },
      { values: ['100', ' ', '1', '1', '1'], message: '账号不为空' },
      { values: ['100', '1', '', '1', '1'], message: '开户行不为空' },
      { values: ['100', '1', '1', '', '1'], message: '户名不为空' },
      { values: ['100', '1', '1', '1', ''], message: '联系电话不为空' },
    ];
    for (const c of cases) {
      await until(driver, "return $('#myzjhwalletregistorglist .qp_msg_div_2').text() === ''", 'message slot free', 4000);
      await fill(c.values);
      await driver.executeScript("saveBankRecharge(document.getElementById('saveBankRecharge_a'));");
      assert.equal(await slotMessage(driver, 'myzjhwalletregistorglist'), c.message);
    }
    assert.equal(await driver.executeScript("return $('#myzjhwalletregistorglist_vo_zjhcompanyname_').val()"),
      '深圳账户测试有限公司');
  });

  it('turns a type map into a catalogue and the wallet page picker', async () => {
    const catalogue = await driver.executeScript(`
      const original = jsonp_;
      window.jsonp_ = function (path, success) { success({ returnCode: 1, result: { 7: '甲类', 9: '乙类' } }); };
      try { getBargaintypeList(); } finally { window.jsonp_ = original; }
      return bargainTypeList;`);
    assert.deepEqual(catalogue, [{ id: '7', name: '甲类' }, { id: '9', name: '乙类' }]);
    await driver.executeScript("$('#myzjhwalletlist').show(); setBargainTypeReriz(document.getElementById('myzjhwalletlist__bargainTypeId'), $.Event('click'));");
    await until(driver, "return $('#PoPy ._citys1 a').length > 0", 'type picker open');
    assert.deepEqual(await driver.executeScript("return $('#PoPy ._citys1 a').map(function () { return [$(this).attr('data-id'), $(this).text()]; }).get()"),
      ['7', '甲类', '9', '乙类']);
    await driver.executeScript("getBargaintypeList();");
    await until(driver, 'return bargainTypeList.length === 4', 'server type map');
  });

  it('shows the red packets the server counts for the user\'s invitations', async () => {
    await driver.executeScript("toRerizPage('myzjhredpackedlist');");
    await until(driver, "return $('#myzjhredpackedlist_totalAmount').text() === '0.00'", 'no red packets yet');
    assert.equal(await driver.executeScript("return $('#myzjhredpackedlist_zjhusername_').text()"), '王账户');
    const rows = await driver.executeScript(`
      const original = jsonp_;
      window.jsonp_ = function (path, success) {
        success({ returnCode: 1, result: { totalAmount: '40.00', rows: [
          { id: 8, createDate: '2026-12-01 10:00:59', incomings: '20.00', outgoings: '', balance: '40.00' },
          { id: 3, createDate: '2026-11-02 09:30:15', incomings: '<b>20.00</b>', outgoings: '', balance: '20.00' }] } });
      };
      try { getRedPacketList(); } finally { window.jsonp_ = original; }
      return $('#myzjhredpackedlist .td__ul').map(function () {
        return [$(this).children('li').map(function () { return $(this).text(); }).get()]; }).get();`);
    assert.deepEqual(rows, [['1', '2026-12-01 10:00', '20.00', '', '40.00'], ['2', '2026-11-02 09:30', '<b>20.00</b>', '', '20.00']]);
    assert.equal(await driver.executeScript("return $('#myzjhredpackedlist_totalAmount').text()"), '40.00');
  });

  it('brings the page back to the wallet with the new balance once the cashier window pays', async () => {
    await driver.executeScript("toRerizPage('myzjhfillwalletlist'); selectTab('weixin'); $('#m10000').click();");
    const main = await driver.getWindowHandle();
    await driver.executeScript("recharge(document.getElementById('myzjhfillwalletlist_a'));");
    let cashier;
    await driver.wait(async () => {
      cashier = (await driver.getAllWindowHandles()).find((handle) => handle !== main);
      return !!cashier;
    }, 10000, 'cashier window opened');
    await driver.switchTo().window(cashier);
    await until(driver, "return !!document.getElementById('pay_button')", 'cashier page', 10000);
    const shown = await driver.executeScript(`return { company: document.body.textContent.includes(arguments[0]),
      amount: document.body.textContent.includes('10000.00'), gift: document.body.textContent.includes('1000.00'),
      code: !!document.querySelector('#qr_code svg path') };`, '深圳账户测试有限公司');
    assert.deepEqual(shown, { company: true, amount: true, gift: true, code: true });
    await driver.executeScript("document.getElementById('pay_button').click();");
    await until(driver, "return !!document.getElementById('paid')", 'paid', 10000);
    // The user closes the cashier, as it asks; the recharge page meanwhile polls on its own.
    await driver.close();
    await driver.switchTo().window(main);
    await until(driver, "return $('#myzjhwalletlist').is(':visible') && $('#myzjhwalletlist_walletTotal').text() === 'CNY 11000'",
      'wallet page with the new balance', 20000);
    const rows = await driver.executeScript("return $('#myzjhwalletlist .td__ul').map(function () { return $(this).text(); }).get()");
    assert.equal(rows.length, 2);
    assert.match(rows[0], /赠送.*1000\.00/);
    assert.match(rows[1], /充值.*10000\.00/);
  });
});

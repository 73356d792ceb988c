// One order placed end to end through the real client: sign-in, rate query, the wizard's two
// pages filled through their pickers, the confirm box, and the order in the server's store with
// its addresses and the wallet payment.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { By } from 'selenium-webdriver';
import { company, message, mobile, openWizard, pick, query, startOrders, stopOrders, until } from './orders.mjs';
import { startHoldProxy } from '../lib/holdproxy.mjs';
import { installPageClock, removePageClock } from '../lib/page.mjs';

const shots = process.env.DRAYKO_SCREENSHOTS;

async function screenshot(driver, name) {
  if (shots) writeFileSync(`${shots}/${name}.png`, await driver.takeScreenshot(), 'base64');
}

async function type(driver, id, text) {
  const field = await driver.findElement(By.id(id));
  await field.clear();
  await field.sendKeys(text);
}

describe('placing an order', () => {
  let orders;
  let driver;
  const wallet = 20000;

  before(async () => {
    orders = await startOrders({ wallet });
    driver = orders.driver;
  });

  after(async () => stopOrders(orders));

  it('sends the filled wizard once and the order lands in the store with its addresses and payment', async () => {
    const row = await driver.executeScript(`return {
      terminalId: $('#terminalId_1').val(), terminalName: $('#terminalName_1').val(),
      price20GP: $('#price20GP_1').val(), price40HQ: $('#price40HQ_1').val() };`);
    await openWizard(driver, 1);
    assert.equal(await driver.executeScript("return $('#terminalId').val()"), row.terminalId);
    assert.deepEqual(await driver.executeScript(
      "return ['province1', 'city1', 'district1', 'location1'].map((id) => $('#' + id).val())"),
    ['44', '4403', '440304', '440304001']);

    await driver.executeScript("$('#expectedPackingDate').val('2030-01-02 10:00').change()");
    await pick(driver, 'customsTypeName', '出口清关');
    await pick(driver, 'isWeightName', '只过重磅');
    await type(driver, 'consignRemark', '易碎品,轻装轻卸');
    await type(driver, 'factoryName1', '福田电子厂');
    await type(driver, 'contactPerson1', '李工');
    await type(driver, 'contactMobile1', '13900001111');
    await type(driver, 'factoryAddress1', '深南大道1号');
    await driver.findElement(By.id('address_usage1')).click();

    await driver.findElement(By.xpath("//a[text()='+增加地址']")).click();
    await until(driver, "return $('#addr2').length === 1 && $('#district2').val() === '440304'", 'second row at the queried district', 5000);
    await driver.executeScript("$('#location2').val('440304002').change()");
    await type(driver, 'factoryName2', '福田仓库');
    await type(driver, 'contactMobile2', '0755-88889999');
    await screenshot(driver, 'wizard-page1');

    await driver.findElement(By.xpath("//a[text()='下一步']")).click();
    await until(driver, "return $('#so').is(':visible')", 'page 2');
    await type(driver, 'so', 'csqu3054383');
    await pick(driver, 'estimateGrossWeight', '2');
    await pick(driver, 'cyReservationName', '需要堆场预约');
    await driver.executeScript(`$('#cyOpenDay').val('2030-01-01 08:00'); $('#siTime').val('2030-01-01 18:00');
      $('#cyClosingTime').val('2030-01-03 12:00');`);
    await pick(driver, 'containerType', '20GP');
    const [, plus] = await driver.findElements(By.css('#queryprice_neworder .em_num .i_num'));
    await plus.click();
    await plus.click();
    await pick(driver, 'shippingTailName', '车尾');
    await pick(driver, 'doubleContainerName', '接受双拼');
    await pick(driver, 'containerType', '40HQ');
    await plus.click();
    await until(driver, "return $('._WalletCount').text() !== ''", 'wallet line', 5000);
    assert.equal(await driver.executeScript("return $('._WalletCount').text()"), `(钱包余额：CNY ${wallet})`);
    const total = 2 * parseInt(row.price20GP, 10) + parseInt(row.price40HQ, 10);
    assert.equal(await driver.executeScript("return $('.orderfee_total').text()"), `CNY ${total}`);
    await screenshot(driver, 'wizard-page2');

    await driver.findElement(By.id('createorderQp_a')).click();
    await until(driver, "return $('.qp_confirm_div').is(':visible')", 'confirm box');
    await screenshot(driver, 'wizard-confirm');
    // A second press while the order is on its way sends nothing more.
    await driver.executeScript("confirmOrder(); confirmOrder();");
    await until(driver, "return $('.qp_msg_div').text().indexOf('提交成功') === 0", 'order placed');
    const text = await message(driver);
    await screenshot(driver, 'order-placed');
    const orderNo = /^提交成功,订单号\((DK\d+)\)$/.exec(text)?.[1];
    assert.ok(orderNo, text);
    assert.equal(await driver.executeScript("return $('#queryprice_neworder').is(':visible') || $('.qp_confirm_div').is(':visible')"), false);

    const stored = query(orders.server, 'SELECT * FROM orders');
    assert.equal(stored.length, 1);
    const order = stored[0];
    const token = await driver.executeScript('return String(token_)');
    assert.deepEqual({
      order_no: order.order_no, form_id: order.form_id, from_terminal_city_id: order.from_terminal_city_id,
      terminal_id: String(order.terminal_id), expected_packing_date: order.expected_packing_date,
      customs_type: order.customs_type, customs_type_name: order.customs_type_name, is_weight: order.is_weight,
      consign_remark: order.consign_remark, so: order.so, estimate_gross_weight: order.estimate_gross_weight,
      cy_reservation: order.cy_reservation, cy_open_day: order.cy_open_day, si_time: order.si_time,
      cy_closing_time: order.cy_closing_time, shipping_tail: order.shipping_tail,
      double_container: order.double_container, pay_type: order.pay_type, total_fee_fen: order.total_fee_fen,
      status: order.status,
    }, {
      order_no: orderNo, form_id: token, from_terminal_city_id: '755', terminal_id: row.terminalId,
      expected_packing_date: '2030-01-02 10:00:00', customs_type: '1', customs_type_name: '出口清关', is_weight: '1',
      consign_remark: '易碎品,轻装轻卸', so: 'CSQU3054383', estimate_gross_weight: '2', cy_reservation: '1',
      cy_open_day: '2030-01-01 08:00:00', si_time: '2030-01-01 18:00:00', cy_closing_time: '2030-01-03 12:00:00',
      shipping_tail: '2', double_container: '1', pay_type: 0, total_fee_fen: total * 100, status: 1,
    });
    assert.deepEqual(query(orders.server,
      `SELECT container_type, count, unit_price_fen FROM order_containers WHERE order_id = ${order.id} ORDER BY container_type`),
    [{ container_type: '20GP', count: 2, unit_price_fen: parseInt(row.price20GP, 10) * 100 },
      { container_type: '40HQ', count: 1, unit_price_fen: parseInt(row.price40HQ, 10) * 100 }]);
    assert.deepEqual(query(orders.server,
      `SELECT position, factory_name, contact_person, contact_mobile, location_id, location_name, factory_address,
       usual_address_id IS NOT NULL AS usual FROM order_addresses WHERE order_id = ${order.id} ORDER BY position`),
    [{ position: 1, factory_name: '福田电子厂', contact_person: '李工', contact_mobile: '13900001111',
      location_id: 440304001, location_name: '园岭街道', factory_address: '深南大道1号', usual: 1 },
    { position: 2, factory_name: '福田仓库', contact_person: '', contact_mobile: '0755-88889999',
      location_id: 440304002, location_name: '南园街道', factory_address: '', usual: 0 }]);
    assert.deepEqual(query(orders.server, 'SELECT status FROM order_status_history'), [{ status: 1 }]);
    assert.deepEqual(query(orders.server, "SELECT w.balance_fen / 100 AS balance FROM wallets w JOIN organisations o ON o.id = w.organisation_id"),
      [{ balance: wallet - total }]);
    assert.match(orders.server.command('order', 'list'), new RegExp(`${orderNo}\\t${company}\\t${mobile}`));
  });

  it('offers the saved address for a typed factory name and checks the booking number', async () => {
    await openWizard(driver, 0);
    const name = await driver.findElement(By.id('factoryName1'));
    await name.click();
    assert.equal(await driver.executeScript("return $('#factoryName1').val()"), ' ');
    await driver.executeScript("$('#factoryName1').val('')");
    await name.sendKeys('电子');
    await until(driver, "return $('.ui-autocomplete .ui-menu-item:visible').length === 1", 'suggestion', 5000);
    assert.equal(await driver.executeScript("return $('.ui-autocomplete .ui-menu-item').text()"), '福田电子厂 深南大道1号');
    // Many saved addresses still list inside the window.
    const many = await driver.executeScript(`const field = $('#factoryName1'); const source = field.autocomplete('option', 'source');
      field.autocomplete('option', 'source', Array.from({ length: 40 }, (_, i) => ({ id: 'x' + i, label: '仓库' + i + ' 一条很长很长的街道名称' + i + '号' })));
      field.autocomplete('search', '仓库');
      const list = $('.ui-autocomplete:visible').get(0); const box = list.getBoundingClientRect();
      const seen = { top: box.top, bottom: box.bottom, left: box.left, right: box.right, width: innerWidth, height: innerHeight };
      field.autocomplete('close'); field.autocomplete('option', 'source', source);
      return seen;`);
    assert.ok(many.top >= 0 && many.bottom <= many.height && many.left >= 0 && many.right <= many.width, JSON.stringify(many));
    await driver.executeScript("$('#factoryName1').autocomplete('search', '电子')");
    await until(driver, "return $('.ui-autocomplete .ui-menu-item:visible').length === 1", 'suggestion again', 5000);
    await driver.findElement(By.css('.ui-autocomplete .ui-menu-item-wrapper')).click();
    await until(driver, "return $('#contactMobile1').val() === '13900001111'", 'saved address taken', 5000);
    const saved = query(orders.server, 'SELECT id FROM usual_addresses')[0].id;
    assert.deepEqual(await driver.executeScript(`return {
      uaid: $('#uaid1').val(), usage: $('#address_usage1').is(':checked'), name: $('#factoryName1').val(),
      person: $('#contactPerson1').val(), street: $('#factoryAddress1').val(),
      place: ['province1', 'city1', 'district1', 'location1'].map((id) => $('#' + id).val()) };`),
    { uaid: String(saved), usage: true, name: '福田电子厂', person: '李工', street: '深南大道1号',
      place: ['44', '4403', '440304', '440304001'] });

    await driver.findElement(By.xpath("//a[text()='下一步']")).click();
    await driver.executeScript("$('#queryprice_neworder .neworder_page_2').show(); $('.qp_msg_div').html('');");
    const so = await driver.findElement(By.id('so'));
    for (const [typed, shown, text] of [['abc', 'ABC', '订舱号码格式不正确'], ['', '', '订舱号码格式不正确'],
      ['csqu3054383', 'CSQU3054383', '']]) {
      await driver.executeScript("$('#so').val(''); $('.qp_msg_div').html('');");
      await so.click();
      if (typed) await so.sendKeys(typed);
      // Blur and read at once, so that no message timer of an earlier step runs in between.
      assert.deepEqual(await driver.executeScript("$('#so').blur(); return [$('#so').val(), $('.qp_msg_div').text()]"),
        [shown, text], typed);
    }
  });

  it('shows the number of an order whose reply comes after the wait, and places it once when pressed again', async () => {
    await driver.executeScript('closeneworder();');
    await openWizard(driver, 0);
    const before = query(orders.server, 'SELECT w.balance_fen / 100 AS balance FROM wallets w')[0].balance;
    await until(driver, `return orderFeeJson.walletCount === ${before}`, 'wallet refreshed');
    await driver.executeScript(`
      $('#expectedPackingDate').val('2030-02-01 10:00');
      $('#customsType').val('1'); $('#customsTypeName').val('出口清关');
      $('#isWeight').val('0'); $('#isWeightName').val('不过磅');
      $('#contactMobile1').val('13900002222');
      nextstep1();
      $('#estimateGrossWeight').val('2');
      $('#_20GP').val(0); $('#_40GP').val(0); $('#_45HQ').val(0); $('#_40HQ').val(1);
      calcPrice();
      $('#payType0').prop('checked', true); $('#agreeContact').prop('checked', true);
      $('.qp_msg_div').html('');`);
    const price = parseInt(await driver.executeScript("return $('#price40HQ').val()"), 10);
    await driver.findElement(By.id('createorderQp_a')).click();
    await until(driver, "return $('.qp_confirm_div').is(':visible')", 'confirm box');

    // Every message shown from here on, whatever timer empties the box later.
    await driver.executeScript(`
      window.__shown = [];
      window.__disMsg = window.disMsg;
      window.disMsg = function (html) {
        window.__shown.push(String(html));
        return window.__disMsg.apply(this, arguments);
      };`);
    const proxy = await startHoldProxy('/amdorder/GenConsignationOrder');
    const advance = await installPageClock(driver);
    const host = await driver.executeScript('const host = window.host; window.host = arguments[0]; return host;', proxy.address);
    try {
      const confirm = () => driver.findElement(By.xpath("//div[contains(@class,'qp_confirm_div')]/a[text()='确认']")).click();
      await confirm();
      await driver.wait(() => proxy.received() === 1, 10000, 'order sent');
      // The page's whole wait passes without a reply: the box stays and 确认 sends again.
      await advance(20000);
      assert.equal(await driver.executeScript("return $('.qp_confirm_div').is(':visible')"), true);
      await confirm();
      await driver.wait(() => proxy.received() === 2, 10000, 'order sent again');
      await advance(20000);
      await driver.wait(() => proxy.held() === 2, 10000, 'both replies held');
      proxy.release();
      await until(driver, 'return window.__shown.length === 2', 'both late replies handled');
    } finally {
      await driver.executeScript('window.disMsg = window.__disMsg;');
      await removePageClock(driver);
      await driver.executeScript('window.host = arguments[0];', host);
      await proxy.stop();
    }
    const stored = query(orders.server, 'SELECT order_no FROM orders ORDER BY id');
    assert.equal(stored.length, 2, 'one order besides the first case\'s');
    const shown = `提交成功,订单号(${stored[1].order_no})`;
    assert.deepEqual(await driver.executeScript('return window.__shown'), [shown, shown]);
    assert.equal(await driver.executeScript("return $('.qp_confirm_div').is(':visible') || $('#queryprice_neworder').is(':visible')"), false);
    assert.equal(query(orders.server, 'SELECT w.balance_fen / 100 AS balance FROM wallets w')[0].balance, before - price);
  });
});

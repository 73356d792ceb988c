// End to end: an order placed through the client's wizard is moved by the operator through its
// nine statuses; the first change comes as one desktop notification whose click brings the
// window back from the tray with the order's detail, the detail's track turns green mark by
// mark, the statement exported from the client opens as a spreadsheet, and the order is copied
// back into a new wizard. A notice refreshes the order's open detail or the open order list.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { binDir } from '../lib/client.mjs';
import { openWizard, pick, startOrders, stopOrders, until } from '../orders/orders.mjs';
import { fileKind, sheetRows } from './workbook.mjs';

async function type(driver, id, text) {
  const field = await driver.findElement(By.id(id));
  await field.clear();
  await field.sendKeys(text);
}

async function openDetail(driver, orderNo) {
  await driver.executeScript(`window.__detailFilled = false;
    const original = setOrderDetail;
    window.setOrderDetail = function (result, key) { original(result, key); window.setOrderDetail = original; window.__detailFilled = key; };
    toOrderDetail(arguments[0], 'myzjhorderlist');`, orderNo);
  await until(driver, "return window.__detailFilled === 'myzjhorderlist'", `detail of ${orderNo}`);
}

function greenMarks(driver) {
  return driver.executeScript(`const green = $('#detail_status_green_img').attr('src');
    return [1, 2, 3, 4, 5, 6, 7, 8, 9].filter((n) => $('#myzjhorderdetail .status_image_' + n).attr('src') === green &&
      /^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$/.test($('#myzjhorderdetail .status_time_' + n).text()));`);
}

// Asks the server for the status changes not yet told, as the page's timer does, and waits for
// the answer.
async function pollNotices(driver) {
  await driver.executeScript(`window.__polled = false;
    const original = jsonp_;
    window.jsonp_ = function (path, success) { window.jsonp_ = original;
      original(path, function (reply) { success(reply); window.__polled = true; }); };
    pollOrderNotices_();`);
  await until(driver, 'return window.__polled', 'notice reply');
}

async function waitFor(what, check, ms = 10000) {
  for (const start = Date.now(); Date.now() - start < ms;) {
    const value = check();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Whether the client's main window is on screen (false while it is in the tray).
function clientWindowShown() {
  const ids = execFileSync('xdotool', ['search', '--class', '^drayko$'], { encoding: 'utf8' }).split('\n').filter(Boolean);
  return ids.map((id) => execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' }))
    .filter((info) => /Width: 1000\b/.test(info))
    .some((info) => /Map State: IsViewable/.test(info));
}

describe('the life of an order', () => {
  let orders;
  let driver;
  let orderNo;
  let desktop;
  let tray;
  let told = '';

  before(async () => {
    desktop = spawn(join(binDir, 'notification_standin'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
    desktop.stdout.on('data', (chunk) => { told += chunk; });
    await waitFor('the notification service', () => told.startsWith('ready\n'));
    // A tray for the window to go to: without one, it would stay in the task bar.
    tray = spawn(join(binDir, 'watcher_standin'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
    let trayTold = '';
    tray.stdout.on('data', (chunk) => { trayTold += chunk; });
    await waitFor('the tray', () => trayTold.startsWith('ready\n'));
    orders = await startOrders({ wallet: 100000 });
    driver = orders.driver;
  });

  after(async () => {
    await stopOrders(orders);
    desktop?.stdin.end();
    tray?.stdin.end();
  });

  it('is placed through the wizard', async () => {
    await openWizard(driver, 0);
    await driver.executeScript("$('#expectedPackingDate').val('2030-01-02 10:00').change()");
    await pick(driver, 'customsTypeName', '出口清关');
    await pick(driver, 'isWeightName', '只过重磅');
    await type(driver, 'factoryName1', '福田电子厂');
    await type(driver, 'contactPerson1', '李工');
    await type(driver, 'contactMobile1', '13900001111');
    await type(driver, 'factoryAddress1', '深南大道1号');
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
    await pick(driver, 'shippingTailName', '车尾');
    await pick(driver, 'doubleContainerName', '接受双拼');
    await driver.findElement(By.id('createorderQp_a')).click();
    await until(driver, "return $('.qp_confirm_div').is(':visible')", 'confirm box');
    // The message box empties itself after a while: every message shown is kept instead.
    await driver.executeScript(`window.__shown = [];
      const original = disMsg;
      window.disMsg = function (html) { window.__shown.push(String(html)); return original.apply(this, arguments); };
      confirmOrder();`);
    await until(driver, "return window.__shown.some((text) => text.indexOf('提交成功') === 0)", 'order placed');
    const placed = await driver.executeScript("return window.__shown.find((text) => text.indexOf('提交成功') === 0)");
    orderNo = /\((DK\d+)\)/.exec(placed)[1];
    await driver.executeScript("document.getElementById('a_reriz_htm').click()");
    await until(driver, "return $('#reriz_content_ul').is(':visible')", 'account centre');
  });

  it('tells the first change of status once, by a desktop notification that brings the order back from the tray', async () => {
    assert.equal(await driver.executeScript('return Notification.permission'), 'granted');
    await pollNotices(driver);
    orders.server.command('order', 'advance', orderNo, '--status', '2');
    await pollNotices(driver);
    await pollNotices(driver);
    const notices = () => [...told.matchAll(/^notify (\d+)\t(.*)\t/gm)].map(([, id, summary]) => ({ id, summary }));
    await waitFor('the notification', () => notices().length > 0);
    const [notice, ...more] = notices();
    assert.equal(notice.summary, '订单 CSQU3054383 已接收');
    assert.deepEqual(more, []);
    assert.match(told, new RegExp(`^from ${notice.id}\t驰港拖车助手\tdrayko\tdrayko$`, 'm'), 'under the program\'s name, icon and entry');

    // The detail the click opens starts at its top, whatever the last one was scrolled to.
    await openDetail(driver, orderNo);
    assert.ok(await driver.executeScript("return $('#myzjhorderdetail .detail_pane').scrollTop(10000).scrollTop()") > 0);
    await driver.executeScript("$('#queryprice_neworder, #reriz_content_ul').hide(); document.getElementById('ButtonMin').click();");
    await waitFor('the window in the tray', () => clientWindowShown() === false);
    await driver.executeScript(`window.__detailFilled = false;
      const original = setOrderDetail;
      window.setOrderDetail = function (result, key) { original(result, key); window.setOrderDetail = original; window.__detailFilled = key; };`);
    desktop.stdin.write(`click ${notice.id}\n`);
    await waitFor('the window back', () => clientWindowShown() === true);
    await until(driver, "return window.__detailFilled === 'myzjhorderlist'", 'the detail from the notification');
    assert.deepEqual(await driver.executeScript(`return [$('#span_detail_orderNo').text(), $('#reriz_content_ul').is(':visible'),
      $('#myzjhorderdetail').is(':visible'), $('#myzjhorderdetail .detail_pane').scrollTop()]`), [orderNo, true, true, 0]);
    await waitFor('the notification closed', () => told.includes(`close ${notice.id}\n`));
  });

  const dispatch = {
    4: ['--truck', '粤B12345', '--driver', '张师傅', '--driver-phone', '13900139000'],
    5: ['--container-no', 'CSQU3054383', '--seal-no', 'SEAL01'],
    8: ['--container-weight', '2200', '--net-weight', '15000', '--vgm', '17200'],
  };

  it('shows the new status in the open detail and the open order list when its notice comes', async () => {
    await openDetail(driver, orderNo);
    await driver.executeScript("$('#myzjhorderdetail .detail_pane').scrollTop(120)");
    const scrolled = await driver.executeScript("return $('#myzjhorderdetail .detail_pane').scrollTop()");
    orders.server.command('order', 'advance', orderNo, '--status', '3');
    await pollNotices(driver);
    await waitFor('the notice of 已打单', () => told.includes('订单 CSQU3054383 已打单'));
    await until(driver, `return $('#myzjhorderdetail .status_image_3').attr('src') === $('#detail_status_green_img').attr('src')`,
      'the open detail read again');
    assert.deepEqual(await greenMarks(driver), [1, 2, 3]);
    assert.equal(await driver.executeScript("return $('#myzjhorderdetail .detail_pane').scrollTop()"), scrolled, 'kept where it was');

    await driver.executeScript('backToOrderList(); getRerizList("myzjhorderlist", null, 1);');
    const rowStatus = (name) => `return $('#myzjhorderlist ul.td__ul').filter(function () {
      return $(this).find('input[value="${orderNo}"]').length > 0; }).children('li').eq(1).text() === '${name}'`;
    await until(driver, rowStatus('已打单'), 'the list row');
    orders.server.command('order', 'advance', orderNo, '--status', '4', ...dispatch[4]);
    await pollNotices(driver);
    await until(driver, rowStatus('已派车'), 'the open list read again');
  });

  it('turns the track green mark by mark as the operator advances it', async () => {
    await openDetail(driver, orderNo);
    assert.deepEqual(await greenMarks(driver), [1, 2, 3, 4]);
    for (let status = 5; status <= 9; status += 1) {
      orders.server.command('order', 'advance', orderNo, '--status', String(status), ...(dispatch[status] ?? []));
      await openDetail(driver, orderNo);
      assert.deepEqual(await greenMarks(driver), Array.from({ length: status }, (v, i) => i + 1), `status ${status}`);
    }
    const fields = await driver.executeScript(`return ['truckNumber', 'driverName', 'containerNo', 'sealNo', 'vgmWeight']
      .map((field) => $('#detail_' + field).val());`);
    assert.deepEqual(fields, ['粤B12345', '张师傅', 'CSQU3054383', 'SEAL01', '17200']);
    assert.equal(await driver.executeScript("return $('#detail_evaluate').is(':visible')"), true);
    assert.throws(() => orders.server.command('order', 'advance', orderNo, '--status', '9'), /finished/);
  });

  it('exports the statement of the finished order from the statement list as a spreadsheet', async () => {
    orders.server.command('order', 'charge', orderNo, '--fee', 'weighing', '--amount', '150.5');
    orders.server.command('order', 'charge', orderNo, '--fee', 'highway', '--amount', '85', '--remark', '按实收');
    await driver.executeScript(`$("a[data-track='my拖车账单']").click();`);
    await until(driver, "return $('#myzjhaccountlist ul.td__ul').length === 1", 'the statement list');
    await driver.executeScript(`$("#myzjhaccountlist a[data-track='my账单导出账单']").click();`);
    const folder = join(orders.client.home, 'Downloads');
    const [file] = await waitFor('the statement file', () => existsSync(folder) &&
      readdirSync(folder).filter((name) => name.endsWith('.xlsx')).length === 1 &&
      readdirSync(folder).filter((name) => name.endsWith('.xlsx')));
    assert.match(file, /^账单-\d{4}-\d\d-\d\d\.xlsx$/);
    assert.match(fileKind(join(folder, file)), /Microsoft Excel 2007\+/);
    const [header, ...rows] = sheetRows(join(folder, file));
    const cell = (row, name) => row[header.indexOf(name)];
    assert.equal(rows.length, 1);
    assert.deepEqual(['工作单号', '状态', '订舱号码', '集装箱号', '过磅费', '高速费', '结算状态'].map((name) => cell(rows[0], name)),
      [orderNo, '已完成', 'CSQU3054383', 'CSQU3054383', '150.5', '85', '未结算']);
    await driver.executeScript(`$("a[data-track='my拖车订单']").click();`);
    await until(driver, "return $('#myzjhorderlist ul.td__ul').length === 1", 'the order list');
    await openDetail(driver, orderNo);
  });

  it('copies the order into a new wizard with its fields and addresses', async () => {
    await driver.executeScript("copyOrder($('#detail_copyOrder').get(0))");
    await until(driver, "return $('#queryprice_neworder').is(':visible')", 'wizard opened by the copy', 8000);
    await until(driver, "return $('#factoryName1').val() === '福田电子厂'", 'address copied', 5000);
    const copied = await driver.executeScript(`return { so: $('#so').val(), packing: $('#expectedPackingDate').val(),
      customs: $('#customsType').val(), isWeight: $('#isWeight').val(), isWeightName: $('#isWeightName').val(),
      mobile: $('#contactMobile1').val() };`);
    assert.deepEqual(copied, { so: '', packing: '', customs: '1', isWeight: '1', isWeightName: '只过重磅', mobile: '13900001111' });
  });
});

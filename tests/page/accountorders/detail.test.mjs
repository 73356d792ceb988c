// An order's detail in the real client: opened from the order list and from the statement list,
// its track, fields, charges and documents, the map tab, the evaluation, export and copy.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { lastQuery, listRequest, mobile, startCentre, stopCentre, takeRequests, until } from '../reriz/reriz.mjs';

function param(query, name) {
  const found = (query || []).find(([key]) => key === name);
  return found ? found[1] : undefined;
}

// Opens the detail of the order through the "查看" link of the list and waits for its reply.
async function openFromList(driver, listKey, orderNo) {
  await driver.executeScript(`window.__detailFilled = false;
    const original = setOrderDetail;
    window.setOrderDetail = function (result, key) { original(result, key); window.setOrderDetail = original; window.__detailFilled = key; };
    $('#' + arguments[0] + ' #orderlist_view_a' + arguments[1]).click();`, listKey, orderNo);
  await until(driver, `return window.__detailFilled === ${JSON.stringify(listKey)}`, `detail of ${orderNo}`);
}

function track(driver) {
  return driver.executeScript(`const green = $('#detail_status_green_img').attr('src');
    return [1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => ($('#myzjhorderdetail .status_image_' + n).attr('src') === green ? 'G' : '-') +
      $('#myzjhorderdetail .status_time_' + n).text()).join(' ');`);
}

function shown(driver) {
  return driver.executeScript(`return {
    evaluate: $('#detail_evaluate').is(':visible'), copy: $('#detail_copyOrder').is(':visible'),
    exportXls: $('#detail_exportXls').is(':visible'), track: $('#detail_process_div').is(':visible'),
    page: $('.reriz_r_content_li:visible').map(function () { return this.id; }).get().join() };`);
}

// A detail reply as the route table hands it over.
function fill(driver, result, listKey = 'myzjhorderlist') {
  return driver.executeScript('setOrderDetail(arguments[0], arguments[1]);', result, listKey);
}

function detailView(driver) {
  return driver.executeScript(`return {
    seal: $('#detail_sealNo').val(), so: $('#detail_so').val(), packing: $('#detail_expectedPackingDate').val(),
    container: $('#detail_containerTypeId option:selected').text(),
    addresses: $('#myzjhorderdetail .detail_addresses .detail_address').length,
    fees: $('#detail_feelist').children().map(function () {
      return $(this).text() + '=' + $(this).find('input[type=text]').val(); }).get(),
    total: $('#feeCount1').text(), documents: $('#myzjhorderdetail .detail_attach_tbody tr').length };`);
}

describe('order detail', () => {
  let centre;
  let driver;
  let orderNo;

  const operator = (...args) => centre.server.command('order', ...args);

  before(async () => {
    centre = await startCentre({ orders: 1 });
    driver = centre.driver;
    orderNo = centre.server.command('order', 'list').split('\n')[1].split('\t')[0];
  });

  after(async () => stopCentre(centre));

  it('has the host grant notifications to its own page and to no frame of a site', async () => {
    assert.equal(await driver.executeScript('return Notification.permission'), 'granted');
    await driver.executeScript(`const frame = document.createElement('iframe');
      frame.id = 'notice_test_frame'; frame.src = window.host + '/zs1/homepc.htm'; document.body.appendChild(frame);`);
    await until(driver, "return $('#notice_test_frame').length === 1", 'the frame');
    await driver.switchTo().frame(await driver.findElement({ id: 'notice_test_frame' }));
    try {
      await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', 10000);
      const asked = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
        Promise.resolve(Notification.requestPermission()).then(done, (error) => done(String(error)));`);
      assert.equal(asked, 'denied');
      assert.notEqual(await driver.executeScript('return Notification.permission'), 'granted');
    } finally {
      await driver.switchTo().defaultContent();
      await driver.executeScript("$('#notice_test_frame').remove()");
    }
  });

  it("tells each status change of the company's orders once by a notification that opens the order", async () => {
    await driver.executeScript(`window.__notices = [];
      window.Notification = function (title) { this.title = title; this.close = function () {}; window.__notices.push(this); };
      window.Notification.permission = 'granted';`);
    const poll = async () => {
      await driver.executeScript(`window.__polled = false;
        const original = jsonp_;
        window.jsonp_ = function (path, success) { window.jsonp_ = original;
          original(path, function (reply) { success(reply); window.__polled = true; }); };
        pollOrderNotices_();`);
      await until(driver, 'return window.__polled', 'notice reply');
      return driver.executeScript('return window.__notices.map((notice) => notice.title)');
    };
    assert.deepEqual(await poll(), []);
    operator('advance', orderNo, '--status', '2');
    const titles = await poll();
    assert.equal(titles.length, 1);
    assert.match(titles[0], /^订单 SO\d+ 已接收$/);
    assert.deepEqual(await poll(), titles);
    await driver.executeScript(`window.__detailFilled = false;
      const original = setOrderDetail;
      window.setOrderDetail = function (result, key) { original(result, key); window.setOrderDetail = original; window.__detailFilled = key; };
      window.__notices[0].onclick();`);
    await until(driver, "return window.__detailFilled === 'myzjhorderlist'", 'detail from the notice');
    assert.equal(await driver.executeScript("return $('#span_detail_orderNo').text()"), orderNo);
  });

  it('opens from the order list with its track turning green as the order advances', async () => {
    operator('advance', orderNo, '--status', '4', '--truck', '粤B12345', '--driver', '张师傅', '--driver-phone', '13900139000');
    await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList', "$(\"a[data-track='my拖车订单']\").click()");
    await takeRequests(driver);
    await openFromList(driver, 'myzjhorderlist', orderNo);
    assert.deepEqual(await lastQuery(driver, '/api/get.consign.order.single'), [['orderNo', orderNo]]);
    assert.match(await track(driver), /^G\d{4}-\d\d-\d\d \d\d:\d\d G\d{4}-\d\d-\d\d \d\d:\d\d - G\d{4}-\d\d-\d\d \d\d:\d\d - - - - -$/);
    assert.deepEqual(await shown(driver),
      { evaluate: false, copy: true, exportXls: false, track: true, page: 'myzjhorderdetail' });
    const view = await driver.executeScript(`return { no: $('#span_detail_orderNo').text(), truck: $('#detail_truckNumber').val(),
      driver: $('#detail_driverName').val(), scrollMask: $('.shield_scroll').is(':visible'), curOrder: curOrder.order.orderNo };`);
    assert.deepEqual(view, { no: orderNo, truck: '粤B12345', driver: '张师傅', scrollMask: true, curOrder: orderNo });

    await driver.executeScript('backToOrderList()');
    assert.equal((await shown(driver)).page, 'myzjhorderlist');
    assert.equal(await driver.executeScript('return curOrder'), null);
  });

  it('loads the map page of the order into its frame only when its tab is chosen', async () => {
    await openFromList(driver, 'myzjhorderlist', orderNo);
    assert.equal(await driver.executeScript("return $('#gaode_ifr').attr('src')"), 'about:blank');
    await driver.executeScript("$('#detail_process_div .map_model a').click()");
    const map = await driver.executeScript(`return { src: $('#gaode_ifr').attr('src'), tab: currentDetailProcessTab,
      current: $('#detail_process_div .detail_tabs li.current').attr('class'), mapShown: $('.map_model_div').is(':visible'),
      statusShown: $('.status_model_div').is(':visible'), token: String(token_) };`);
    const url = new URL(map.src);
    assert.equal(url.pathname, '/zs1/zs_map.htm');
    assert.deepEqual([...url.searchParams], [['token', map.token], ['mobile', mobile], ['orderNo', orderNo]]);
    assert.deepEqual([map.tab, map.current, map.mapShown, map.statusShown], ['map_model', 'map_model current', true, false]);
  });

  it('offers the evaluation of a finished order from the order list and not from the statement list', async () => {
    operator('advance', orderNo, '--status', '9', '--container-no', 'CSQU3054383', '--seal-no', 'SEAL1');
    operator('charge', orderNo, '--fee', 'freight', '--amount', '900');
    const finished = await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList', "$('#count9_a').click()");
    assert.deepEqual(finished.slice(0, 3), [['ListType', '9'], ['pager.pageSize', '10'], ['pager.currentPage', '1']]);
    assert.equal(await driver.executeScript(`return $("#myzjhorderlist a[id^='count']")
      .filter(function () { return $(this).hasClass('color-blue'); }).map(function () { return this.id; }).get().join()`), 'count9_a');
    await openFromList(driver, 'myzjhorderlist', orderNo);
    assert.deepEqual(await shown(driver),
      { evaluate: true, copy: true, exportXls: false, track: true, page: 'myzjhorderdetail' });
    assert.match(await track(driver), /^G\S+ \S+ G\S+ \S+ - G\S+ \S+ - - - - G\S+ \S+$/);

    await listRequest(driver, 'myzjhaccountlist', '/ordercenterlist/GetTailerList', "$(\"a[data-track='my拖车账单']\").click()");
    await openFromList(driver, 'myzjhaccountlist', orderNo);
    assert.deepEqual(await shown(driver),
      { evaluate: false, copy: false, exportXls: true, track: false, page: 'myzjhorderdetail' });
    await driver.executeScript('window.__opened = []; window.open = function (url, name) { window.__opened.push([url, name]); };');
    await driver.executeScript("$('#detail_exportXls').click()");
    await driver.executeScript('backToOrderList()');
    assert.equal((await shown(driver)).page, 'myzjhaccountlist');
    await driver.executeScript(`$('#myzjhaccountlist_search_so').val('  ');
      $('#myzjhaccountlist_search_containerNo').val('CSQU');
      $('#myzjhaccountlist_search_payType').val('0'); exportXls('');`);
    const opened = await driver.executeScript('return window.__opened');
    assert.equal(opened.length, 2);
    const [detailUrl, detailName] = opened[0];
    assert.equal(detailName, 'xls');
    assert.equal(new URL(detailUrl).pathname, '/amd/get.order.xls');
    assert.deepEqual([...new URL(detailUrl).searchParams], [['orderNos', orderNo]]);
    assert.deepEqual([...new URL(opened[1][0]).searchParams],
      [['ListType', '100'], ['search.orderStatus', '9'], ['search.containerNo', 'CSQU'], ['search.payType', '0']]);
  });

  it('evaluates with stars, captions and tags reset by a change of group, once', async () => {
    await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList', "$(\"a[data-track='my拖车订单']\").click()");
    await openFromList(driver, 'myzjhorderlist', orderNo);
    await driver.executeScript("$('#detail_evaluate').click()");
    assert.equal(await driver.executeScript("return $('#reriz_evaluate_ul').is(':visible') && $('#queryprice_sheld_div').is(':visible')"), true);
    await takeRequests(driver);
    assert.equal(await driver.executeScript(`saveEvaluate($('.evaluate_submit').get(0));
      return $('#reriz_evaluate_ul .qp_msg_div_2').text();`), '请评分');
    assert.equal(await lastQuery(driver, '/amd/save.evaluate'), null);

    const state = await driver.executeScript(`setEvaluateWidth(document.getElementById('evaluate_4'));
      setEvaluateComent(document.getElementById('coment_abbr_2'));
      setEvaluateComent(document.getElementById('coment_abbr_5'));
      const four = { width: document.getElementById('em_evaluate').style.width, caption: $('.evaluate_captions span:visible').text(),
        selected: $('.coment_yellow').map(function () { return this.id; }).get().join() };
      setEvaluateWidth(document.getElementById('evaluate_5'));
      return { four, five: { width: document.getElementById('em_evaluate').style.width, caption: $('.evaluate_captions span:visible').text(),
        selected: $('.coment_yellow').length, fiveRows: $('.coment_row.five_star:visible').length,
        fourRows: $('.coment_row.four_star:visible').length } };`);
    assert.deepEqual(state, {
      four: { width: '80%', caption: '比较满意，仍可改善', selected: 'coment_abbr_2,coment_abbr_5' },
      five: { width: '100%', caption: '非常满意，无可挑剔', selected: 0, fiveRows: 3, fourRows: 0 },
    });

    const remark = '好'.repeat(500);
    const afterSave = await driver.executeScript(`window.__evaluated = false;
      const original = setEvaluateMsg;
      window.setEvaluateMsg = function () { original.apply(window, arguments); window.setEvaluateMsg = original;
        window.__evaluated = $('.qp_msg_div').text(); };
      $('#coment_remark').val(arguments[0]); saveEvaluate($('.evaluate_submit').get(0));
      return [$('#reriz_evaluate_ul').is(':visible'), $('#detail_evaluate').is(':visible')];`, remark);
    assert.deepEqual(afterSave, [false, false], 'box and button hidden at once');
    await until(driver, 'return window.__evaluated', 'evaluation saved');
    const query = await lastQuery(driver, '/amd/save.evaluate');
    assert.deepEqual(query.map(([name]) => name), ['actionType', 'vo.orderNo', 'vo.expectedPackingDate', 'vo.so',
      'vo.truckNumber', 'vo.driverName', 'vo.driverPhone', 'vo.driverQuality', 'vo.driverAttitude', 'vo.driverIntime',
      'vo.serviceQuality', 'vo.serviceAttitude', 'vo.servicePerfect', 'vo.remark', 'vo.s1']);
    assert.equal(param(query, 'vo.s1'), '');
    assert.equal(param(query, 'vo.remark'), remark);
    assert.equal(param(query, 'vo.servicePerfect'), '5');
    assert.equal(param(query, 'vo.driverPhone'), '13900139000');
    assert.equal(await driver.executeScript('return window.__evaluated'), '已提交评价');

    await openFromList(driver, 'myzjhorderlist', orderNo);
    assert.equal((await shown(driver)).evaluate, false);
  });

  it('shows only the order it was given: order B after order A', async () => {
    const a = {
      order: { orderNo: 'A1', sealNo: 'SEAL-A', so: 'SOA', expectedPackingDate: '2026-12-01 14:00:00', containerTypeId: 3,
        orderStatus: 4, evaluate: 0, remarkIncome: '' },
      orderStatusTransfer: [{ status: 1, transferDate: '2026-11-30 08:00:00' }],
      addresses: [{ factoryName: '甲厂', provinceName: '广东省', cityName: '深圳市', districtName: '福田区', locationName: '园岭', factoryAddress: '1号' }],
      orderFee: [{ feeDictId: 1, feeName: '基本运费', feeValue: 900 }],
      attaches: [{ filename: 'a.pdf', userName: '王', createdate: '2026-11-30', formId: 'f1', serverfile: '7', businessType: 'order' }],
    };
    await fill(driver, a);
    assert.deepEqual(await detailView(driver), { seal: 'SEAL-A', so: 'SOA', packing: '2026-12-01 14:00', container: '40HQ',
      addresses: 1, fees: ['基本运费=900'], total: '900', documents: 1 });
    await fill(driver, { order: { orderNo: 'B1', so: 'SOB', orderStatus: 2, evaluate: 0 }, orderStatusTransfer: [],
      addresses: [], orderFee: [{ feeDictId: 1, feeName: '基本运费', feeValue: 0 }], attaches: [] });
    assert.deepEqual(await detailView(driver), { seal: '', so: 'SOB', packing: '', container: '', addresses: 0, fees: [],
      total: '', documents: 0 });
    assert.equal(await track(driver), '- - - - - - - - -');
  });

  it('puts the charge remark after the third shown charge only when there are more than three charges', async () => {
    const fee = (feeDictId, feeName, feeValue) => ({ feeDictId, feeName, feeValue, feeTypeId: 1, orderFeeId: feeDictId });
    const order = { orderNo: 'C1', orderStatus: 9, evaluate: 0, remarkIncome: '按实收' };
    await fill(driver, { order, orderFee: [fee(1, '基本运费', 150.5), fee(2, '过磅费', 0), fee(3, '压车费', 80), fee(4, '压夜费', 20)] });
    let view = await detailView(driver);
    assert.deepEqual(view.fees, ['基本运费=150.5', '压车费=80', '压夜费=20', '备注=按实收']);
    assert.equal(view.total, '250');
    await fill(driver, { order, orderFee: [fee(1, '基本运费', 100), fee(2, '过磅费', 30), fee(3, '压车费', 80)] });
    view = await detailView(driver);
    assert.deepEqual(view.fees, ['基本运费=100', '过磅费=30', '压车费=80']);
    assert.equal(view.total, '210');
  });

  it('downloads a document through the platform by its record', async () => {
    await fill(driver, { order: { orderNo: 'D1' }, attaches: [{ filename: '装箱单 1.pdf', userName: '王', createdate: '2026-11-30 10:00',
      formId: 'form-7', serverfile: '42', businessType: 'order' }] });
    const row = await driver.executeScript(`return $('#myzjhorderdetail .detail_attach_tbody tr td').map(function () {
      return $(this).text(); }).get();`);
    assert.deepEqual(row, ['装箱单 1.pdf', '王', '2026-11-30 10:00', '下载', '']);
    await driver.executeScript("$('#myzjhorderdetail .detail_download_a').click()");
    const src = new URL(await driver.executeScript("return $('#downloadfile_ifr').attr('src')"));
    assert.equal(src.pathname, '/rest/vendor/downloadbyserver');
    assert.deepEqual([...src.searchParams], [['formId', 'form-7'], ['path', '42'], ['businessType', 'order'],
      ['fileName', '装箱单 1.pdf'], ['zsmb', mobile]]);
  });

  it('goes back to the list with a message when the detail reply fails', async () => {
    await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList', "$(\"a[data-track='my拖车订单']\").click()");
    await fill(driver, { order: { orderNo: 'E1', sealNo: 'OLD' } });
    // The message is read as it is shown: the box empties itself after a while.
    await driver.executeScript(`window.__failed = null;
      const original = setOrderDetailFailed_;
      window.setOrderDetailFailed_ = function (reply, key) { original(reply, key); window.setOrderDetailFailed_ = original;
        window.__failed = [$('.qp_msg_div').text(), $('#detail_sealNo').val(), curOrder, $('#myzjhorderlist').is(':visible')]; };
      toOrderDetail('DK20991231999999', 'myzjhorderlist');`);
    await until(driver, 'return window.__failed !== null', 'the refused detail');
    assert.deepEqual(await driver.executeScript('return window.__failed'), ['订单不存在', '', null, true]);
  });

  it('copies an order from a freshly started page through the rate query into the wizard with its prices', async () => {
    await openFromList(driver, 'myzjhorderlist', orderNo);
    const first = await driver.executeScript('return curOrder.addresses[0]');
    await takeRequests(driver);
    await driver.executeScript(`window.__copyWaited = false;
      const original = copyOrderIntoWizard_;
      window.copyOrderIntoWizard_ = function (order, addresses) {
        window.copyOrderIntoWizard_ = original; original(order, addresses); window.__copyWaited = true; };
      copyOrder($('#detail_copyOrder').get(0));`);
    const query = await driver.executeScript(`return { panel: $('#queryprice_content_ul').is(':visible'),
      address: $('#queryprice_search_cargoaddress').val(), city: $('#queryprice_search_terminalCity_qp').val(),
      cityId: $('#queryprice_search_terminalCity_qp_id').val(), locationId: $('#queryprice_locationId').val(),
      districtId: $('#queryprice_districtId').val() };`);
    assert.equal(query.panel, true);
    assert.equal(query.address, '广东省-深圳市-福田区-园岭街道');
    assert.notEqual(query.cityId, '');
    assert.equal(query.locationId, String(first.locationId));
    assert.equal(query.districtId, String(first.districtId));
    await until(driver, 'return window.__copyWaited', 'the copy into the wizard', 5000);
    assert.equal(param(await lastQuery(driver, '/assitantapi/getpricelist'), 'locationId'), String(first.locationId));
    const wizard = await driver.executeScript(`return { shown: $('#queryprice_neworder').is(':visible'),
      price: $('#price20GP').val(), rowPrice: $('#price20GP_0').val() };`);
    assert.equal(wizard.shown, true);
    assert.ok(Number(wizard.rowPrice) > 0, `a price row for the township: ${wizard.rowPrice}`);
    assert.equal(wizard.price, wizard.rowPrice);
    await driver.executeScript('closeneworder()');
  });
});

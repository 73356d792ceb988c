// The account centre in the real client: the frame and its menu, the list machinery (rows,
// page-number strip, pager, filters, date presets) and the welcome page's statistics.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { By } from 'selenium-webdriver';
import { signIn } from '../lib/page.mjs';
import { listRequest, startCentre, stopCentre, until } from './reriz.mjs';

const shots = process.env.DRAYKO_SCREENSHOTS;
const orderCount = 230;

// Pictures for a person to look at, taken of the whole X display: WebKitWebDriver's own
// screenshot command can wait forever for a frame under Xvfb, which would hang the suite.
function screenshot(name) {
  if (shots) execFileSync('import', ['-window', 'root', `${shots}/${name}.png`]);
}

// Hands a reply to the list machinery as the route table would.
function draw(driver, listKey, reply, currentPage = 1) {
  return driver.executeScript('pageInfo.currentPage = arguments[2]; getRerizList_(arguments[0], arguments[1]);',
    listKey, reply, currentPage);
}

function strip(driver, listKey) {
  return driver.executeScript(`return $('#${listKey} .page_init_div .page_init_a').map(function () {
    return { text: this.textContent, red: $(this).hasClass('color-red') }; }).get();`);
}

function param(query, name) {
  const found = query.find(([key]) => key === name);
  return found ? found[1] : undefined;
}

describe('account centre', () => {
  let centre;
  let driver;

  // What of the account centre the page holds: its markup, its row templates, its own scripts, and
  // the pager strip and terminal catalogue that the page keeps from the start.
  const holding = `return { front: document.querySelectorAll('#front').length,
    rows: document.querySelectorAll('#myzjhorderlist_t_1').length, detail: typeof toOrderDetail,
    pager: document.querySelectorAll('#page_model').length, terminals: terminalList.length > 0 };`;

  before(async () => {
    centre = await startCentre({ orders: orderCount, atStart: (d) => d.executeScript(holding) });
    driver = centre.driver;
  });

  after(async () => stopCentre(centre));

  it('comes in the first time it is opened and only then, its controls tracked and reachable once', async () => {
    assert.deepEqual(centre.atStart, { front: 0, rows: 0, detail: 'undefined', pager: 1, terminals: true });
    assert.deepEqual(await driver.executeScript(holding), { front: 1, rows: 1, detail: 'function', pager: 1, terminals: true });
    await driver.executeScript(`document.getElementById('a_content_htm').click();
      document.getElementById('a_reriz_htm').click();`);
    await until(driver, "return $('#front').is(':visible')", 'account centre open again');
    assert.deepEqual(await driver.executeScript(holding), { front: 1, rows: 1, detail: 'function', pager: 1, terminals: true });

    const entry = "$('.reriz_l_menu_ul a.menu_a[data-track=\"my工厂地址\"]')";
    assert.equal(await driver.executeScript(`return ${entry}.attr('tabindex')`), '0');
    await driver.executeScript(`window.__tracked = []; window.baidutj = (...args) => window.__tracked.push(args);
      ${entry}.get(0).click();`);
    assert.deepEqual(await driver.executeScript('return window.__tracked'), [['导航', '点击', 'my工厂地址', '']]);
    await driver.executeScript('delete window.baidutj');
    await driver.executeScript("toRerizPage('front')");
  });

  it('frames sixteen sub-pages behind a menu of three groups and twelve entries', async () => {
    const menu = await driver.executeScript(`return {
      titles: $('.reriz_l_menu_ul li.title').map(function () { return $(this).text(); }).get(),
      entries: $('.reriz_l_menu_ul li.menu_li a.menu_a').map(function () {
        return [$(this).text(), $(this).attr('data-track'), $(this).find('i.icon').first().attr('class'),
          $(this).find('i.icon-xuanzhong').length]; }).get(),
      pages: $('.reriz_r_content_ul > li.reriz_r_content_li').map(function () {
        return this.id + ' ' + $(this).hasClass(this.id); }).get() };`);
    assert.deepEqual(menu.titles, ['订单管理', '用户信息', '活动管理']);
    assert.equal(menu.entries.length, 12 * 4);
    assert.deepEqual(menu.entries.slice(0, 4), ['拖车订单', 'my拖车订单', 'icon icon-order', 1]);
    assert.deepEqual(menu.entries.slice(44), ['积分兑换', 'my积分兑换', 'icon icon-jinlingyingcaiwangtubiao47', 1]);
    assert.equal(menu.pages.length, 16);
    assert.ok(menu.pages.every((page) => page.endsWith(' true')), menu.pages.join());

    await driver.findElement(By.xpath("//a[@data-track='my公司钱包']")).click();
    await until(driver, "return $('#myzjhwalletlist').is(':visible') && $('#myzjhwalletlist .page_init_div').html() !== ''",
      'wallet list');
    const shown = await driver.executeScript(`return {
      visible: $('.reriz_r_content_li:visible').map(function () { return this.id; }).get(),
      on: $('.reriz_l_menu_ul .menu_li.on').text(),
      company: $('#myzjhwalletlist_zjhcompanyname_').text(), balance: $('#myzjhwalletlist_walletTotal').text() };`);
    assert.deepEqual(shown.visible, ['myzjhwalletlist']);
    assert.equal(shown.on, '公司钱包');
    assert.equal(shown.company, '深圳账户测试有限公司');
    assert.equal(shown.balance, 'CNY 0');
  });

  it('shows the company\'s orders ten to a page with their status counts', async () => {
    const query = await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList',
      "$(\"a[data-track='my拖车订单']\").click()");
    assert.deepEqual(query, [['ListType', '100'], ['pager.pageSize', '10'], ['pager.currentPage', '1']]);
    const page = await driver.executeScript(`return {
      rows: $('#myzjhorderlist .table_div ul.td__ul').length,
      first: $('#myzjhorderlist .td__ul').first().children('li').first().text(),
      total: $('#myzjhorderlist .totalRecords').text(),
      all: $('#countAll').text(), finished: $('#count9').text() };`);
    assert.equal(page.rows, 10);
    assert.equal(page.first, '1');
    assert.equal(page.total, String(orderCount));
    assert.equal(page.all, String(orderCount));
    assert.equal(page.finished, String(orderCount / 10));
    screenshot('reriz-orders');

    await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList', "next('myzjhorderlist')");
    assert.equal(await driver.executeScript("return $('#myzjhorderlist .td__ul').first().children('li').first().text()"), '11');
    assert.deepEqual((await strip(driver, 'myzjhorderlist')).map((link) => link.text), ['1\u00a0', '2\u00a0', '3\u00a0', '4\u00a0', '5\u00a0', '6\u00a0']);
  });

  it('keeps a status category over page changes until a list is entered from the menu', async () => {
    let query = await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList', "$('#count9_a').click()");
    assert.equal(param(query, 'ListType'), '9');
    assert.equal(await driver.executeScript("return $('#count9_a').hasClass('color-blue') && !$('#countAll_a').hasClass('color-blue')"), true);
    assert.equal(await driver.executeScript("return $('#myzjhorderlist .td__ul').length"), 10);
    query = await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList', "next('myzjhorderlist')");
    assert.deepEqual(query, [['ListType', '9'], ['pager.pageSize', '10'], ['pager.currentPage', '2']]);
    query = await listRequest(driver, 'myzjhaccountlist', '/ordercenterlist/GetTailerList', "$(\"a[data-track='my拖车账单']\").click()");
    assert.deepEqual(query, [['ListType', '100'], ['pager.pageSize', '10'], ['pager.currentPage', '1'], ['search.orderStatus', '9']]);
    const settlement = await driver.executeScript("return $('#myzjhaccountlist .td__ul').first().children('li').eq(2).text()");
    assert.ok(['已结算', '未结算'].includes(settlement), settlement);
  });

  it('draws an empty result as the header alone, total 0 and no page numbers', async () => {
    await listRequest(driver, 'myzjhmyinvitelist', '/api/get.myinvite.user.list', "toRerizPage('myzjhmyinvitelist')");
    const empty = await driver.executeScript(`return {
      header: $('#myzjhmyinvitelist .table_div .th__ul').length, rows: $('#myzjhmyinvitelist .td__ul').length,
      total: $('#myzjhmyinvitelist .totalRecords').text(), numbers: $('#myzjhmyinvitelist .page_init_a').length,
      buttons: $('#myzjhmyinvitelist .page_init_div a').map(function () { return $(this).text(); }).get() };`);
    assert.deepEqual(empty, { header: 1, rows: 0, total: '0', numbers: 0, buttons: ['首页', '上一页', '下一页', '尾页'] });
  });

  it('centres the page-number strip on the page the server returned', async () => {
    const cases = [
      { pages: 20, page: 7, numbers: ['2', '3', '4', '5', '6', '7', '8', '9', '10', '11'] },
      { pages: 3, page: 2, numbers: ['1', '2', '3'] },
      { pages: 20, page: 1, numbers: ['1', '2', '3', '4', '5'] },
      { pages: 20, page: 19, numbers: ['14', '15', '16', '17', '18', '19', '20'] },
    ];
    for (const { pages, page, numbers } of cases) {
      await draw(driver, 'myzjhorderlist', { returnCode: 1, result: [],
        pageInfo: { pages, total: pages * 10, pageSize: 10, currentPageInit: page } }, page);
      const links = await strip(driver, 'myzjhorderlist');
      assert.deepEqual(links.map((link) => link.text.trim()), numbers, `page ${page} of ${pages}`);
      assert.deepEqual(links.filter((link) => link.red).map((link) => link.text.trim()), [String(page)]);
    }
    // Waits for the reply too, so that its page count cannot land in the next case's pager.
    const query = await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList',
      "$('#myzjhorderlist .page_init_a').filter(function () { return this.textContent.trim() === '19'; }).click()");
    assert.equal(param(query, 'pager.currentPage'), '19');
  });

  it('pages from 0 pages to page 0, and stays on page 1 going back', async () => {
    await draw(driver, 'myzjhmemberpointlist', { returnCode: 1, result: [],
      pageInfo: { pages: 0, total: 0, pageSize: 9, currentPageInit: 1 } }, 1);
    const cases = [['next', '0'], ['last', '0'], ['first', '1'], ['pre', '1']];
    for (const [button, page] of cases) {
      // The pager is set and clicked in one script, and each reply is drawn before the next click,
      // so no reply can change the page count under a click.
      const query = await listRequest(driver, 'myzjhmemberpointlist', '/api/get.bonus.detail.list',
        `pageInfo.currentPage = 1; pageInfo.pages = 0;
        $("#myzjhmemberpointlist .page_init_div a:contains('${{ next: '下一页', last: '尾页', first: '首页', pre: '上一页' }[button]}')").click()`);
      assert.equal(param(query, 'pager.currentPage'), page, button);
      assert.equal(param(query, 'pager.pageSize'), '9', button);
    }
  });

  it('cuts long contents and long balances and shows settlement states, numbering rows across pages', async () => {
    const content25 = '一二三四五六七八九十一二三四五六七八九十一二三四五';
    const content26 = `${content25}六`;
    await draw(driver, 'myzjhwalletlist', { returnCode: 1, pageInfo: { pages: 2, total: 18, pageSize: 9, currentPageInit: 2 },
      result: [
        { id: 1, createDate: '2026-11-30 17:33:20', content: content25, balance: 12.345 },
        { id: 2, content: content26, balance: '12.3' },
        { id: 3, content: '<b>粗</b>', balance: '' },
        { id: 4, balance: 0 },
        { id: 5, balance: '-7.899' },
      ] }, 2);
    const rows = await driver.executeScript(`return $('#myzjhwalletlist .td__ul').map(function () {
      const cells = $(this).children('li');
      return [[cells.eq(0).text(), cells.eq(1).text(), cells.eq(4).text(), cells.eq(7).text()]]; }).get();`);
    assert.deepEqual(rows, [
      ['10', '2026-11-30 17:33', content25, '12.34'],
      ['11', '', `${content26.substring(0, 22)}...`, '12.3'],
      ['12', '', '<b>粗</b>', ''],
      ['13', '', '', '0'],
      ['14', '', '', '-7.89'],
    ]);
    await draw(driver, 'myzjhaccountlist', { returnCode: 1, pageInfo: { pages: 1, total: 2, pageSize: 10, currentPageInit: 1 },
      result: [{ orderNo: 'DK1', verification: 2 }, { orderNo: 'DK2', verification: 0 }] });
    assert.deepEqual(await driver.executeScript(
      "return $('#myzjhaccountlist .td__ul').map(function () { return $(this).children('li').eq(2).text(); }).get()"),
    ['已结算', '未结算']);
    await draw(driver, 'myzjhaccountlist', { returnCode: 0, pageInfo: { pages: 0, total: 0, pageSize: 10, currentPageInit: 1 } });
    assert.equal(await driver.executeScript("return $('#myzjhaccountlist .td__ul').length"), 0);
  });

  it('sends filled filters in page order and leaves blank ones out', async () => {
    await driver.executeScript("toRerizPage('myzjhorderlist')");
    await until(driver, "return $('#myzjhorderlist').is(':visible')", 'order list');
    await driver.executeScript(`$('#myzjhorderlist_search_so').val('   ');
      $('#myzjhorderlist_search_containerNo').val('CSQU');
      $('#myzjhorderlist_search_terminalId').val('101');`);
    const query = await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList',
      "$('#myzjhorderlist .reriz_filter_div .reriz_btn_div').click()");
    assert.deepEqual(query, [['ListType', '100'], ['pager.pageSize', '10'], ['pager.currentPage', '1'],
      ['search.containerNo', 'CSQU'], ['search.terminalId', '101']]);
    const terminals = await driver.executeScript("return $('#myzjhorderlist .td__ul li:nth-child(6)').map(function () { return $(this).text(); }).get()");
    assert.ok(terminals.length > 0 && terminals.every((name) => name === '盐田国际'), terminals.join());
    // Entering the list again empties its filters.
    await listRequest(driver, 'myzjhorderlist', '/ordercenterlist/GetTailerList', "toRerizPage('myzjhorderlist')");
    assert.equal(await driver.executeScript("return $('#myzjhorderlist_search_containerNo').val() + $('#myzjhorderlist_search_terminalId').val()"), '');
  });

  it('picks a terminal for the filter from the server\'s catalogue', async () => {
    await driver.findElement(By.id('myzjhorderlist__terminalId')).click();
    await until(driver, "return $('#PoPy ._citys1 a').length > 0", 'terminal picker');
    await driver.executeScript("$('#PoPy ._citys1 a[data-id=\"205\"]').click()");
    assert.deepEqual(await driver.executeScript("return [$('#myzjhorderlist__terminalId').val(), $('#myzjhorderlist_search_terminalId').val()]"),
      ['黄埔新港', '205']);
  });

  it('sends the first and last day of the previous month for the preset "上月"', async () => {
    await listRequest(driver, 'myzjhwalletlist', '/api/get.wallet.list', "toRerizPage('myzjhwalletlist')");
    await driver.executeScript("$('#myzjhwalletlist .comiseo-daterangepicker-triggerbutton').click()");
    await until(driver, "return $('.comiseo-daterangepicker:visible li:contains(\"上月\")').length === 1", 'preset menu');
    const presets = await driver.executeScript(
      "return $('.comiseo-daterangepicker:visible .comiseo-daterangepicker-presets li').map(function () { return $(this).text(); }).get()");
    assert.deepEqual(presets, ['今天', '昨天', '过去7天', '过去一周', '当月', '上月', '今年']);
    await driver.executeScript("$('.comiseo-daterangepicker:visible li:contains(\"上月\")').click()");
    const now = new Date();
    const firstDay = new Date(now.getFullYear(), now.getMonth() - 1, 1);
    const lastDay = new Date(now.getFullYear(), now.getMonth(), 0);
    const day = (date) => `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
    const query = await listRequest(driver, 'myzjhwalletlist', '/api/get.wallet.list',
      "$('#myzjhwalletlist .reriz_filter_div .reriz_btn_div').click()");
    assert.deepEqual(query, [['ListType', '100'], ['pager.pageSize', '9'], ['pager.currentPage', '1'],
      ['search.createDate', day(firstDay)], ['search.createDateEnd', day(lastDay)]]);
    // Entering the list again clears the range.
    await listRequest(driver, 'myzjhwalletlist', '/api/get.wallet.list', "toRerizPage('myzjhwalletlist')");
    assert.equal(await driver.executeScript("return $('#myzjhwalletlist_search_createDate').val() + $('#myzjhwalletlist_search_createDateEnd').val()"), '');
  });

  it('shows the welcome figures and the company\'s orders by port area', async () => {
    // Waits for this opening's own reply: the figures of the first opening are still on the page,
    // and a reply that came in later would overwrite what the next cases draw.
    await driver.executeScript(`window.__statisticsDrawn = false;
      const original = showTerminalAndMonthData_;
      window.showTerminalAndMonthData_ = function (reply) {
        original(reply); window.showTerminalAndMonthData_ = original; window.__statisticsDrawn = true; };
      document.getElementById('a_reriz_htm').click();`);
    await until(driver, "return window.__statisticsDrawn && $('#front').is(':visible') && Highcharts.charts.filter(Boolean).length >= 2", 'statistics');
    const figures = await driver.executeScript(`return {
      user: $('#front_zjhusername_').text(), id: $('#front_zjhloginid_').text(), company: $('#front_zjhcompanyname_').text(),
      status: $('#front_zjhorgstatus_').text(), wallet: $('#front_walletTotal').text(), points: $('#front_bonusPointTotal').text(),
      counts: ['shekou', 'yict', 'huangpu', 'nansha'].map((id) => Number($('#' + id).text())) };`);
    assert.equal(figures.user, '王账户');
    assert.equal(figures.id, '(13800138000)');
    assert.equal(figures.company, '深圳账户测试有限公司');
    assert.equal(figures.status, '【企业已认证】');
    assert.equal(figures.wallet, '0');
    // A finished order earns a point per yuan of its total.
    const finishedTotal = centre.server.command('order', 'list').trim().split('\n').slice(1)
      .map((line) => line.split('\t')).filter((row) => row[7] === '9').reduce((sum, row) => sum + Number(row[5]), 0);
    assert.ok(finishedTotal > 0);
    assert.equal(figures.points, String(finishedTotal));
    assert.equal(figures.counts.reduce((a, b) => a + b, 0), orderCount);
    screenshot('reriz-front');
  });

  it('draws a zero total as pie values that are not numbers and counts of 0', async () => {
    // The server's own figures of the previous case are in before these are drawn.
    await until(driver, "return window.__statisticsDrawn && $('#nansha').text() !== '0'", 'statistics');
    await driver.executeScript(`showTerminalAndMonthData_({ returnCode: 1, result: {
      terminal: { total: 0, shekou: 0, yict: 0, huangpu: 0, nansha: 0 }, monthdata: [0, 0], startYear: 2026, startMonth: 1 } });`);
    const pie = await driver.executeScript(`const chart = $('#qt-pie').highcharts();
      return { values: chart.series[0].data.map((point) => String(point.y)), names: chart.series[0].data.map((point) => point.name),
        counts: ['shekou', 'yict', 'huangpu', 'nansha'].map((id) => $('#' + id).text()),
      };`);
    assert.deepEqual(pie.values, ['NaN', 'NaN', 'NaN', 'NaN']);
    assert.deepEqual(pie.names, ['蛇口', '盐田', '黄埔', '南沙']);
    assert.deepEqual(pie.counts, ['0', '0', '0', '0']);
  });

  it('starts the monthly series at the reply\'s month: November 2016 with eight months', async () => {
    await driver.executeScript(`showTerminalAndMonthData_({ returnCode: 1, result: {
      terminal: { total: 4, shekou: 1, yict: 1, huangpu: 1, nansha: 1 }, monthdata: [1, 2, 3, 4, 5, 6, 7, 8], startYear: 2016, startMonth: 11 } });`);
    const area = await driver.executeScript(`const chart = $('#qt-area').highcharts();
      return { x: chart.series[0].data.map((point) => point.x), labels: $('#qt-area .highcharts-xaxis-labels text').map(function () { return $(this).text(); }).get() };`);
    assert.equal(area.x.length, 8);
    assert.equal(area.x[0], Date.UTC(2016, 10, 1));
    assert.equal(area.x[7], Date.UTC(2017, 5, 1));
    assert.ok(area.labels.includes('16年11月'), area.labels.join());
  });

  it('falls back in January to six empty months starting in August of the year before', async () => {
    const start = await driver.executeScript(`const RealDate = Date;
      window.Date = class extends RealDate { constructor(...args) { super(...(args.length ? args : [2027, 0, 15, 12])); } };
      window.Date.UTC = RealDate.UTC;
      try {
        showTerminalAndMonthData_({ returnCode: 0, message: '请先登录' });
      } finally {
        window.Date = RealDate;
      }
      const series = $('#qt-area').highcharts().series[0];
      return { x: series.data.map((point) => point.x), y: series.data.map((point) => point.y),
        counts: ['shekou', 'yict', 'huangpu', 'nansha'].map((id) => $('#' + id).text()) };`);
    assert.equal(start.x[0], Date.UTC(2026, 7, 1));
    assert.equal(start.x[5], Date.UTC(2027, 0, 1));
    assert.deepEqual(start.y, [0, 0, 0, 0, 0, 0]);
    assert.deepEqual(start.counts, ['0', '0', '0', '0']);
  });

  it('draws the pie at 300 × 254 and the area chart at 500 × 290, side by side inside the page', async () => {
    await driver.executeScript(`showTerminalAndMonthData_({ returnCode: 1, result: {
      terminal: { total: 4, shekou: 1, yict: 1, huangpu: 1, nansha: 1 }, monthdata: [1, 2, 3, 4, 5, 6], startYear: 2026, startMonth: 8 } });`);
    const boxes = await driver.executeScript(`const box = (id) => { const r = document.getElementById(id).getBoundingClientRect();
        const chart = $('#' + id).highcharts(); return { left: r.left, right: r.right, width: chart.chartWidth, height: chart.chartHeight }; };
      const page = document.getElementById('front').getBoundingClientRect();
      return { pie: box('qt-pie'), area: box('qt-area'), pageRight: page.right,
        labels: $('#qt-area .highcharts-xaxis-labels text').map(function () { return $(this).text(); }).get() };`);
    assert.deepEqual([boxes.pie.width, boxes.pie.height], [300, 254]);
    assert.deepEqual([boxes.area.width, boxes.area.height], [500, 290]);
    assert.ok(boxes.pie.right <= boxes.area.left, JSON.stringify(boxes));
    assert.ok(boxes.area.right <= boxes.pageRight, JSON.stringify(boxes));
    assert.ok(boxes.labels.includes('27年01月'), boxes.labels.join());
    assert.ok(boxes.labels.every((label) => !label.includes('…')), boxes.labels.join());
    screenshot('reriz-front-charts');
  });

  it('shows counts of 0 and no charts to the next user who is not a shipper', async () => {
    centre.server.addUser('Abc+123!', '--mobile', '13800138099', '--name', '李车队',
      '--company', '车队统计测试公司', '--regtype', '1002');
    await driver.executeScript('exit();');
    await until(driver, 'return isonline_ == 0', 'signed out');
    await signIn(driver, '13800138099', 'Abc+123!', "return isonline_ == 1 && zjhregtype_ == '1002'", 'signed in as the second user');
    await driver.executeScript("document.getElementById('a_reriz_htm').click()");
    await until(driver, "return $('#front').is(':visible') && $('#front_zjhloginid_').text() === '(13800138099)'", 'the welcome page');
    const block = await driver.executeScript(`return {
      counts: ['shekou', 'yict', 'huangpu', 'nansha'].map((id) => $('#' + id).text()),
      charts: Highcharts.charts.filter((chart) => chart && ['qt-pie', 'qt-area'].includes(chart.renderTo.id)).length,
      drawn: $('#qt-pie, #qt-area').children().length };`);
    assert.deepEqual(block, { counts: ['0', '0', '0', '0'], charts: 0, drawn: 0 });
  });
});

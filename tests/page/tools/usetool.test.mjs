// The port tools in the real client on the stand-in server: the tools panel's entries and the
// home panel's tiles, the tool frame's geometry per site, the way back, the terminal query and
// the world port list. Frames are checked by the address they stand for (the host shows it in a
// view of its own, which the outside-site suite measures), the terminal window by what a
// stand-in desktop browser receives.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { sleep, waitFor } from '../../e2e/lib/desktop.mjs';
import { standInBrowser } from '../lib/browser.mjs';
import { startClient } from '../lib/client.mjs';
import { installPageClock, removePageClock, takeRequests, until } from '../lib/page.mjs';
import { startServer } from '../lib/server.mjs';
import { lastQuery, listRequest } from '../reriz/reriz.mjs';

const setting = (name) => {
  const value = process.env[`DRAYKO_${name}`];
  if (value === undefined) throw new Error(`DRAYKO_${name} is not set (the suite runs through ctest)`);
  return value;
};
const site = (name) => setting(`SITE_${name}`);
const tracking = (path, id, options) => `${site('TRACKING')}${path}?companyid=${encodeURIComponent(id)}&${options}`;

// Where each tool leads, worked out from the build's settings rather than from the page.
const pages = {
  sea: tracking('/CargoTracking/SeaTracking', setting('TRACKING_SEA_ID'), 'themes=blue&showGuid=N'),
  terminal: tracking('/terminal/terminaltracking', setting('TRACKING_ID'), 'themes=blue&border=y'),
  customs: tracking('/cargoTracking/CustomsTracking', setting('TRACKING_ID'), 'themes=blue&border=y'),
  air: tracking('/cargoTracking/AirTracking', setting('TRACKING_ID'), 'themes=blue&border=y'),
  portlinkage: `${site('TRACKING')}/Terminal/PortLinkage`,
  hscode: `${site('HSCODE')}/api/tools/hscode.html`,
  schedule: `${site('SCHEDULE')}/#!/routes`,
  trade: `${site('TRADE')}/wmsw/`,
  credit: `${site('CREDIT')}/corp-query-homepage.html`,
  parcel: `${site('PARCEL')}/frame/index.html`,
  violation: `${site('VIOLATION')}/bd#&index`,
  provincialViolation: `${site('PROVINCIAL_VIOLATION')}/wfcx/query.jsp`,
  dcb: `${site('DCB')}/web/dcblink/container-info-public`,
  edi: `${site('EDI')}/hpedi/trn/login.aspx`,
  shiptrack: `${site('SHIPTRACK')}/shiptracker/shipinit.do?method=forIndex`,
  quotes: `${site('QUOTES')}/center/forexlist.html?bank=boc#3_6`,
  trademark: `${site('TRADEMARK')}/zscq/search/jsp/vBrandSearchIndex.jsp`,
  booking: `${site('BOOKING')}/CommonSearch_toSearchSo.shtml`,
};
const yictPrefix = `${site('YICT')}/pqs_revision/pages/jsp/popuPublic.jsp?t=`;

describe('port tools', () => {
  let server;
  let client;
  let driver;
  let root;
  let browser;

  const show = (panel) => driver.executeScript(
    `toIframe(document.getElementById(arguments[0] === 'home_content_ul' ? 'a_content_htm' : 'a_usetool_htm'), arguments[0])`,
    panel);
  const visiblePanels = () => driver.executeScript(
    "return $('.about_content_ul:visible').map(function () { return this.id; }).get()");
  const frameSrc = () => driver.executeScript(
    "var frame = document.getElementById('iframe_other'); return frame.getAttribute('data-site') || frame.getAttribute('src')");

  before(async () => {
    server = await startServer();
    root = mkdtempSync(join(tmpdir(), 'drayko-tools-'));
    browser = standInBrowser(root);
    client = await startClient({ env: browser.env });
    driver = client.driver;
    await until(driver, "return document.querySelectorAll('.menu .menu_selected').length === 1", 'start-up');
  });

  after(async () => {
    try {
      await client?.stop();
      client?.removeHome();
    } finally {
      await server?.stop();
      if (root) rmSync(root, { recursive: true, force: true });
    }
  });

  it('the tracking panels load the sea and terminal pages with the page, under a strip at the right', async () => {
    const frames = await driver.executeScript(`return ['terminal', 'terminal2'].map(function (id) {
      var frame = document.getElementById(id);
      return [frame.getAttribute('data-site'), frame.width, frame.height, frame.getAttribute('frameborder'),
        $(frame).closest('.about_content_ul').attr('id')]; })`);
    assert.deepEqual(frames, [[`${pages.sea}#`, '988', '565', '0', 'cargotrace_htm'],
      [pages.terminal, '988', '565', '0', 'portquery_htm']]);
    await driver.findElement(By.id('a_cargotrace_htm')).click();
    const strip = await driver.executeScript(`var r = $('#cargotrace_htm .tracking_strip')[0].getBoundingClientRect();
      return [r.top, r.left, r.width, r.height, getComputedStyle($('#cargotrace_htm .tracking_strip')[0]).backgroundColor];`);
    assert.deepEqual(strip, [120, 982, 17, 570, 'rgb(255, 255, 255)']);
  });

  it('the tools panel keeps its two columns, the three tiles in a row and the boxes two by two inside the panel', async () => {
    await driver.findElement(By.id('a_usetool_htm')).click();
    const box = await driver.executeScript(`function rect(el) { var r = el.getBoundingClientRect();
        return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)]; }
      var panel = document.getElementById('usetool_htm').getBoundingClientRect();
      return { panel: [panel.top, panel.bottom], left: rect($('.usetool_left_li')[0]), right: rect($('.usetool_right_li')[0]),
        tiles: $('.usetool_tile').map(function () { return [rect(this)]; }).get(),
        boxes: $('.usetool_box').map(function () { return [rect(this)]; }).get() };`);
    assert.equal(box.left[2], 200);
    assert.equal(box.right[2], 792);
    assert.deepEqual(box.tiles.map(([, top, width, height]) => [top, width, height]), Array(3).fill([box.tiles[0][1], 259, 100]));
    const [b1, b2, b3, b4] = box.boxes;
    assert.deepEqual([b1[1] === b2[1], b3[1] === b4[1], b1[0] === b3[0], b2[0] === b4[0], b3[1] > b1[1]], [true, true, true, true, true]);
    assert.ok(box.boxes.every(([left, top, width, height]) => width === 394 && height === 160
      && left + width <= box.right[0] + box.right[2] && top + height <= box.panel[1]), JSON.stringify(box));
  });

  it('cuts the tool frame to each site\'s useful part, the base for every other site', async () => {
    const base = { width: '998px', height: '528px', top: '0px', left: '0px', scrolling: 'no', overflowY: 'hidden', strip: false };
    const rows = [
      ['base', pages.hscode, base],
      ['DCB', pages.dcb, { ...base, height: '750px', top: '-260px', left: '-212px' }],
      ['parcel', pages.parcel, { ...base, scrolling: 'yes', overflowY: 'auto', strip: true }],
      ['quotes', pages.quotes, { ...base, height: '980px', top: '-445px', left: '-185px' }],
      ['carrier booking', pages.booking, { ...base, width: '715px', height: '600px', top: '-115px' }],
      ['provincial violation', pages.provincialViolation, { ...base, height: '760px', top: '-260px' }],
      ['base after the others', pages.credit, base],
    ];
    const advance = await installPageClock(driver);
    try {
      for (const [name, address, expected] of rows) {
        await show('usetool_htm');
        await driver.executeScript('preToIframe(null, arguments[0])', address);
        await advance(349);
        assert.deepEqual(await visiblePanels(), ['usetool_htm'], `${name}: the panel waits 350 ms`);
        await advance(1);
        assert.deepEqual(await visiblePanels(), ['usetool_content_ul_other'], name);
        const seen = await driver.executeScript(`var frame = document.getElementById('iframe_other');
          var style = getComputedStyle(frame); var area = $(frame).closest('.usetool_content_li')[0].getBoundingClientRect();
          return { width: style.width, height: style.height, top: style.top, left: style.left,
            scrolling: frame.getAttribute('scrolling'), overflowY: style.overflowY, strip: $('#shied_other').is(':visible'),
            src: frame.getAttribute('data-site'), area: [area.width, area.height, getComputedStyle($(frame).closest('.usetool_content_li')[0]).overflow],
            selected: $('.menu .menu_selected').attr('id') };`);
        assert.deepEqual(seen, { ...expected, src: address, area: [998, 528, 'hidden'], selected: 'li_usetool_htm' }, name);
      }
    } finally {
      await removePageClock(driver);
    }
  });

  it('the return link blanks the frame only from the tool frame panel', async () => {
    // From the tools panel: were the tool frame panel still shown, the wait below would end at
    // once and this entry's delayed switch would land in the middle of what follows.
    await show('usetool_htm');
    await driver.executeScript('preToIframe(null, arguments[0])', pages.hscode);
    await until(driver, "return $('#usetool_content_ul_other').is(':visible')", 'the tool frame panel');
    await driver.findElement(By.id('usetool_return_span_other')).click();
    assert.deepEqual(await visiblePanels(), ['usetool_htm']);
    assert.equal(await frameSrc(), 'about:blank');

    // A platform page whose load failed leaves the host's notice in srcdoc; the next address
    // replaces it.
    await driver.executeScript("document.getElementById('iframe_other').srcdoc = '<p>无法访问该网站</p>'");
    assert.equal(await driver.executeScript(`preToIframe(null, arguments[0]);
      return document.getElementById('iframe_other').getAttribute('srcdoc');`, pages.trade), null);
    await until(driver, "return $('#usetool_content_ul_other').is(':visible')", 'the tool frame panel');
    await driver.findElement(By.id('a_content_htm')).click();
    assert.equal(await frameSrc(), pages.trade, 'leaving by the top menu keeps the page');
    for (const panel of ['usetool_content_ul_worldport', 'usetool_content_ul_container', 'usetool_content_ul_sct']) {
      await show(panel);
      await driver.findElement(By.css(`#${panel} .usetool_return_a`)).click();
      assert.deepEqual(await visiblePanels(), ['usetool_htm'], panel);
      assert.equal(await frameSrc(), pages.trade, panel);
    }
  });

  it('every entry of the tools panel and every home tile reaches its target and reports its label', async () => {
    const frame = (page) => ({ frame: page });
    const panel = (id) => ({ panel: id });
    const none = { none: true };
    const entries = [
      ['left', '海运跟踪', 'ut海运跟踪', frame(pages.sea)],
      ['left', '码头查询', 'ut码头查询', frame(`${pages.terminal}#`)],
      ['left', '报关查询', 'ut报关查询', frame(pages.customs)],
      ['left', 'HS编码', 'utHS编码', frame(pages.hscode)],
      ['left', '船期查询', 'ut船期查询', frame(pages.schedule)],
      ['left', '全球港口', 'ut全球港口', panel('usetool_content_ul_worldport')],
      ['left', '柜号校验', 'ut柜号校验', panel('usetool_content_ul_container')],
      ['left', '装箱大师', 'ut装箱大师', none],
      ['left', '外贸实务', 'ut外贸实务', frame(pages.trade)],
      ['left', '企业信用', 'ut企业信用', frame(pages.credit)],
      ['left', '快递查询', 'ut快递查询', frame(pages.parcel)],
      ['left', '车辆违章', 'ut车辆违章', frame(pages.violation)],
      ['right', 'YICT码头', 'utYICT码头', { browser: yictPrefix }],
      ['right', 'SCT/CCT码头', 'utSCT码头', panel('usetool_content_ul_sct')],
      ['right', 'DCB码头', 'utDCB码头', frame(pages.dcb)],
      ['right', '海运跟踪', 'ut海运跟踪2', frame(pages.sea)],
      ['right', '码头查询', 'ut码头查询2', frame(pages.terminal)],
      ['right', '堆场预约', 'ut堆场预约2', none],
      ['right', '报关查询', 'ut报关查询2', frame(pages.customs)],
      ['right', '海关车次确认', 'ut海关车次确认2', frame(pages.edi)],
      ['right', '空运跟踪', 'ut空运跟踪2', frame(pages.air)],
      ['right', '船舶定位', 'ut船舶定位2', frame(pages.shiptrack)],
      ['right', 'HS编码', 'utHS编码2', frame(pages.hscode)],
      ['right', '全球港口', 'ut全球港口2', panel('usetool_content_ul_worldport')],
      ['right', '船期查询', 'ut船期查询2', frame(pages.schedule)],
      ['right', '汇率查询', 'ut汇率查询2', frame(pages.quotes)],
      ['right', '国际快递', 'ut国际快递2', none],
      ['right', '柜号校验', 'ut柜号校验2', panel('usetool_content_ul_container')],
      ['right', '装箱大师', 'ut装箱大师2', none],
      ['right', '知识产权', 'ut知识产权2', frame(pages.trademark)],
      ['right', '外贸实务', 'ut外贸实务2', frame(pages.trade)],
      ['right', '企业信用', 'ut企业信用2', frame(pages.credit)],
      ['right', '快递查询', 'ut快递查询2', frame(pages.parcel)],
      ['right', '车辆违章', 'ut车辆违章2', frame(pages.provincialViolation)],
      ['home', '', '首页海运跟踪', frame(pages.sea)],
      ['home', '海运跟踪', '首页海运跟踪2', frame(pages.sea)],
      ['home', '', '首页港区查询', frame(pages.portlinkage)],
      ['home', '港区查询', '首页港区查询2', frame(pages.portlinkage)],
      ['home', '', '首页船期查询', frame(pages.schedule)],
      ['home', '船期查询', '首页船期查询2', frame(pages.schedule)],
      ['home', '', '首页HS编码', frame(pages.hscode)],
      ['home', 'HS编码', '首页HS编码2', frame(pages.hscode)],
      ['home', '', '首页提箱查询', frame(pages.booking)],
      ['home', '提箱查询', '首页提箱查询2', frame(pages.booking)],
      ['home', '', '首页企业信用', frame(pages.credit)],
      ['home', '企业信用', '首页企业信用2', frame(pages.credit)],
      ['home', '', '首页报关查询', frame(pages.customs)],
      ['home', '报关查询', '首页报关查询2', frame(pages.customs)],
      ['home', '', '首页快递查询', frame(pages.parcel)],
      ['home', '快递查询', '首页快递查询2', frame(pages.parcel)],
    ];
    const places = { left: '.usetool_left_li', right: '.usetool_right_li', home: '.home_tool_ul' };
    // Every labelled link of the two columns is in the table, and nothing else is.
    const columns = await driver.executeScript(
      "return $('.usetool_left_li a[data-track], .usetool_right_li a[data-track]').map(function () { return $(this).attr('data-track'); }).get()");
    assert.deepEqual(columns.sort(), entries.filter(([place]) => place !== 'home').map(([, , track]) => track).sort());
    await driver.executeScript(`window.__tracked = [];
      const original = baidutj;
      window.baidutj = function (category, action, label, value) { window.__tracked.push(label); return original.apply(this, arguments); };`);

    for (const [place, text, track, target] of entries) {
      const what = `${place} ${track}`;
      await show(place === 'home' ? 'home_content_ul' : 'usetool_htm');
      await driver.executeScript(`document.getElementById('iframe_other').setAttribute('data-site', 'about:blank');
        window.__tracked = [];`);
      const opened = browser.opened().length;
      const link = await driver.findElement(By.css(`${places[place]} a[data-track='${track}']`));
      assert.equal((await link.getText()).trim(), text, what);
      await link.click();
      if (target.frame) {
        await until(driver, "return $('#usetool_content_ul_other').is(':visible')", what);
        assert.equal(await frameSrc(), target.frame, what);
      } else if (target.panel) {
        assert.deepEqual(await visiblePanels(), [target.panel], what);
      } else if (target.browser) {
        await waitFor(what, () => browser.opened().length > opened);
        assert.ok(browser.opened().at(-1).startsWith(target.browser), `${what}: ${browser.opened().at(-1)}`);
        assert.deepEqual(await visiblePanels(), ['usetool_htm'], what);
      } else {
        await sleep(500);
        assert.deepEqual(await visiblePanels(), ['usetool_htm'], what);
        assert.equal(await frameSrc(), 'about:blank', what);
        assert.equal(browser.opened().length, opened, what);
      }
      assert.deepEqual(await driver.executeScript('return window.__tracked'), [track], what);
      assert.equal(await driver.executeScript("return $('.menu .menu_selected').attr('id')"), 'li_usetool_htm', what);
    }
  });

  it('the terminal query fills the cells of the container\'s record and starts blank on every visit', async () => {
    await show('usetool_content_ul_sct');
    const field = await driver.findElement(By.id('NeedSearchNumber'));
    await field.sendKeys('csqu3054383');
    await driver.findElement(By.css('#usetool_content_ul_sct .sct_search_label')).click();
    assert.equal(await field.getAttribute('value'), 'CSQU3054383', 'upper-cased when left');
    await driver.findElement(By.id('SearchBtnId')).click();
    await until(driver, "return $('#text_ContainerNbr').text() === 'CSQU3054383'", 'the record');
    const cells = await driver.executeScript(`return ['dbid', 'LineId', 'Location', 'Vgm', 'ReleaseStatus', 'OutTime', 'CIQ']
      .map(function (name) { return $('#text_' + name).text(); })`);
    assert.deepEqual(cells, ['SCT', 'COS', '船上', '16480', '已放行', '2025-12-16 10:00', '2025-12-15 16:20']);
    // A value longer than its cell is cut short on screen; its tooltip holds the whole of it.
    assert.deepEqual(await driver.executeScript(`return $('#usetool_content_ul_sct td[id^="text_"]')
      .filter(function () { return this.textContent !== this.title; }).map(function () { return this.id; }).get()`), []);

    await show('usetool_content_ul_sct');
    assert.deepEqual(await driver.executeScript(
      "return [$('#NeedSearchNumber').val(), $('#usetool_content_ul_sct td[id^=\"text_\"]').filter(function () { return this.innerHTML !== '' || this.title !== ''; }).length]"),
    ['', 0]);
    await field.sendKeys('TGHU8765436');
    await driver.findElement(By.id('SearchBtnId')).click();
    await until(driver, "return $('#text_ContainerNbr').text() === 'TGHU8765436'", 'the second record');
    assert.equal(await driver.executeScript("return $('#text_Vgm').text()"), '', 'a record without VGM leaves its cell empty');

    // An unknown number is answered with returnCode 0: the cells stay as they were.
    await takeRequests(driver);
    await field.clear();
    await field.sendKeys('CMAU4521070');
    await driver.findElement(By.id('SearchBtnId')).click();
    await waitFor('the unknown number sent', async () => (await lastQuery(driver, '/api/query.sct')) !== null);
    await sleep(300);
    assert.equal(await driver.executeScript("return $('#text_ContainerNbr').text()"), 'TGHU8765436');

    // An empty number sends nothing.
    await field.clear();
    await driver.findElement(By.id('SearchBtnId')).click();
    await sleep(300);
    assert.equal(await lastQuery(driver, '/api/query.sct'), null);
  });

  it('the terminal query puts a reply in as text, ignores fields without a cell and keeps cells without a field', async () => {
    server.command('terminal', 'container', 'add', 'OOLU1882560', 'LineId=<b>OOL</b>',
      'Location=<img src=x onerror="window.__ran = 1">');
    await show('usetool_content_ul_sct');
    await driver.findElement(By.id('NeedSearchNumber')).sendKeys('OOLU1882560');
    await driver.findElement(By.id('SearchBtnId')).click();
    await until(driver, "return $('#text_ContainerNbr').text() === 'OOLU1882560'", 'the record with markup');
    await sleep(200);
    assert.deepEqual(await driver.executeScript(
      "return [$('#text_LineId').text(), $('#text_Location').text(), $('#usetool_content_ul_sct img, #usetool_content_ul_sct b').length, window.__ran]"),
    ['<b>OOL</b>', '<img src=x onerror="window.__ran = 1">', 0, null]);

    // A reply with a field no cell shows, handed in by a stand-in transport.
    await driver.executeScript(`window.__jsonp = jsonp_;
      jsonp_ = function (path, success) { success({ returnCode: 1, result: { Vgm: 7300, NoSuchCell: 'x', constructor: 'y' } }); };
      $('#text_IMO').text('kept');`);
    try {
      await driver.findElement(By.id('SearchBtnId')).click();
      assert.deepEqual(await driver.executeScript(
        "return [$('#text_Vgm').text(), $('#text_IMO').text(), $('#text_LineId').text(), $('[id=\"text_NoSuchCell\"]').length]"),
      ['7300', 'kept', '<b>OOL</b>', 0]);
    } finally {
      await driver.executeScript('jsonp_ = window.__jsonp;');
    }
  });

  it('the world port list pages ten at a time and keeps its keyword across pages and visits', async () => {
    await show('usetool_htm');
    const first = await listRequest(driver, 'usetool_content_ul_worldport', '/api/query.world.port',
      "$(\".usetool_left_li a[data-track='ut全球港口']\").click()");
    assert.deepEqual(first, [['ListType', '100'], ['pager.pageSize', '10'], ['pager.currentPage', '1']]);
    const rows = () => driver.executeScript(`return $('#usetool_content_ul_worldport .table_div ul.td__ul').map(function () {
      return { cells: $(this).children('li').map(function () { return $(this).text(); }).get(),
        id: $(this).find('input[id^="infoid_"]').val() }; }).get()`);
    const page1 = await rows();
    assert.equal(page1.length, 10);
    assert.deepEqual(page1[0].cells, ['1', 'CNSHK', '蛇口', 'SHEKOU', '中国', '华南']);
    assert.match(page1[0].id, /^\d+$/);

    const keyword = await driver.findElement(By.id('usetool_content_ul_worldport_search_worldPortNo'));
    await keyword.sendKeys('cn');
    const search = await listRequest(driver, 'usetool_content_ul_worldport', '/api/query.world.port',
      "$('#usetool_content_ul_worldport_search_worldPortNo').blur(); $('#queryWorldPortBtnId').click()");
    assert.equal(await keyword.getAttribute('value'), 'CN');
    assert.deepEqual(search.at(-1), ['search.worldPortNo', 'CN']);
    const total = Number(await driver.executeScript("return $('#usetool_content_ul_worldport .totalRecords').text()"));
    assert.ok(total > 10, `total ${total}`);

    const next = await listRequest(driver, 'usetool_content_ul_worldport', '/api/query.world.port',
      "$('#usetool_content_ul_worldport .page_init_div a:contains(\"下一页\")').click()");
    assert.deepEqual(next, [['ListType', '100'], ['pager.pageSize', '10'], ['pager.currentPage', '2'], ['search.worldPortNo', 'CN']]);
    const page2 = await rows();
    assert.equal(page2[0].cells[0], '11');
    assert.ok(page2.every(({ cells }) => `${cells[1]}${cells[3]}`.includes('CN')), JSON.stringify(page2));

    await driver.findElement(By.id('a_content_htm')).click();
    await show('usetool_htm');
    const again = await listRequest(driver, 'usetool_content_ul_worldport', '/api/query.world.port',
      "$(\".usetool_right_li a[data-track='ut全球港口2']\").click()");
    assert.deepEqual(again, [['ListType', '100'], ['pager.pageSize', '10'], ['pager.currentPage', '1'], ['search.worldPortNo', 'CN']]);
  });
});

// The server access layer in the real page: the route table's addresses and parameter order,
// the session check's outcomes, analytics, the form token and the submit guard.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { needPart } from '../lib/page.mjs';
import { serverAddress } from '../lib/server.mjs';
import { installPageClock, removePageClock, startAccountServer, startPage, takeRequests, until } from './session.mjs';
import { validatorCases } from './validator-cases.mjs';

describe('server access layer', () => {
  let server;
  let client;
  let driver;
  before(async () => {
    server = await startAccountServer();
    client = await startPage();
    driver = client.driver;
    await driver.executeScript('performance.setResourceTimingBufferSize(1000);');
    // Some routes hand their replies to the account centre's own scripts.
    await needPart(driver, 'account');
  });
  after(async () => {
    await client?.stop();
    client?.removeHome();
    await server?.stop();
  });

  test('every route requests its path with its parameters in order, then callback and _', async () => {
    const listQuery = '?ListType=100&pager.pageSize=10&pager.currentPage=1&search.bargainNo=' +
      encodeURIComponent('运单 1');
    const expected = [
      ['province', { type: 1 }, '/assitantapi/get.province.list.jsonp'],
      ['city', { type: 1, provinceId: '44' }, '/assitantapi/get.city.list.jsonp?provinceId=44'],
      ['city', { type: 1, provinceId: '广东 &x' }, '/assitantapi/get.city.list.jsonp?provinceId=%E5%B9%BF%E4%B8%9C%20%26x'],
      ['district', { type: 1, cityId: '' }, '/assitantapi/get.district.list.jsonp?cityId='],
      ['location', { type: 1, districtId: '440306' }, '/assitantapi/get.location.list.jsonp?districtId=440306'],
      ...['cyreservation', 'shippingtail', 'isweight', 'customstype', 'estimategrossweight', 'doublecontainer',
        'containertype', 'orgwallet'].map((route) => [route, null, `/assitantapi/get.${route}.list.jsonp`]),
      ['myzjhorderlist', { params: listQuery }, `/ordercenterlist/GetTailerList${listQuery}`],
      ['myzjhaccountlist', { params: listQuery }, `/ordercenterlist/GetTailerList${listQuery}`],
      ['myzjhuseaddresslist', { params: listQuery }, `/amd/getUsageAddressList${listQuery}`],
      ['myzjhmyinvitelist', { params: listQuery }, `/api/get.myinvite.user.list${listQuery}`],
      ['myzjhwalletlist', { params: listQuery }, `/api/get.wallet.list${listQuery}`],
      ['myzjhworkmatelist', { params: listQuery }, `/aperm/vendor/getUserList/hil${listQuery}`],
      ['myzjhmemberpointlist', { params: listQuery }, `/api/get.bonus.detail.list${listQuery}`],
      ['usetool_content_ul_worldport', { params: listQuery }, `/api/query.world.port${listQuery}`],
      ['orderdetail', { params: '?i=0&id=7', id: 7 }, '/api/get.consign.order.single?i=0&id=7'],
      ['saveevaluate', { params: '?i=0&orderId=7&score=5' }, '/amd/save.evaluate?i=0&orderId=7&score=5'],
      ['allterminal', {}, '/api/get.all.terminal'],
      ['usersession', { id: 'queryprice' }, '/api/get.user.session'],
    ];
    await takeRequests(driver);
    await driver.executeScript(`
      for (const [route, params] of arguments[0]) ajax_(route, params);
      ajax_('', { type: 1 });
      ajax_(null, null);`, expected);
    await until(driver, `return performance.getEntriesByType('resource').length >= ${expected.length}`, 'requests');
    const seen = (await takeRequests(driver)).map((url) => {
      assert.ok(url.startsWith(serverAddress + '/'), url);
      const match = /^(.*?)[?&]callback=(jQuery\d+_\d+)&_=(\d+)$/.exec(url.slice(serverAddress.length));
      assert.ok(match, `callback and _ end the query: ${url}`);
      return match[1];
    });
    assert.deepEqual(seen.sort(), expected.map(([, , path]) => path).sort());
  });

  test('catalogue replies: a parent id keeps the level list, an empty one the whole level', async () => {
    await driver.executeScript(`
      window.__consumed = [];
      window.getCity_2 = (obj, list, id) => window.__consumed.push([obj, list.length, id]);
      cityList = ['kept']; allCityList = [];
      ajax_('city', { type: 1, provinceId: '', obj: 'input' });`);
    await until(driver, 'return allCityList.length > 0', 'all cities');
    const state = await driver.executeScript('return [cityList, window.__consumed];');
    assert.deepEqual(state, [['kept'], [['input', 1, '']]]);

    await driver.executeScript(`
      terminalList = [];
      ajax_('allterminal', {});
      ajax_('city', { type: 2, provinceId: '', obj: 'input' });`);
    await until(driver, 'return terminalList.length > 0', 'terminals');
    await driver.sleep(300);
    assert.equal(await driver.executeScript('return window.__consumed.length'), 1, 'type other than 1 is not used');
    await driver.executeScript('delete window.getCity_2;');
  });

  test('setUserSession: names, contexts and what is shown', async () => {
    // Stand-ins for the account centre's loaders, which record that they ran.
    await driver.executeScript(`
      window.__ran = [];
      for (const name of ['getRerizFront', 'getRoleList', 'getTerminalAndMonthData', 'autoLogin_']) {
        window['__saved_' + name] = window[name];
        window[name] = (...args) => window.__ran.push([name, ...args].join(':'));
      }
      // The account centre's welcome page is the shown sub-page.
      document.getElementById('front').style.display = 'block';`);
    const live = (name) => ({ returnCode: 1, result: { loginid: '13800138000', name, orgStatus: '1', regType: '1001',
      companyName: '深圳测试', roleids: ',11,', PRETOKEN: 'x' } });
    const cases = [
      ['five characters kept', live('张三丰大侠'), 'queryprice', { user: '张三丰大侠', online: 1, ran: [] }],
      ['six characters cut', live('张三丰大侠客'), 'queryprice', { user: '张三丰大侠...', online: 1, ran: [] }],
      ['account centre loads and shows', live('Li'), 'reriz',
        { user: 'Li', online: 1, ran: ['getRerizFront', 'getRoleList', 'getTerminalAndMonthData'], panel: true }],
      ['no context: ignored', { returnCode: 0 }, '', { user: 'Li', online: 1, ran: [] }],
      ['no reply: ignored', null, 'reriz', { user: 'Li', online: 1, ran: [] }],
      ['gone, rate query, no auto-login: only the flag', { returnCode: 0, result: null }, 'queryprice',
        { user: 'Li', online: 0, ran: [], login: false }],
      ['gone, account centre, no login id: sign-in form', { returnCode: 0 }, 'reriz',
        { online: 0, ran: [], login: true, loginid: null }],
      ['gone, remembered login with auto-login: automatic sign-in', { returnCode: 0 }, 'queryprice',
        { online: 0, ran: ['autoLogin_:queryprice'], login: false, loginid: '13800138000', auto: '1' }],
    ];
    for (const [name, reply, context, want] of cases) {
      const got = await driver.executeScript(`
        const [reply, context, want] = arguments;
        window.__ran = [];
        $('.reriz_login_ul, .reriz_content_ul').hide();
        if ('loginid' in want) zjhloginid_ = want.loginid;
        zjhautologin_ = want.auto || null;
        setUserSession(reply, context);
        const visible = (sel) => getComputedStyle(document.querySelector(sel)).display !== 'none';
        return { user: zjhusername_, online: isonline_, ran: window.__ran, panel: visible('#reriz_content_ul'),
          login: visible('#reriz_login_ul'), roles: zjhroleids_ };`, reply, context, want);
      assert.equal(got.online, want.online, name);
      assert.deepEqual(got.ran, want.ran, name);
      if ('user' in want) assert.equal(got.user, want.user, name);
      if ('panel' in want) assert.equal(got.panel, want.panel, name);
      if ('login' in want) assert.equal(got.login, want.login, name);
    }
    await driver.executeScript(`
      document.getElementById('front').style.display = 'none';
      window.__ran = [];
      setUserSession(arguments[0], 'reriz');`, live('Li'));
    assert.deepEqual(await driver.executeScript('return window.__ran'), ['getRerizFront', 'getRoleList'],
      'statistics only while the welcome page shows');
    await driver.executeScript(`
      document.getElementById('front').style.display = '';
      $('.reriz_content_ul').hide();
      for (const name of ['getRerizFront', 'getRoleList', 'getTerminalAndMonthData', 'autoLogin_']) {
        window[name] = window['__saved_' + name];
      }
      zjhloginid_ = null; zjhautologin_ = null; isonline_ = 0;`);
  });

  test('baidutj: an event loads the tracking page with token and JSON; without action nothing', async () => {
    const src = () => driver.executeScript("return document.getElementById('tongji_ifr').getAttribute('src')");
    const token = await driver.executeScript('return token_');
    assert.ok(token >= 0 && token < 1);
    await driver.executeScript("baidutj('订单', '提交', '运价 & 订车', '1');");
    const event = JSON.stringify({ category: '订单', action: '提交', opt_label: '运价 & 订车', opt_value: '1' });
    assert.equal(await src(), `${serverAddress}/zs1/zs_tj.htm?token=${token}&obj=${encodeURIComponent(event)}`);
    for (const call of ["baidutj('订单', '', 'x', '')", "baidutj('', '点击', 'x', '')", "baidutj('订单')"]) {
      await driver.executeScript(call);
      assert.equal(await src(), `${serverAddress}/zs1/zs_tj.htm?token=${token}&obj=${encodeURIComponent(event)}`, call);
    }
    await driver.executeScript("document.getElementById('a_queryprice_htm').click();");
    const clicked = JSON.stringify({ category: '导航', action: '点击', opt_label: '导航运价查询', opt_value: '' });
    assert.equal(await src(), `${serverAddress}/zs1/zs_tj.htm?token=${token}&obj=${encodeURIComponent(clicked)}`);
    const next = await driver.executeScript('return [getToken(), token_];');
    assert.equal(next[0], next[1]);
    assert.notEqual(next[0], token);
  });

  test('setPageInfo sets only the fields given', async () => {
    const info = await driver.executeScript(`
      setPageInfo(5, 42, 10, null, 2);
      setPageInfo(null, null, null, 1, null);
      return pageInfo;`);
    assert.deepEqual(info, { pages: 5, total: 42, pageSize: 10, currentPageInit: 1, currentPage: 2 });
  });

  test('a submission whose reply never comes frees the guard after 20 s; a newer one keeps it', async () => {
    const advance = await installPageClock(driver);
    try {
      const guard = () => driver.executeScript('return isSubmit');
      await driver.executeScript('isSubmit = true;');
      await advance(19999);
      assert.equal(await guard(), true);
      await advance(1);
      assert.equal(await guard(), false);

      await driver.executeScript('isSubmit = true;');
      await advance(10000);
      await driver.executeScript('isSubmit = false; isSubmit = true;');
      await advance(10000);
      assert.equal(await guard(), true, 'the first submission\'s watchdog leaves the second alone');
      await advance(10000);
      assert.equal(await guard(), false);
    } finally {
      await removePageClock(driver);
    }
  });

  test('the validator table gives the same answers inside the page', async () => {
    const answers = await driver.executeScript(
      'return arguments[0].map(([expression]) => (0, eval)("(" + expression + ")"));', validatorCases);
    assert.deepEqual(answers, validatorCases.map(([, expected]) => expected));
  });

  // An emoji is two UTF-16 units: the cuts count characters and keep it whole.
  test('the page\'s cuts keep an emoji whole: display names, list contents, evaluation remarks', async () => {
    assert.deepEqual(await driver.executeScript(`
      const area = document.createElement('textarea');
      area.value = '好'.repeat(499) + '😀😀';
      cutEvaluateRemark_(area);
      return [shortUserName_('演示用户😀名'), shortUserName_('演示用户😀'), normaliseRerizRow_({ content: '一'.repeat(21) + '😀😀😀😀😀' }).content,
        area.value.slice(-3), Array.from(area.value).length];`),
    ['演示用户😀...', '演示用户😀', `${'一'.repeat(21)}😀...`, '好😀', 500]);
  });
});

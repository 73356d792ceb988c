// The rate query through the real client and the stand-in server's price model: the two refusals,
// the rows and their hidden fields, the home panel's quick query, and the port surcharges panel.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import {
  fieldValues, installPageClock, pickAddress, removePageClock, serverJson, startRates, stopRates, takeRequests, until,
} from './rates.mjs';

const place = ['广东省', '深圳市', '南山区'];

// What the rate list shows: per row its cells' texts and its hidden fields.
function rateRows(driver) {
  return driver.executeScript(`
    return Array.from(document.querySelectorAll('.queryprice_content_ul li.content_li > ul.td__ul')).map((row) => ({
      cells: Array.from(row.children).map((cell) => cell.textContent.trim()),
      hidden: Object.fromEntries(Array.from(row.querySelectorAll('input[type=hidden]')).map((input) => [input.id, input.value])),
      order: (row.querySelector('.order_div_') || {}).id,
    }));`);
}

function toRatePanel(driver) {
  return driver.executeScript("Iput.colse(); toIframe(document.getElementById('a_queryprice_htm'), 'queryprice_content_ul')");
}

describe('rate query', () => {
  let rates;
  let driver;
  let township;

  before(async () => {
    rates = await startRates();
    driver = rates.driver;
    // The wizard's terminal select, standing in here until the wizard brings its own.
    await driver.executeScript(`
      if (!document.getElementById('terminalId')) {
        const select = document.createElement('select');
        select.id = 'terminalId';
        document.body.appendChild(select);
      }`);
  });
  after(() => stopRates(rates));
  beforeEach(() => toRatePanel(driver));

  const refusals = [
    { name: 'an address picked down to the district', port: '755', text: '请选择完整装货地址' },
    { name: 'an emptied port-area id', port: '', text: '请选择起运港区' },
  ];
  for (const { name, port, text } of refusals) {
    it(`${name} shows "${text}" beside the button and sends nothing`, async () => {
      await pickAddress(driver, 'queryprice_search_cargoaddress', place);
      await driver.executeScript("Iput.colse(); $('#queryprice_search_terminalCity_qp_id').val(arguments[0])", port);
      const advance = await installPageClock(driver);
      try {
        await takeRequests(driver);
        await driver.findElement(By.id('queryprice_query_a')).click();
        const shown = await driver.executeScript(`
          const box = document.querySelector('.qp_msg_div');
          return [box.innerHTML, box.style.top, $('#queryprice_query_a').offset().top + 'px'];`);
        assert.equal(shown[0], text);
        assert.equal(shown[1], shown[2]);
        await advance(3500);
        assert.equal(await driver.executeScript("return document.querySelector('.qp_msg_div').innerHTML"), '');
        assert.deepEqual((await takeRequests(driver)).filter((url) => url.includes('getpricelist')), []);
      } finally {
        await removePageClock(driver);
        await driver.executeScript("$('#queryprice_search_terminalCity_qp_id').val('755')");
      }
    });
  }

  it('a query shows one row per terminal with the server\'s prices, then checks the session', async () => {
    const district = (await serverJson('/assitantapi/get.district.list.jsonp?cityId=4403')).find((d) => d.dname === place[2]);
    const [town] = await serverJson(`/assitantapi/get.location.list.jsonp?districtId=${district.did}`);
    township = [town.tid, town.tname];
    await pickAddress(driver, 'queryprice_search_cargoaddress', [...place, township[1]]);
    const address = [...place, township[1]].join('-');
    const expected = await serverJson(`/assitantapi/getpricelist?id=0&terminalCityId=755&locationId=${township[0]}&from=10`);
    assert.ok(expected.length > 1);

    await takeRequests(driver);
    await driver.findElement(By.id('queryprice_query_a')).click();
    await until(driver, `return document.querySelectorAll('.queryprice_content_ul li.content_li > ul.td__ul').length === ${expected.length}`, 'rows');
    const rows = await rateRows(driver);
    rows.forEach((row, i) => {
      const price = expected[i];
      assert.deepEqual(row.cells, [address, `深圳-${price.terminalName}`, '¥ N/A', `¥ ${price.priceGp20}`, `¥ ${price.priceGp40}`,
        `¥ ${price.priceHq40}`, `¥ ${price.priceGp4}`, '港杂费', '', '订车']);
      assert.equal(row.order, `order_a${i}`);
      assert.deepEqual(row.hidden, {
        [`terminalId_${i}`]: String(price.terminalId), [`terminalName_${i}`]: price.terminalName, [`price20GPP_${i}`]: '0 ',
        [`price20GP_${i}`]: String(price.priceGp20), [`price40GP_${i}`]: String(price.priceGp40),
        [`price40HQ_${i}`]: String(price.priceHq40), [`price45HQ_${i}`]: String(price.priceGp4),
      });
    });
    await until(driver, "return performance.getEntriesByType('resource').some((e) => e.name.includes('/api/get.user.session'))",
      'session check after the reply');
    const sent = (await takeRequests(driver)).find((url) => url.includes('getpricelist'));
    assert.match(sent, new RegExp(`/assitantapi/getpricelist\\?id=0&terminalCityId=755&locationId=${township[0]}&from=10&callback=`));
    assert.deepEqual(await driver.executeScript(
      "return Array.from(document.getElementById('terminalId').options).slice(-arguments[0]).map((o) => [o.value, o.text])",
      expected.length), expected.map((p) => [String(p.terminalId), p.terminalName]));

    // A new address changes nothing in the rows until the next reply.
    await pickAddress(driver, 'queryprice_search_cargoaddress', place.slice(0, 2));
    await driver.executeScript('Iput.colse()');
    assert.deepEqual((await rateRows(driver)).map((row) => row.cells[0]), expected.map(() => address));
  });

  it('rows follow the template exactly; an empty array and a reply that is no array clear the list', async () => {
    await driver.executeScript("$('#queryprice_search_cargoaddress').val('甲-乙'); $('#queryprice_search_terminalCity_qp').val('广州');");
    const reply = [
      { terminalId: 7, terminalName: '南沙<b>二期</b>', priceGp20: 1200, priceGp40: 1500, priceHq40: 1550, priceGp4: 1800 },
      { terminalId: 8, terminalName: '黄埔', priceGp20: null, priceGp40: 1400, priceHq40: 1450 },
      { terminalId: 9, terminalName: '新港', priceGp20: '990', priceGp40: 0, priceHq40: 1, priceGp4: 2 },
    ];
    await driver.executeScript('getPriceList(arguments[0], "20", "4403050001")', reply);
    const rows = await rateRows(driver);
    assert.deepEqual(rows.map((row) => row.order), ['order_a0', 'order_a1', 'order_a2']);
    assert.deepEqual(rows.map((row) => row.cells.slice(0, 7)), [
      ['甲-乙', '广州-南沙<b>二期</b>', '¥ N/A', '¥ 1200', '¥ 1500', '¥ 1550', '¥ 1800'],
      ['甲-乙', '广州-黄埔', '¥ N/A', '¥ null', '¥ 1400', '¥ 1450', '¥'],
      ['甲-乙', '广州-新港', '¥ N/A', '¥ 990', '¥ 0', '¥ 1', '¥ 2'],
    ]);
    assert.deepEqual(await fieldValues(driver, ['price20GP_0', 'price45HQ_0', 'price20GP_1', 'price45HQ_1', 'price40GP_2', 'terminalName_0']),
      ['1200', '1800', 'null', '', '0', '南沙<b>二期</b>']);

    // The chat link of a row opens the service chat (the title block's address) in a window of its own.
    const opened = await driver.executeScript(`
      const calls = [];
      const realOpen = window.open;
      window.open = (...args) => { calls.push(args); return null; };
      try {
        document.querySelectorAll('.queryprice_content_ul .content_li .qq_a')[2].click();
        openServiceChat();
      } finally {
        window.open = realOpen;
      }
      return calls;`);
    assert.deepEqual(opened.map(([address, name]) => [address, name]), [[opened[1][0], 'qqkefu2'], [opened[1][0], 'qqkefu']]);
    assert.match(opened[0][2], /^height=0px,width=0px,top=100px,left=100px,toolbar=no,menubar=no,scrollbars=no,resizable=no,location=no,status=no$/);

    await driver.executeScript('getPriceList(arguments[0], "", "4403050001")', reply.slice(0, 1));
    assert.equal((await rateRows(driver)).length, 3, 'no rendering without a port-area id');
    await driver.executeScript('getPriceList([], "20", "4403050001")');
    assert.deepEqual(await rateRows(driver), []);
    await driver.executeScript('getPriceList(arguments[0], "20", "4403050001")', reply);
    await driver.executeScript('getPriceList({ returnCode: 0 }, "20", "4403050001")');
    assert.deepEqual(await rateRows(driver), []);
    assert.equal(await driver.executeScript("return $('.queryprice_content_ul li.content_li > ul.th__ul').length"), 1);
  });

  it('the home panel\'s quick query runs the rate query for the home address', async () => {
    await driver.executeScript("getPriceList([], '755', '1'); toIframe(document.getElementById('a_content_htm'), 'home_content_ul')");
    await pickAddress(driver, 'home_search_cargoaddress', [...place, township[1]]);
    await driver.findElement(By.id('home_query_a')).click();
    await until(driver, "return document.querySelectorAll('.queryprice_content_ul li.content_li > ul.td__ul').length > 0", 'rows');
    assert.equal(await driver.executeScript("return $('#queryprice_content_ul').is(':visible')"), true);
    const rows = await rateRows(driver);
    assert.deepEqual([...new Set(rows.map((row) => row.cells[0]))], [[...place, township[1]].join('-')]);
    assert.deepEqual(await fieldValues(driver, ['queryprice_locationId', 'queryprice_locationName']), [String(township[0]), township[1]]);
  });
});

describe('port surcharges', () => {
  let rates;
  let driver;
  const texts = {
    港杂费: '堆场约柜：20尺36元；40尺56元。',
    超重费: '货重20吨，加收100元；等于/超21吨，每吨再加收50元',
    异地提箱: '重柜还盐田：蛇口/大铲湾提空200元；华南物流提空150元；横岗提空50元',
    转关柜: '司机本:100元',
  };
  const state = () => driver.executeScript(`
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {
      panel: shown('queryprice_gangzafei'), shield: shown('queryprice_sheld_div'),
      current: Array.from(document.querySelectorAll('.queryprice_gangzafei .current')).map((tab) => tab.textContent),
      first: (document.querySelector('.gzf_content_div p') || {}).textContent,
    };`);

  before(async () => {
    rates = await startRates();
    driver = rates.driver;
    await toRatePanel(driver);
    await driver.executeScript(`getPriceList([{ terminalId: 1, terminalName: 'A' }, { terminalId: 2, terminalName: 'B' }], '755', '1')`);
  });
  after(() => stopRates(rates));

  it('opens over the rate list from a row with the first tab showing, and closes with its mark', async () => {
    assert.deepEqual(await state(), { panel: false, shield: false, current: ['港杂费'], first: texts.港杂费 });
    const rowButtons = await driver.findElements(By.css('.queryprice_content_ul .content_li .gangzafei_div_'));
    await rowButtons[0].click();
    assert.deepEqual(await state(), { panel: true, shield: true, current: ['港杂费'], first: texts.港杂费 });
    assert.deepEqual(await driver.executeScript(`
      const box = document.getElementById('queryprice_gangzafei').getBoundingClientRect();
      const panel = document.getElementById('queryprice_content_ul').getBoundingClientRect();
      return [box.width, box.height, box.top > panel.top && box.bottom < panel.bottom, box.left > panel.left && box.right < panel.right];`),
    [902, 303, true, true]);
    await driver.findElement(By.css('.gzf_close_a')).click();
    assert.deepEqual(await state(), { panel: false, shield: false, current: ['港杂费'], first: texts.港杂费 });
  });

  for (const [tab, first] of Object.entries(texts)) {
    it(`the tab ${tab} stays chosen across closing and opening from another row`, async () => {
      const rowButtons = await driver.findElements(By.css('.queryprice_content_ul .content_li .gangzafei_div_'));
      await rowButtons[0].click();
      const tabs = await driver.findElements(By.css('.queryprice_gangzafei .gzf_tab_div a'));
      const names = await driver.executeScript("return Array.from(document.querySelectorAll('.queryprice_gangzafei .gzf_tab_div')).map((t) => t.textContent)");
      await tabs[names.indexOf(tab)].click();
      assert.deepEqual(await state(), { panel: true, shield: true, current: [tab], first });
      assert.equal(await driver.executeScript('return $(".gzf_content_div").html() === $("#content_" + arguments[0]).html()', names.indexOf(tab)), true);
      await driver.findElement(By.css('.gzf_close_a')).click();
      await rowButtons[1].click();
      assert.deepEqual(await state(), { panel: true, shield: true, current: [tab], first });
      await driver.executeScript('closegzf()');
    });
  }

  it('a panel switch hides it with the shield; showgzf without a button does nothing', async () => {
    await driver.executeScript("showgzf(document.querySelector('.gangzafei_div_'))");
    await driver.findElement(By.id('a_content_htm')).click();
    assert.deepEqual((await state()).panel, false);
    assert.deepEqual((await state()).shield, false);
    await toRatePanel(driver);
    await driver.executeScript('showgzf()');
    assert.deepEqual((await state()).panel, false);
  });
});

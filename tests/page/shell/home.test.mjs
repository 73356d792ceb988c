// The home panel's rate-query shortcut: its two checks, the copy into the rate-query fields and
// the switch to the rate query.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { installPageClock, removePageClock, selectedEntries, startShell, stopShell, visiblePanels } from './shell.mjs';

// Stand-ins for the rate-query fields and query anchor, so the shortcut is seen on its own.
const rateQueryFixture = `
  <li>
    <input type="text" id="queryprice_search_cargoaddress" value="">
    <input type="text" id="queryprice_search_terminalCity_qp" value="广州">
    <input type="text" id="queryprice_search_terminalCity_qp_id" value="20">
    <input type="text" id="queryprice_provinceId" value="old-province">
    <input type="text" id="queryprice_cityId" value="">
    <input type="text" id="queryprice_districtId" value="">
    <input type="text" id="queryprice_locationId" value="">
    <input type="text" id="queryprice_locationName" value="">
    <a class="query_a" onclick="window.__queries = (window.__queries || 0) + 1">查 询</a>
  </li>`;

describe('home rate-query shortcut', () => {
  let client;
  let driver;
  const setHome = (values) => driver.executeScript(
    'for (const [id, value] of Object.entries(arguments[0])) document.getElementById(id).value = value;', values);
  const message = () => driver.executeScript(`
    const box = document.querySelector('.qp_msg_div');
    return { html: box.innerHTML, top: box.style.top, buttonTop: $('#home_query_a').offset().top + 'px' };
  `);

  before(async () => {
    client = await startShell();
    driver = client.driver;
    await driver.executeScript("$('#queryprice_content_ul').html(arguments[0])", rateQueryFixture);
  });
  beforeEach(async () => {
    await installPageClock(driver);
    await driver.executeScript("toIframe(document.getElementById('a_content_htm'), 'home_content_ul'); window.__queries = 0;");
  });
  after(async () => {
    if (driver) await removePageClock(driver);
    await stopShell(client);
  });

  const refusals = [
    { name: 'without a departure port-area id', home: { home_search_terminalCity_qp_id: '', home_locationId: '4403050010' }, text: '请选择起运港区' },
    { name: 'without a complete loading address', home: { home_search_terminalCity_qp_id: '755', home_locationId: '' }, text: '请选择完整装货地址' },
  ];
  for (const { name, home, text } of refusals) {
    it(`${name} shows "${text}" beside the button and stays on the home panel`, async () => {
      await setHome(home);
      await driver.findElement(By.id('home_query_a')).click();
      const shown = await message();
      assert.equal(shown.html, text);
      assert.equal(shown.top, shown.buttonTop);
      assert.deepEqual(await visiblePanels(driver), ['home_content_ul']);
      assert.deepEqual(await selectedEntries(driver), ['li_content_htm']);
      assert.equal(await driver.executeScript('return window.__queries'), 0);
    });
  }

  it('copies the filled fields into the rate query, switches to it and starts the query', async () => {
    await setHome({
      home_search_cargoaddress: '广东省-深圳市-南山区-西丽街道',
      home_search_terminalCity_qp: '深圳',
      home_search_terminalCity_qp_id: '755',
      home_provinceId: '',
      home_cityId: '4403',
      home_districtId: '440305',
      home_locationId: '4403050010',
      home_locationName: '西丽街道',
    });
    await driver.findElement(By.id('home_query_a')).click();
    assert.deepEqual(await driver.executeScript(`
      return ['search_cargoaddress', 'search_terminalCity_qp', 'search_terminalCity_qp_id', 'provinceId', 'cityId',
              'districtId', 'locationId', 'locationName'].map((f) => document.getElementById('queryprice_' + f).value);
    `), ['广东省-深圳市-南山区-西丽街道', '深圳', '755', 'old-province', '4403', '440305', '4403050010', '西丽街道']);
    assert.deepEqual(await selectedEntries(driver), ['li_queryprice_htm']);
    assert.deepEqual(await visiblePanels(driver), ['queryprice_content_ul']);
    assert.equal(await driver.executeScript('return window.__queries'), 1);
  });

  it('a failing rate query does not escape the shortcut', async () => {
    await driver.executeScript("$('.queryprice_content_ul .query_a').attr('onclick', 'throw new Error(\"broken\")')");
    await setHome({ home_search_terminalCity_qp_id: '755', home_locationId: '4403050010' });
    await driver.executeScript("homeQuery(document.getElementById('home_query_a'))");
    assert.deepEqual(await visiblePanels(driver), ['queryprice_content_ul']);
  });
});

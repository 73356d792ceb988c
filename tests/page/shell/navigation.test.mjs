// Panel switching through the top menu, the menu highlight, and the host's setCurrentTopLi.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { selectedEntries, startShell, stopShell, visiblePanels } from './shell.mjs';

const entries = [
  { anchor: 'a_queryprice_htm', entry: 'li_queryprice_htm', panel: 'queryprice_content_ul' },
  { anchor: 'a_cargotrace_htm', entry: 'li_cargotrace_htm', panel: 'cargotrace_htm' },
  { anchor: 'a_portquery_htm', entry: 'li_portquery_htm', panel: 'portquery_htm' },
  { anchor: 'a_usetool_htm', entry: 'li_usetool_htm', panel: 'usetool_htm' },
  { anchor: 'a_content_htm', entry: 'li_content_htm', panel: 'home_content_ul' },
];

describe('page frame navigation', () => {
  let client;
  let driver;
  before(async () => {
    client = await startShell();
    driver = client.driver;
  });
  after(() => stopShell(client));

  it('starts on the home entry with only the home panel showing', async () => {
    assert.deepEqual(await selectedEntries(driver), ['li_content_htm']);
    assert.deepEqual(await visiblePanels(driver), ['home_content_ul']);
    assert.equal(
      await driver.executeScript("return document.getElementById('iframepc').getAttribute('src')"),
      `${await driver.executeScript('return window.host')}/zs1/homepc.htm`,
    );
  });

  it('every content panel of the frame exists with its class', async () => {
    const panels = await driver.executeScript(
      "return Array.from(document.querySelectorAll('.about_content_ul')).map((el) => el.id);",
    );
    assert.deepEqual(panels, [
      'home_content_ul', 'queryprice_content_ul', 'queryprice_gangzafei', 'queryprice_neworder',
      'cargotrace_htm', 'portquery_htm', 'usetool_htm', 'usetool_content_ul_worldport',
      'usetool_content_ul_other', 'usetool_content_ul_container', 'usetool_content_ul_sct',
      'reriz_content_ul', 'reriz_forgetpwd_ul', 'reriz_register_ul', 'reriz_login_ul',
      'needauth_div', 'queryprice_sheld_div',
    ]);
  });

  for (const { anchor, entry, panel } of entries) {
    it(`a click on ${anchor} highlights ${entry} alone and shows ${panel} alone`, async () => {
      await driver.findElement(By.id(anchor)).click();
      assert.deepEqual(await selectedEntries(driver), [entry]);
      assert.deepEqual(await visiblePanels(driver), [panel]);
    });
  }

  it('the account entry is highlighted but leaves the content area empty until the session answers', async () => {
    await driver.findElement(By.id('a_reriz_htm')).click();
    assert.deepEqual(await selectedEntries(driver), ['li_reriz_htm']);
    assert.deepEqual(await visiblePanels(driver), []);
  });

  it('a panel switch closes both overlays and the rate-query sign-in box', async () => {
    await driver.executeScript(`
      const box = document.createElement('div');
      box.className = 'queryprice_login';
      document.body.appendChild(box);
      $('#queryprice_sheld_div, #needauth_div').show();
    `);
    assert.deepEqual(await visiblePanels(driver), ['needauth_div', 'queryprice_sheld_div']);
    await driver.findElement(By.id('a_queryprice_htm')).click();
    assert.deepEqual(await visiblePanels(driver), ['queryprice_content_ul']);
    assert.equal(await driver.executeScript("return $('.queryprice_login').is(':visible')"), false);
  });

  it('the terminal query panel starts blank on every visit', async () => {
    await driver.executeScript(`
      $('#usetool_content_ul_sct').html(
        '<li><input id="NeedSearchNumber" value="MSKU1234565"><table><tr><td id="text_Vgm">12000</td><td id="other">kept</td></tr></table></li>');
      $('body').append('<span id="text_outside">old</span>');
    `);
    await driver.executeScript("toIframe(document.getElementById('a_usetool_htm'), 'usetool_content_ul_sct')");
    assert.deepEqual(await selectedEntries(driver), ['li_usetool_htm']);
    assert.deepEqual(await driver.executeScript(
      "return [$('#NeedSearchNumber').val(), $('#text_Vgm').html(), $('#other').html(), $('#text_outside').html()]",
    ), ['', '', 'kept', '']);
  });

  it('toIframe without both arguments changes nothing', async () => {
    await driver.findElement(By.id('a_cargotrace_htm')).click();
    for (const call of ["toIframe(null, 'home_content_ul')", "toIframe(document.getElementById('a_content_htm'))"]) {
      await driver.executeScript(call);
      assert.deepEqual(await selectedEntries(driver), ['li_cargotrace_htm'], call);
      assert.deepEqual(await visiblePanels(driver), ['cargotrace_htm'], call);
    }
  });

  it('the host marks an entry by calling setCurrentTopLi back inside testfun', async () => {
    await driver.executeScript("window.external.testfun('li_portquery_htm', 'setCurrentTopLi')");
    assert.deepEqual(await selectedEntries(driver), ['li_portquery_htm']);
    await driver.executeScript("requestCurrentTopLi('li_usetool_htm')");
    assert.deepEqual(await selectedEntries(driver), ['li_usetool_htm']);
    await driver.executeScript("window.external.testfun('', 'setCurrentTopLi')");
    assert.deepEqual(await selectedEntries(driver), ['li_usetool_htm']);
  });

  it('menu entries report their analytics label when clicked', async () => {
    await driver.executeScript('window.__tracked = []; window.baidutj = (...args) => window.__tracked.push(args);');
    await driver.findElement(By.id('a_portquery_htm')).click();
    assert.deepEqual(await driver.executeScript('return window.__tracked[0]'), ['导航', '点击', '导航港区查询', '']);
    await driver.executeScript('delete window.baidutj');
  });

  it('the window glyphs show their highlighted half while hovered', async () => {
    const position = (id) => driver.executeScript(`return getComputedStyle(document.getElementById('${id}')).backgroundPosition`);
    for (const id of ['ButtonOK', 'ButtonMin']) {
      assert.equal(await position(id), '-2px 50%');
      await driver.actions().move({ origin: driver.findElement(By.id(id)) }).perform();
      assert.equal(await position(id), '-31px 50%', id);
    }
  });
});

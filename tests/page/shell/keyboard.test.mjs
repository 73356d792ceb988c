// The keyboard through WebDriver: Tab reaches the top menu in reading order, Enter and Space
// press a link-drawn control, Escape closes the topmost box.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { startShell, stopShell, visiblePanels } from './shell.mjs';

describe('the keyboard', () => {
  let client;
  let driver;
  const active = () => driver.executeScript('const el = document.activeElement; return el.id || el.className;');

  before(async () => {
    client = await startShell();
    driver = client.driver;
  });
  after(async () => stopShell(client));

  it('Tab goes through the top menu in reading order with a visible focus mark', async () => {
    await driver.executeScript('document.activeElement.blur(); window.scrollTo(0, 0);');
    const reached = [];
    for (let i = 0; i < 8; i += 1) {
      await driver.actions().sendKeys(Key.TAB).perform();
      reached.push(await active());
    }
    const menu = await driver.executeScript("return $('.menu a.menu_a[id]').map(function () { return this.id; }).get()");
    assert.deepEqual(reached.filter((id) => menu.includes(id)), menu);
    assert.notEqual(await driver.executeScript(`document.getElementById(arguments[0]).focus();
      return getComputedStyle(document.activeElement).outlineStyle;`, menu[1]), 'none');
  });

  for (const key of [Key.ENTER, Key.SPACE]) {
    it(`${key === Key.ENTER ? 'Enter' : 'Space'} on a menu entry opens its panel`, async () => {
      await driver.executeScript("toIframe(document.getElementById('a_content_htm'), 'home_content_ul');" +
        "document.getElementById('a_queryprice_htm').focus()");
      await driver.actions().sendKeys(key).perform();
      assert.deepEqual(await visiblePanels(driver), ['queryprice_content_ul']);
    });
  }

  it('Escape closes the topmost box first', async () => {
    await driver.executeScript("$('#queryprice_sheld_div, #queryprice_gangzafei').show(); $('.qp_confirm_div').remove();" +
      "$('body').append('<div class=\"qp_confirm_div\">确认提交?</div>')");
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    assert.deepEqual(await driver.executeScript("return [$('.qp_confirm_div').is(':visible'), $('#queryprice_gangzafei').is(':visible')]"),
      [false, true]);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    assert.equal(await driver.executeScript("return $('#queryprice_gangzafei').is(':visible')"), false);
  });

  it('Enter in a port tool\'s query field runs that tool\'s query', async () => {
    await driver.executeScript(`window.__queried = [];
      window.SearchBtnId = () => window.__queried.push('sct');
      $('.about_content_ul').hide(); $('#usetool_content_ul_sct').show();
      document.getElementById('NeedSearchNumber').focus();`);
    await driver.actions().sendKeys('CSQU3054383', Key.ENTER).perform();
    assert.deepEqual(await driver.executeScript('return window.__queried'), ['sct']);
  });
});

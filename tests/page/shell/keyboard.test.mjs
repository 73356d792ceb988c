// The keyboard through WebDriver: Tab goes through the top menu and a form panel in reading
// order, Enter and Space press a link-drawn control and those whose handlers the scripts bind
// (the pickers' fields and options, the recharge amounts), Escape closes the topmost box.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { needPart } from '../lib/page.mjs';
import { startShell, stopShell, visiblePanels } from './shell.mjs';

describe('the keyboard', () => {
  let client;
  let driver;
  const active = () => driver.executeScript('const el = document.activeElement; return el.id || el.className;');

  before(async () => {
    client = await startShell();
    driver = client.driver;
    // The recharge amounts and the evaluation box come with the account centre.
    await needPart(driver, 'account');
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

  // Each form from its first control: the controls Tab reaches after it, in reading order.
  const forms = [
    ['the home rate query', "toIframe(document.getElementById('a_content_htm'), 'home_content_ul')", '#home_search_cargoaddress',
      ['home_search_terminalCity_qp', 'home_query_a', 'home_tool_icon']],
    ['the sign-in box', "$('#queryprice_sheld_div, #queryprice_login').show()", '.queryprice_login_close',
      ['queryprice_mobile', 'queryprice_pwd', 'queryprice_zjhautologin', 'login_forget', 'queryprice_login_button', 'register_button']],
  ];
  for (const [name, open, start, order] of forms) {
    it(`Tab goes through ${name} in reading order, each control with a visible focus mark`, async () => {
      await driver.executeScript(`${open}; document.querySelector(arguments[0]).focus()`, start);
      const reached = [];
      for (let i = 0; i < order.length; i += 1) {
        await driver.actions().sendKeys(Key.TAB).perform();
        // A field the user types in shows its caret; every other control its focus mark.
        reached.push(await driver.executeScript(`const el = document.activeElement;
          return [el.id || el.className, el.matches('input:not([readonly]):not([type=checkbox])') ? 'caret' : getComputedStyle(el).outlineStyle];`));
      }
      assert.deepEqual(reached.map(([control]) => control), order);
      for (const [control, outline] of reached) assert.notEqual(outline, 'none', `${control} shows its focus`);
      await driver.executeScript("$('#queryprice_sheld_div, #queryprice_login').hide()");
    });
  }

  it('Enter on a picker\'s field opens it on its first option, Enter picks, the field has the focus again', async () => {
    await driver.executeScript("toIframe(document.getElementById('a_content_htm'), 'home_content_ul');" +
      "document.getElementById('home_search_terminalCity_qp').focus()");
    await driver.actions().sendKeys(Key.ENTER).perform();
    assert.equal(await driver.executeScript("return $('#PoPy').length && document.activeElement.textContent"), '深圳');
    await driver.actions().sendKeys(Key.TAB, Key.ENTER).perform();
    assert.deepEqual(await driver.executeScript(`return [$('#PoPy').length, document.activeElement.id,
      $('#home_search_terminalCity_qp').val(), $('#home_search_terminalCity_qp_id').val()]`),
    [0, 'home_search_terminalCity_qp', '广州', '20']);
  });

  it('Space on the address picker\'s field opens it, Enter on a level\'s tab shows that level, Escape closes it', async () => {
    await driver.executeScript(`window.__provinces = provinceList; provinceList = [{ pid: '44', pname: '广东省' }];
      document.getElementById('home_search_cargoaddress').focus()`);
    await driver.actions().sendKeys(Key.SPACE).perform();
    assert.equal(await driver.executeScript('return document.activeElement.textContent'), '广东省');
    await driver.executeScript("$('#_citysheng li').eq(1).focus()");
    await driver.actions().sendKeys(Key.ENTER).perform();
    assert.deepEqual(await driver.executeScript(`return [$('#_citysheng li.citySel').text(), $('#_city').is(':visible'),
      $('#_province').is(':visible'), document.activeElement.textContent]`), ['城市', true, false, '城市']);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    assert.deepEqual(await driver.executeScript("provinceList = window.__provinces; return [$('#PoPy').length, document.activeElement.id]"),
      [0, 'home_search_cargoaddress']);
  });

  for (const key of [Key.ENTER, Key.SPACE]) {
    it(`${key === Key.ENTER ? 'Enter' : 'Space'} on a recharge amount picks it`, async () => {
      const amount = key === Key.ENTER ? 'm5000' : 'm10000';
      // The recharge page in sight, as a signed-in shipper has it.
      await driver.executeScript(`window.__signedIn = [isonline_, zjhregtype_]; isonline_ = 1; zjhregtype_ = '1001';
        $('#' + arguments[0]).parents().show(); document.getElementById(arguments[0]).focus()`, amount);
      await driver.actions().sendKeys(key).perform();
      assert.deepEqual(await driver.executeScript(`[isonline_, zjhregtype_] = window.__signedIn;
        const picked = [$('.fw-span-amount.sub_checked').map(function () { return this.id; }).get(), currentMoney];
        toIframe(document.getElementById('a_content_htm'), 'home_content_ul');
        return picked;`), [[amount], Number(amount.slice(1))]);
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

  // Each box as the page opens it, and what shows it open.
  const boxes = [
    ['the picker', "SelCity(document.getElementById('home_search_cargoaddress'), null)", "$('#PoPy').length > 0"],
    ['the evaluation box', "$('#queryprice_sheld_div, #reriz_evaluate_ul').show()", "$('#reriz_evaluate_ul').is(':visible')"],
    ['the wizard', "$('#queryprice_sheld_div, #queryprice_neworder').show()", "$('#queryprice_neworder').is(':visible')"],
  ];
  for (const [name, open, shown] of boxes) {
    it(`Escape closes ${name}`, async () => {
      await driver.executeScript(open);
      assert.equal(await driver.executeScript(`return ${shown}`), true);
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      assert.deepEqual(await driver.executeScript(`return [${shown}, $('#queryprice_sheld_div').is(':visible')]`), [false, false]);
    });
  }

  it('Enter in a port tool\'s query field runs that tool\'s query', async () => {
    await driver.executeScript(`window.__queried = [];
      window.SearchBtnId = () => window.__queried.push('sct');
      $('.about_content_ul').hide(); $('#usetool_content_ul_sct').show();
      document.getElementById('NeedSearchNumber').focus();`);
    await driver.actions().sendKeys('CSQU3054383', Key.ENTER).perform();
    assert.deepEqual(await driver.executeScript('return window.__queried'), ['sct']);
  });
});

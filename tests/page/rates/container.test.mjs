// The container number check: the check-digit rule in the real page and its sub-panel.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { startClient } from '../lib/client.mjs';
import { installPageClock, removePageClock, until } from './rates.mjs';

// value, valid, the field's text afterwards
const vectors = [
  ['CSQU3054383', true, 'CSQU3054383'],
  ['CSQU3054384', false, 'CSQU3054384'],
  ['csqu3054383', true, 'CSQU3054383'],
  ['ABCU0000070', true, 'ABCU0000070'],
  ['ABCU0000071', false, 'ABCU0000071'],
  ['ABCJ0000072', true, 'ABCJ0000072'],
  ['MSKU1234565', true, 'MSKU1234565'],
  ['CSQ13054383', false, 'CSQ13054383'],
  ['CSQU305438', false, 'CSQU305438'],
  ['CSQU30543833', false, 'CSQU30543833'],
  ['CSQU30543A3', false, 'CSQU30543A3'],
  ['CSQU305438A', false, 'CSQU305438A'],
  ['ÄSQU3054383', false, 'ÄSQU3054383'],
  ['', false, ''],
];

describe('container number check', () => {
  let client;
  let driver;
  before(async () => {
    client = await startClient();
    driver = client.driver;
    await until(driver, "return document.querySelectorAll('.menu .menu_selected').length === 1", 'start-up');
  });
  after(async () => {
    await client.stop();
    client.removeHome();
  });

  it('con.check follows the check-digit rule and upper-cases the field', async () => {
    const results = await driver.executeScript(`
      return arguments[0].map(([value]) => {
        const field = document.createElement('input');
        field.value = value;
        const valid = con.check(field);
        return [value, valid, field.value];
      });`, vectors);
    assert.deepEqual(results, vectors);
  });

  it('letterToNumber skips the multiples of 11 and gives 0 for anything else', async () => {
    const letters = { A: 10, J: 20, K: 21, L: 23, U: 32, V: 34, Z: 38, a: 0, 1: 0, '': 0, AB: 0, '?': 0 };
    assert.deepEqual(await driver.executeScript(
      'return Object.fromEntries(Object.keys(arguments[0]).map((l) => [l, con.letterToNumber(l)]))', letters), letters);
  });

  describe('sub-panel', () => {
    let advance;
    const field = () => driver.findElement(By.id('validContainerNo'));
    const result = () => driver.executeScript("return document.getElementById('validContainer_show').value");

    before(async () => {
      await driver.executeScript("toIframe(document.getElementById('a_usetool_htm'), 'usetool_content_ul_container')");
      advance = await installPageClock(driver);
    });
    after(() => removePageClock(driver));
    beforeEach(async () => {
      await advance(5000);
      await field().clear();
    });

    it('shows 正确 or 错误 for 1500 ms and upper-cases the number when the field is left', async () => {
      await field().sendKeys('csqu3054383');
      await driver.findElement(By.id('validContainerBtnId')).click();
      assert.equal(await field().getAttribute('value'), 'CSQU3054383');
      assert.equal(await result(), '正确');
      await advance(1499);
      assert.equal(await result(), '正确');
      await advance(1);
      assert.equal(await result(), '');

      await field().clear();
      await field().sendKeys('csqu3054384');
      await driver.findElement(By.id('validContainer_show')).click();
      assert.equal(await field().getAttribute('value'), 'CSQU3054384');
      await driver.findElement(By.id('validContainerBtnId')).click();
      assert.equal(await result(), '错误');
    });

    it('a result written within 1500 ms of an earlier press goes with the earlier press\'s time', async () => {
      await field().sendKeys('CSQU3054384');
      await driver.findElement(By.id('validContainerBtnId')).click();
      await advance(1000);
      await driver.executeScript("document.getElementById('validContainerNo').value = 'CSQU3054383'");
      await driver.findElement(By.id('validContainerBtnId')).click();
      assert.equal(await result(), '正确');
      await advance(500);
      assert.equal(await result(), '');
    });

    it('an empty field writes nothing; validContainer without a button does nothing', async () => {
      await driver.executeScript("document.getElementById('validContainer_show').value = 'kept'");
      await driver.findElement(By.id('validContainerBtnId')).click();
      await driver.executeScript("document.getElementById('validContainerNo').value = 'CSQU3054383'; validContainer()");
      assert.equal(await result(), 'kept');
      await advance(2000);
      assert.equal(await result(), 'kept');
    });
  });
});

// The stand-in server's answers to the addresses of outside services: the icon font with a glyph
// for every icon class of the page, the chat page the title block opens, and the share widget's
// four buttons.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { startCentre, stopCentre, until } from '../reriz/reriz.mjs';
import { waitFor, windowsNamed } from '../../e2e/lib/desktop.mjs';

const shots = process.env.DRAYKO_SCREENSHOTS;

describe('the demo platform\'s stand-ins', () => {
  let centre;
  let driver;

  before(async () => {
    centre = await startCentre();
    driver = centre.driver;
  });

  after(async () => stopCentre(centre));

  it('draws every icon class of the page with a glyph of the served icon font', async () => {
    await until(driver, `return [...document.fonts].some((font) => font.family.replace(/"/g, '') === 'drayko-icons' &&
      font.status === 'loaded')`, 'the icon font', 10000);
    const glyphs = await driver.executeScript(`
      const classes = new Set();
      document.querySelectorAll('[class*="icon-"]').forEach((el) => el.classList.forEach((name) => {
        if (name.startsWith('icon-')) classes.add(name);
      }));
      return [...classes].sort().map((name) => {
        const el = document.querySelector('.' + name);
        const before = getComputedStyle(el, '::before');
        return [name, before.content, before.fontFamily.replace(/"/g, '')];
      });`);
    // The remove mark carries its own "×".
    const drawn = glyphs.filter(([name]) => name !== 'icon-xd-1');
    assert.ok(drawn.length >= 17, `icon classes found: ${glyphs.map(([name]) => name)}`);
    for (const [name, content, family] of drawn) {
      assert.match(content, /^"[\uf000-\uf8ff]"$/, `${name} has a glyph of the font`);
      assert.match(family, /^drayko-icons/, `${name} is drawn in the icon font`);
    }
    // The current entry carries the check mark.
    await driver.executeScript("toRerizPage('myzjhorderlist'); $('.reriz_l_menu_ul .menu_li').first().addClass('on')");
    if (shots) writeFileSync(`${shots}/reriz-menu.png`, await driver.takeScreenshot(), 'base64');
  });

  it('draws the share widget\'s four buttons from the served script', async () => {
    // The widget's own document, as the host shows it in a view of its own, here in a blank frame
    // of the page with the stand-in's script.
    await driver.executeScript(`const frame = document.createElement('iframe'); frame.id = 'share_test_frame';
      document.body.appendChild(frame);
      frame.contentDocument.open(); frame.contentDocument.write(shareWidgetDocument_(window.host + '/share/share.js'));
      frame.contentDocument.close();`);
    await until(driver, "return $('#share_test_frame').contents().find('#share_buttons a').length === 4", 'the buttons');
    assert.deepEqual(await driver.executeScript(`return $('#share_test_frame').contents().find('#share_buttons a')
      .map(function () { return $(this).attr('data-share') + ' ' + this.textContent; }).get()`),
    ['ccqq QQ好友', 'weixin 微信', 'qzone QQ空间', 'tsina 新浪微博']);
    await driver.executeScript("$('#share_test_frame').remove()");
  });

  it('opens the chat page, which names who answers and the service telephone, in a client window', async () => {
    await driver.executeScript('openServiceChat()');
    await waitFor('the chat window', () => windowsNamed('在线客服').length === 1);
    const page = await (await fetch(`${new URL(await driver.executeScript('return window.host')).origin}/zs1/chat.htm`)).text();
    assert.match(page, /客服专员/);
    const tel = await driver.executeScript("return $('.right_bottom_li_left').text().trim()");
    assert.ok(tel !== '' && page.includes(`<p class="tel">${tel}</p>`), `the telephone ${tel} on the chat page`);
  });
});

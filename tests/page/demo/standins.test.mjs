// The demo as the run script has it (scripts/demo.sh on this build, the client driven by the
// suite): the demo shipper signs in with the login it prints, its data folder is the user's only,
// and the stand-ins answer for the outside services: the icon font with a glyph for every icon
// class of the page, the chat page the title block opens, and the share widget's four buttons,
// drawn from the provider's address the build names.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startClient } from '../lib/client.mjs';
import { signIn, until } from '../lib/page.mjs';
import { waitFor, windowsNamed } from '../../e2e/lib/desktop.mjs';

const shots = process.env.DRAYKO_SCREENSHOTS;
const demoScript = fileURLToPath(new URL('../../../scripts/demo.sh', import.meta.url));

// The demo's stand-ins on a data folder of the suite's own. The client the script runs is `cat`,
// reading the script's standard input: the suite ends the demo by closing it.
async function startDemo() {
  const data = join(mkdtempSync(join(tmpdir(), 'drayko-demo-')), 'drayko-server');
  const demo = spawn('bash', [demoScript, process.env.DRAYKO_BUILD_DIR, 'cat'], {
    env: { ...process.env, DRAYKO_SERVER_DATA: data }, stdio: ['pipe', 'pipe', 'inherit'],
  });
  const ended = new Promise((resolve) => demo.once('exit', resolve));
  let printed = '';
  demo.stdout.on('data', (chunk) => { printed += chunk; });
  await waitFor('the demo login', () => {
    if (demo.exitCode !== null) throw new Error(`the demo ended with ${demo.exitCode}`);
    return /password: \S+\n/.test(printed);
  }, 60000);
  return {
    data,
    printed: () => printed,
    async stop() {
      demo.stdin.end();
      await ended;
      rmSync(join(data, '..'), { recursive: true, force: true });
    },
  };
}

describe('the demo platform\'s stand-ins', () => {
  let demo;
  let client;
  let driver;

  before(async () => {
    demo = await startDemo();
    client = await startClient();
    driver = client.driver;
    const [, mobile, password] = /mobile: (\S+)\n\s*password: (\S+)\n/.exec(demo.printed());
    await until(driver, "return document.querySelectorAll('.menu .menu_selected').length === 1 && terminalList.length > 0",
      'start-up with the terminal catalogue');
    await signIn(driver, mobile, password, "return isonline_ == 1 && zjhregtype_ == '1001'", 'the demo shipper signed in');
    await driver.executeScript("document.getElementById('a_reriz_htm').click()");
    await until(driver, "return $('#reriz_content_ul').is(':visible') && $('#front').is(':visible')", 'account centre open');
  });

  after(async () => {
    if (client) {
      await client.stop();
      client.removeHome();
    }
    if (demo) await demo.stop();
  });

  it('prints the login and the operator commands last, and keeps its data folder, log included, to the user', async () => {
    const lines = demo.printed().trimEnd().split('\n');
    assert.match(lines.at(-6), /^demo: operator commands/);
    assert.match(lines.at(-5), /order advance DK\d+ --status 3/);
    assert.match(lines.at(-1), /^ {2}password: /);
    const modes = Object.fromEntries([['.', demo.data], ...readdirSync(demo.data).map((name) => [name, join(demo.data, name)])]
      .map(([name, path]) => [name, (statSync(path).mode & 0o777).toString(8)]));
    assert.equal(modes['server.log'], '600');
    assert.equal(modes['.'], '700');
    for (const [name, mode] of Object.entries(modes)) assert.match(mode, /^[67]00$/, `${name} is the user's only`);
  });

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

  it('draws the share buttons on the invitation page from the provider\'s address the build names', async () => {
    const window = windowsNamed('驰港拖车助手')[0];
    await driver.executeScript("toRerizPage('myzjhinvitefriendlist')");
    const frame = await driver.executeScript(`const box = document.getElementById('share_buttons').getBoundingClientRect();
      return [Math.round(box.x), Math.round(box.y), Math.round(box.width), Math.round(box.height)];`);
    const file = join(tmpdir(), `drayko-share-${process.pid}.png`);
    // The columns of the frame's area where the window shows the buttons' blue text: the host's
    // view of the provider's page lies over the frame, out of the page's sight.
    const textColumns = () => {
      execFileSync('import', ['-window', window, file]);
      const [x, y, width, height] = frame;
      const text = execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '+repage', '-depth', '8', 'txt:-'],
        { encoding: 'utf8', maxBuffer: 1 << 24 });
      const columns = new Set();
      for (const [, column, r, , b] of text.matchAll(/^(\d+),\d+: \((\d+),(\d+),(\d+)/gm)) {
        if (+b - +r > 60) columns.add(+column);
      }
      return [...columns].sort((a, b) => a - b);
    };
    // Text columns less than a button's padding apart belong to one button.
    const buttons = (columns) => columns.filter((column, i) => i === 0 || column - columns[i - 1] > 12).length;
    try {
      await waitFor('the four share buttons', () => buttons(textColumns()) === 4, 15000);
      if (shots) execFileSync('convert', [file, '-crop', `${frame[2]}x${frame[3] + 40}+${frame[0]}+${frame[1] - 20}`, join(shots, 'share-buttons.png')]);
    } finally {
      rmSync(file, { force: true });
    }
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

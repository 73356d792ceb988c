// The platform out of reach under a running client: the window's own bar while the stand-in
// server is stopped, gone when it is back, and what the page could not load loaded then (the
// catalogues, the account centre's session check, the frames showing our failure notice) with the
// user's panel and typed fields as they were.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { startClient } from '../lib/client.mjs';
import { serverAddress, startServer } from '../lib/server.mjs';
import { until } from '../lib/page.mjs';
import { click, waitFor, windowInfo, windowsNamed } from '../../e2e/lib/desktop.mjs';

const shots = process.env.DRAYKO_SCREENSHOTS;
const mobile = '13800138000';
const password = 'Abc+123!';
const futian = { provinceId: '44', cityId: '4403', districtId: '440304', locationId: '440304001' };
// The bar's background (the window's style), looked for at its right end, just under the page's
// 120-px header (which the bar leaves reachable), where the page never has that colour.
const barColour = '#FCEFC7';
const corner = [990, 126];

// The platform's address while the server is away, watched: each probe (a HEAD request) is noted
// with its time and its connection dropped, so it fails as against a stopped server.
async function watchProbes() {
  const { hostname, port } = new URL(serverAddress);
  const times = [];
  const watch = createServer((socket) => {
    socket.once('data', (data) => {
      // The HTTP library sends a request whose connection dropped once more at once: one probe.
      const now = Date.now();
      if (data.toString('latin1').startsWith('HEAD ') && !(times.length && now - times[times.length - 1] < 300)) times.push(now);
      socket.destroy();
    });
    socket.on('error', () => {});
  });
  await new Promise((resolve, reject) => {
    watch.once('error', reject);
    watch.listen(Number(port), hostname, resolve);
  });
  return { times, stop: () => new Promise((resolve) => watch.close(resolve)) };
}

describe('the platform out of reach', () => {
  let server;
  let client;
  let driver;
  let window;
  const folder = mkdtempSync(join(tmpdir(), 'drayko-reach-'));

  // The colour of one pixel of the client's window as the X server draws it, bar included.
  const pixel = ([x, y]) => {
    const file = join(folder, 'window.png');
    execFileSync('import', ['-window', window, file]);
    return execFileSync('convert', [file, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'], { encoding: 'utf8' })
      .match(/#[0-9A-F]{6}/)[0];
  };
  const barShown = async (shown, what) => {
    await waitFor(what, () => (pixel(corner) === barColour) === shown, 25000);
  };
  // The centre of the bar's "重试" button in the window: the bar's one light grey part (the bar
  // and its text are yellow and brown), found in the rows the bar covers under the header.
  const retryButton = () => {
    const file = join(folder, 'window.png');
    execFileSync('import', ['-window', window, file]);
    const pixels = new Map();
    const text = execFileSync('convert', [file, '-crop', '1000x80+0+120', '+repage', '-depth', '8', 'txt:-'],
      { encoding: 'utf8', maxBuffer: 1 << 24 });
    for (const [, x, y, r, g, b] of text.matchAll(/^(\d+),(\d+): \((\d+),(\d+),(\d+)/gm)) {
      pixels.set(`${x},${+y + 120}`, [+r, +g, +b]);
    }
    const bar = pixels.get(`${corner[0]},${corner[1]}`);
    let bottom = corner[1];
    while (pixels.has(`${corner[0]},${bottom}`) && pixels.get(`${corner[0]},${bottom}`).every((c, i) => c === bar[i])) bottom += 1;
    const grey = [];
    for (const [place, [r, g, b]] of pixels) {
      const [x, y] = place.split(',').map(Number);
      if (y > 120 && y < bottom && x < 600 && Math.max(r, g, b) - Math.min(r, g, b) < 12 && Math.min(r, g, b) > 190) grey.push([x, y]);
    }
    assert.ok(grey.length > 100, `the button's face: ${grey.length} pixels in the bar down to ${bottom}`);
    const xs = grey.map(([x]) => x);
    const ys = grey.map(([, y]) => y);
    return [(Math.min(...xs) + Math.max(...xs)) >> 1, (Math.min(...ys) + Math.max(...ys)) >> 1];
  };
  const keepShot = (name) => {
    if (shots) copyFileSync(join(folder, 'window.png'), join(shots, `${name}.png`));
  };
  // The text a frame shows: our failure notice or the platform's page.
  const frameText = async (id) => {
    await driver.switchTo().frame(await driver.findElement(By.id(id)));
    try {
      return await driver.executeScript('return document.title + " " + document.body.innerText');
    } finally {
      await driver.switchTo().defaultContent();
    }
  };

  before(async () => {
    server = await startServer();
    server.addUser(password, '--mobile', mobile, '--name', '王断线', '--company',
      '深圳断线测试有限公司', '--certified');
    await server.halt();
    client = await startClient();
    driver = client.driver;
    window = await waitFor('the client window', () => windowsNamed('驰港拖车助手')[0]);
  });

  after(async () => {
    if (client) {
      await client.stop();
      client.removeHome();
    }
    if (server) await server.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  it('started while the server is down: the bar over the page, the home frame with our notice', async () => {
    await until(driver, "return $('#li_content_htm').hasClass('menu_selected')", 'the home panel');
    await barShown(true, 'the bar');
    keepShot('reach-bar');
    assert.match(await frameText('iframepc'), /无法访问该网站/);
    assert.equal(await driver.executeScript('return provinceList.length + containerTypeList.length'), 0);
  });

  it('"重试" asks the platform at once: once the server is back, the bar goes before the next probe is due, ' +
    'catalogues and home frame load, the panel and fields stay', async () => {
    await driver.executeScript(`
      document.getElementById('a_queryprice_htm').click();
      document.getElementById('queryprice_mobile').value = arguments[0];`, mobile);
    const probes = await watchProbes();
    let serverUp = false;
    try {
      // Pressed while the server is away: a probe at once, then the waits start again from the
      // first (1 s, 2 s, 4 s, 8 s, ...).
      const button = retryButton();
      const { x, y } = windowInfo(window);
      const pressed = Date.now();
      click(x + button[0], y + button[1]);
      await waitFor('the pressed probe', () => probes.times.some((time) => time >= pressed), 3000);
      await waitFor('three more probes', () => probes.times.filter((time) => time >= pressed).length >= 4, 15000);
      const last = probes.times[probes.times.length - 1];
      await probes.stop();
      await server.resume();
      serverUp = true;
      click(x + button[0], y + button[1]);
      await barShown(false, 'the bar to go');
      // The next probe of the schedule was 8 s after the last one.
      assert.ok(Date.now() < last + 8000, `the bar went ${Date.now() - last} ms after the last probe`);
    } finally {
      if (!serverUp) {
        await probes.stop();
        await server.resume();
      }
    }
    await until(driver, 'return provinceList.length > 0 && containerTypeList.length > 0 && customsTypeList.length > 0 && ' +
      'allLocationList.length > 0', 'the catalogues', 10000);
    await until(driver, "return !document.getElementById('iframepc').hasAttribute('srcdoc')", 'the home frame again');
    assert.match(await frameText('iframepc'), /驰港拖车/);
    assert.deepEqual(await driver.executeScript(`return [$('.about_content_ul:visible').map(function () { return this.id; }).get(),
      document.getElementById('queryprice_mobile').value]`), [['queryprice_content_ul'], mobile]);
  });

  it('the wizard\'s upload frame, failed in an outage, loads at the next opening', async () => {
    await driver.executeScript(`
      document.getElementById('queryprice_pwd').value = arguments[0];
      login('queryprice');`, password);
    await until(driver, "return isonline_ == 1 && zjhorgstatus_ == '1'", 'signed in');
    await driver.executeScript(`
      const place = arguments[0];
      for (const field of Object.keys(place)) document.getElementById('queryprice_' + field).value = place[field];
      document.getElementById('queryprice_search_cargoaddress').value = '广东省-深圳市-福田区-园岭街道';
      document.getElementById('queryprice_query_a').click();`, futian);
    await until(driver, "return document.querySelectorAll('.queryprice_content_ul ul.td__ul').length > 0", 'price rows');

    await server.halt();
    await driver.findElement(By.id('order_a0')).click();
    await until(driver, "return $('#queryprice_neworder').is(':visible')", 'wizard open');
    await until(driver, "return document.getElementById('neworder_upload_ifr').hasAttribute('srcdoc')", 'the notice');
    await barShown(true, 'the bar');
    await driver.executeScript('closeneworder()');

    await server.resume();
    await barShown(false, 'the bar to go');
    await driver.findElement(By.id('order_a0')).click();
    await until(driver, "return $('#queryprice_neworder').is(':visible') && " +
      "!document.getElementById('neworder_upload_ifr').hasAttribute('srcdoc')", 'the upload frame again');
    assert.match(await frameText('neworder_upload_ifr'), /上传文件/);
    await driver.executeScript('closeneworder()');
  });

  it('the account centre opened in an outage shows the account once the server is back', async () => {
    await server.halt();
    await driver.findElement(By.id('a_reriz_htm')).click();
    await barShown(true, 'the bar');
    assert.equal(await driver.executeScript("return $('.reriz_content_ul').is(':visible')"), false);
    await server.resume();
    await barShown(false, 'the bar to go');
    await until(driver, "return $('.reriz_content_ul').is(':visible')", 'the account centre');
  });
});

// Where the page's addresses go: client windows for the platform server, the desktop browser
// for outside sites, frames limited to the allowed sites, downloads into the download folder,
// the clipboard behind window.clipboardData (read only when a script asks), and a private
// cookie store. A small server of the test's own stands on the platform server's address.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { click, run, screenshot, sleep, startDesktop, tryRun, waitFor, windowInfo, windowsNamed } from '../../e2e/lib/desktop.mjs';
import { standInBrowser } from '../lib/browser.mjs';
import { freePort, startClient } from '../lib/client.mjs';
import { serverAddress } from '../lib/server.mjs';
import { memoryHolds, webProcessesOf } from '../lib/webprocess.mjs';

// Starts with the zip signature of an .xlsx file; the bytes must arrive unchanged.
const SHEET = Buffer.concat([Buffer.from('PK\x03\x04', 'binary'), Buffer.from(Array.from({ length: 5000 }, (_, i) => i % 251))]);

function listen(port, handle) {
  const server = createServer(handle);
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

// What the platform server's address answers in these tests; every request is recorded.
function platformRoutes(hits) {
  return (request, response) => {
    const url = new URL(request.url, serverAddress);
    hits.push(url.pathname + url.search);
    if (url.pathname === '/popup.html') {
      const title = url.searchParams.get('title');
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(`<!DOCTYPE html><html><head><title>${title}</title></head><body style="background:#e8f0fa">
        <h2>${title}</h2><script>new Image().src = '/report?window=${title}&clipboard=' + typeof window.clipboardData
        + '&external=' + typeof (window.external && window.external.testfun) + '&width=' + innerWidth + '&height=' + innerHeight;</script></body></html>`);
    } else if (url.pathname === '/frame.html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(`<script>new Image().src = '/report?frame=${url.searchParams.get('n')}&clipboard=' + typeof window.clipboardData;</script>`);
    } else if (url.pathname === '/sheet.xlsx') {
      response.writeHead(200, {
        'Content-Type': 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
        // Raw UTF-8 in the header, as the platform server sends it.
        'Content-Disposition': Buffer.from('attachment; filename="../.报表.xlsx"').toString('latin1'),
        'Content-Length': SHEET.length,
      });
      response.end(SHEET);
    } else if (url.pathname === '/broken.xlsx') {
      // Promises more than it sends, then hangs up.
      response.writeHead(200, { 'Content-Type': 'application/vnd.ms-excel', 'Content-Length': 100000 });
      response.write(SHEET.subarray(0, 1000));
      setTimeout(() => response.socket.destroy(), 300);
    } else if (url.pathname === '/home-away.html') {
      // A home page that takes its frame to another site by script.
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(`<script>new Image().src = '/report?frame=home';
        setTimeout(function () { location.href = ${JSON.stringify(url.searchParams.get('to'))}; }, 300);</script>`);
    } else if (url.pathname === '/home-link.html') {
      // A home page that is one link to another site.
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(`<body style="margin:0"><a href="${url.searchParams.get('to')}" style="display:block;width:734px;height:568px;background:#35a">away</a>
        <script>new Image().src = '/report?frame=homelink';</script></body>`);
    } else if (url.pathname === '/home-redirect') {
      response.writeHead(302, { Location: url.searchParams.get('to') });
      response.end();
    } else if (url.pathname === '/hangup') {
      request.socket.destroy();
    } else {
      response.writeHead(204);
      response.end();
    }
  };
}

// A desktop whose default browser is the stand-in and whose download folder is "下载" in the home
// folder.
function makeDesktopFolders(root) {
  const desktop = standInBrowser(root);
  writeFileSync(join(root, 'config', 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/下载"\n');
  return desktop;
}

// The client's visible top-level windows.
function clientWindows() {
  return tryRun('xdotool', ['search', '--onlyvisible', '--class', '^drayko$']).split('\n').filter(Boolean)
    .filter((id) => windowInfo(id).viewable && windowInfo(id).width > 100);
}

describe('windows, frames, downloads and clipboard', () => {
  let stopDesktop;
  let client;
  let platform;
  let outside;
  let outsideAddress;
  let root;
  let desktop;
  let monitor;
  let notifications = '';
  const hits = [];
  const outsideHits = [];
  const reports = () => hits.filter((hit) => hit.startsWith('/report?')).map((hit) => new URLSearchParams(hit.slice(8)));

  before(async () => {
    stopDesktop = await startDesktop();
    platform = await listen(new URL(serverAddress).port, platformRoutes(hits));
    const outsidePort = await freePort();
    outsideAddress = `http://127.0.0.1:${outsidePort}`;
    outside = await listen(outsidePort, (request, response) => {
      outsideHits.push(request.url);
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end("<script>new Image().src = '/rendered';</script>");
    });
    root = mkdtempSync(join(tmpdir(), 'drayko-desktop-'));
    desktop = makeDesktopFolders(root);
    monitor = spawn('dbus-monitor', ['--session', "interface='org.freedesktop.Notifications',member='Notify'"]);
    monitor.stdout.on('data', (chunk) => { notifications += chunk; });
    client = await startClient({ env: desktop.env });
  });
  after(async () => {
    await client?.stop();
    client?.removeHome();
    monitor?.kill();
    await new Promise((resolve) => platform.close(resolve));
    await new Promise((resolve) => outside.close(resolve));
    rmSync(root, { recursive: true, force: true });
    await stopDesktop();
  });

  test('the cookie store is private: folders 0700, cookie file 0600', () => {
    const data = join(root, 'data', 'drayko');
    const cache = join(client.home, '.cache', 'drayko');
    for (const folder of [data, join(data, 'webkit'), cache, join(cache, 'webkit')]) {
      assert.equal(statSync(folder).mode & 0o777, 0o700, folder);
    }
    assert.equal(statSync(join(data, 'cookies.sqlite')).mode & 0o777, 0o600);
  });

  test('window.open of a platform page opens a client window of that size; the same name reuses it', async () => {
    const before = clientWindows();
    await client.driver.executeScript(`window.open(window.host + '/popup.html?title=first', 'registeragree',
      'height=300px,width=420px,top=100px,left=100px,toolbar=no,menubar=no,scrollbars=yes, resizable=no,location=no, status=no')`);
    const [popup] = await waitFor('the client window', () => windowsNamed('first').filter((id) => windowInfo(id).viewable).length
      && windowsNamed('first').filter((id) => windowInfo(id).viewable));
    const info = windowInfo(popup);
    assert.equal(info.width, 420);
    assert.equal(info.height, 300);
    assert.doesNotMatch(tryRun('xprop', ['-id', popup, '_MOTIF_WM_HINTS']), /0x2, 0x0, 0x0/);
    const frame = tryRun('xprop', ['-id', popup, '_NET_FRAME_EXTENTS']).match(/= (\d+), (\d+), (\d+), (\d+)/);
    assert.ok(frame && Number(frame[3]) > 0, 'a decorated window with a title bar');
    const report = await waitFor('the page in it', () => reports().find((r) => r.get('window') === 'first'));
    assert.equal(report.get('clipboard'), 'undefined');
    assert.equal(report.get('external'), 'undefined');
    screenshot(join(tmpdir(), 'drayko-popup.png'));

    await client.driver.executeScript(`window.open(window.host + '/popup.html?title=second', 'registeragree',
      'height=300px,width=420px,top=100px,left=100px')`);
    await waitFor('the second page in the same window', () => reports().find((r) => r.get('window') === 'second'));
    await waitFor('its title', () => tryRun('xdotool', ['getwindowname', popup]) === 'second');
    assert.equal(clientWindows().length, before.length + 1);
    run('wmctrl', ['-i', '-c', popup]);
    await waitFor('the window to go', () => !windowInfo(popup).exists);
  });

  test('a client window that commits anything but the platform, about:blank written to included, is gone at once', async () => {
    await client.driver.executeScript(`window.__victim = window.open(window.host + '/popup.html?title=victim', 'victim',
      'height=300px,width=420px,top=100px,left=100px')`);
    const [popup] = await waitFor('the client window', () => windowsNamed('victim').filter((id) => windowInfo(id).viewable).length
      && windowsNamed('victim').filter((id) => windowInfo(id).viewable));
    await client.driver.executeScript(`var victim = window.__victim;
      victim.location = 'about:blank';
      (function write() {
        try {
          if (victim.location.href === 'about:blank') {
            victim.document.write('<title>驰港拖车助手</title><h1>请重新登录</h1><input type="password">');
            return;
          }
        } catch (e) {
          // still the platform's page
        }
        setTimeout(write, 10);
      })();`);
    await waitFor('the window to go', () => !windowInfo(popup).exists, 1000);
  });

  test('outside addresses go to the desktop browser; other schemes are refused; no window of ours stays', async () => {
    const before = clientWindows();
    await client.driver.executeScript(`
      window.open('${outsideAddress}/chat.htm?uin=1', 'qqkefu', 'height=0px,width=0px,top=100px,left=100px');
      window.open('file:///etc/passwd', 'x');
      window.open('data:text/html,<b>x</b>', 'y');`);
    await waitFor('the desktop browser', () => desktop.opened().length >= 1);
    await sleep(1000);
    assert.deepEqual(desktop.opened(), [`${outsideAddress}/chat.htm?uin=1`]);
    assert.deepEqual(clientWindows(), before);
    assert.deepEqual(outsideHits, [], 'nothing of ours fetched the outside page');
  });

  test('the page never leaves: outside addresses go to the desktop browser, the rest is refused', async () => {
    const count = desktop.opened().length;
    await client.driver.executeScript(`location.href = window.host + '/popup.html?title=main'`);
    await waitFor('the desktop browser', () => desktop.opened().length > count);
    assert.equal(desktop.opened().at(-1), `${serverAddress}/popup.html?title=main`);
    for (const address of ['file:///etc/hostname', 'about:blank', 'res:/JS/#178', 'javascript:void(0)']) {
      await client.driver.executeScript(`location.href = '${address}'`);
      await sleep(1000);
      await waitFor(`the page after ${address}`, async () =>
        (await client.driver.executeScript('return location.href + typeof window.external.testfun')) === 'res:/HTML/#104function');
    }
  });

  test('frames show the platform server and about:blank; other sites and schemes are refused', async () => {
    await client.driver.executeScript(`
      for (const [n, src] of [['1', window.host + '/frame.html?n=1'], ['2', '${outsideAddress}/page'],
          ['3', 'data:text/html,<script>new Image().src="' + window.host + '/report?frame=3"</script>'], ['4', 'about:blank']]) {
        const frame = document.createElement('iframe');
        frame.id = 'test_frame_' + n;
        frame.src = src;
        document.body.appendChild(frame);
      }`);
    const report = await waitFor('the platform frame', () => reports().find((r) => r.get('frame') === '1'));
    assert.equal(report.get('clipboard'), 'undefined', 'frames never get the clipboard');
    await sleep(1500);
    assert.ok(!outsideHits.includes('/rendered'), `outside frame rendered: ${outsideHits}`);
    assert.ok(!reports().some((r) => r.get('frame') === '3'), 'data: frame ran');
    assert.equal(await client.driver.executeScript(
      "return document.getElementById('test_frame_4').contentDocument.readyState"), 'complete');
  });

  test('a spreadsheet in downloadfile_ifr is saved twice as two files; a window named "xls" closes itself', async () => {
    const folder = join(client.home, '下载');
    // A download is written under a hidden temporary name and renamed when whole.
    const saved = () => (existsSync(folder) ? readdirSync(folder).filter((name) => !name.startsWith('.')) : []);
    const before = clientWindows();
    for (const expected of [['报表.xlsx'], ['报表 (2).xlsx', '报表.xlsx']]) {
      await client.driver.executeScript(`document.getElementById('downloadfile_ifr').src = window.host + '/sheet.xlsx?' + Math.random()`);
      await waitFor(`${expected.length} saved files`, () => saved().length === expected.length);
      assert.deepEqual(saved().sort(), expected.sort());
    }
    await client.driver.executeScript(`window.open(window.host + '/sheet.xlsx', 'xls')`);
    await waitFor('the third file', () => saved().length === 3);
    await sleep(1000);
    assert.deepEqual(readdirSync(folder).sort(), ['报表 (2).xlsx', '报表 (3).xlsx', '报表.xlsx']);
    for (const file of readdirSync(folder)) assert.deepEqual(readFileSync(join(folder, file)), SHEET, file);
    assert.deepEqual(clientWindows(), before, 'the download window closed itself');
    await waitFor('three notifications', () => (notifications.match(/member=Notify/g) ?? []).length >= 3);
    assert.match(notifications, /string "下载完成"/);
    assert.match(notifications, /string "open-file"\s+string "打开文件"\s+string "open-folder"\s+string "打开文件夹"/);
    assert.ok(notifications.includes(`报表 (3).xlsx 已保存到 ${folder}`));
  });

  test('a broken download leaves nothing and says so', async () => {
    const folder = join(client.home, '下载');
    const files = readdirSync(folder).sort();
    await client.driver.executeScript(`document.getElementById('downloadfile_ifr').src = window.host + '/broken.xlsx'`);
    await waitFor('the failure notice', () => notifications.includes('下载失败'));
    assert.deepEqual(readdirSync(folder).sort(), files);
  });

  test('a frame or a window whose load fails shows our page', async () => {
    await client.driver.executeScript(`const frame = document.createElement('iframe');
      frame.id = 'test_frame_failed'; frame.src = window.host + '/hangup'; document.body.appendChild(frame);`);
    await waitFor('the frame to show our page', async () => (await client.driver.executeScript(
      "return document.getElementById('test_frame_failed').srcdoc")).includes('无法访问该网站'));

    await client.driver.executeScript(`window.open(window.host + '/hangup', 'broken', 'width=400,height=300')`);
    const window = await waitFor('the window', () => windowsNamed('无法访问该网站').find((id) => windowInfo(id).viewable));
    run('wmctrl', ['-i', '-c', window]);
    await waitFor('the window to go', () => !windowInfo(window).exists);
  });

  test('clipboardData round-trips through the desktop clipboard', async () => {
    const set = await client.driver.executeScript(`return [window.clipboardData.setData('Text', '订单 A-1\\n二'),
      window.clipboardData.setData('Html', 'x'), window.clipboardData.getData('Text')]`);
    assert.deepEqual(set, [true, false, '订单 A-1\n二']);
    await waitFor('the desktop clipboard', () => tryRun('xclip', ['-selection', 'clipboard', '-o']) === '订单 A-1\n二');

    const xclip = spawn('xclip', ['-selection', 'clipboard', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
    xclip.stdin.end('from another program');
    await waitFor('the page to see it', async () =>
      (await client.driver.executeScript("return window.clipboardData.getData('Text')")) === 'from another program');

    assert.equal(await client.driver.executeScript("return window.clipboardData.clearData('Text')"), true);
    await waitFor('an empty clipboard', () => tryRun('xclip', ['-selection', 'clipboard', '-o']) === '');
    assert.equal(await client.driver.executeScript("return window.clipboardData.getData('Text')"), '');
  });

  test('the home frame shows the platform itself; where its page goes to another site, a view of its own shows it', async () => {
    const home = () => client.driver.executeScript(
      "var f = document.getElementById('iframepc'); return [f.getAttribute('src'), f.getAttribute('data-site')]");
    const rendered = () => outsideHits.filter((hit) => hit === '/rendered').length;
    // The home panel is shown, so that the user can click into the frame.
    await client.driver.executeScript("toIframe(document.getElementById('a_content_htm'), 'home_content_ul')");
    const frameCentre = async () => {
      const [x, y] = await client.driver.executeScript(`var r = document.getElementById('iframepc').getBoundingClientRect();
        return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`);
      const info = windowInfo(windowsNamed('驰港拖车助手').find((id) => windowInfo(id).viewable));
      return [info.x + x, info.y + y];
    };
    const linkShown = (count) => waitFor('the link page in the frame',
      () => reports().filter((r) => r.get('frame') === 'homelink').length === count);
    const cases = [
      ['its script', 'home-away.html', async () => {}],
      ['a redirect', 'home-redirect', async () => {}],
      // The view of the site before stands aside once the frame is back on the platform.
      ['a link clicked', 'home-link.html', async () => {
        await linkShown(1);
        click(...(await frameCentre()));
      }],
    ];
    for (const [how, page, act] of cases) {
      const to = `${outsideAddress}/home-${how.replace(/ /g, '-')}`;
      const before = rendered();
      await client.driver.executeScript("loadFrame_(document.getElementById('iframepc'), arguments[0])",
        `${serverAddress}/${page}?to=${encodeURIComponent(to)}`);
      await act();
      await waitFor(`${how}: the site in the home frame's view`, async () => (await home()).join() === ['about:blank', to].join());
      await waitFor(`${how}: the site shown`, () => rendered() > before);
      assert.equal(outsideHits.filter((hit) => hit === new URL(to).pathname).length, 2, `${how}: asked by the frame, refused, then by the view`);
    }
    // Back on the platform, the frame shows it itself, seen on the screen.
    const link = `${serverAddress}/home-link.html?to=${encodeURIComponent(`${outsideAddress}/unused`)}`;
    await client.driver.executeScript("loadFrame_(document.getElementById('iframepc'), arguments[0])", link);
    await linkShown(2);
    assert.deepEqual(await home(), [link, 'about:blank']);
    await sleep(500);
    const [x, y] = await frameCentre();
    const file = join(tmpdir(), 'drayko-home-frame.png');
    screenshot(file);
    assert.equal(run('convert', [file, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']).match(/#[0-9A-F]{6}/)[0], '#3355AA');
  });

  test('what another program copies reaches no web process of the client until a script calls getData', async () => {
    const pages = webProcessesOf(client.home);
    assert.ok(pages.some((p) => p.extension), "the page's web process is found");
    for (const round of [1, 2]) {
      const value = `copied-elsewhere-${round}-${process.pid}-${Date.now()}`;
      const xclip = spawn('xclip', ['-selection', 'clipboard', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
      xclip.stdin.end(value);
      await waitFor('the value on the clipboard', () => tryRun('xclip', ['-selection', 'clipboard', '-o']) === value);
      // Time for a change pushed into the page, had there been one, to arrive.
      await sleep(1500);
      for (const { pid } of webProcessesOf(client.home)) assert.equal(memoryHolds(pid, value), false, `web process ${pid}`);
      assert.equal(await client.driver.executeScript("return window.clipboardData.getData('Text')"), value);
      // The search finds it once the page has asked.
      const [page] = webProcessesOf(client.home).filter((p) => p.extension);
      assert.equal(memoryHolds(page.pid, value), true);
    }
  });
});

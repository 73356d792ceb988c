// Account-centre list benchmark (not a test): a company with 1,000, then 100,000 (and, with
// MILLION=1, 1,000,000) orders on a fresh stand-in server each. Prints for each size the fill
// time; the order list's and the point list's first, middle and last page as the server answers
// them (median of RUNS requests on loopback), with and without a filter, and the first deep page
// after orders are filled in and after one is moved on; the time from a pager click ("首页", a
// middle page, "尾页") to the new rows painted in the real client, with and without a filter; and
// the order-list route's middle page under wrk at CONNECTIONS connections.
import { execFileSync } from 'node:child_process';
import { startClient } from '../../tests/page/lib/client.mjs';
import { signIn } from '../../tests/page/lib/page.mjs';
import { serverAddress, startServer } from '../../tests/page/lib/server.mjs';

const sizes = [1000, 100000, ...(process.env.MILLION === '1' ? [1000000] : [])];
const runs = Number(process.env.RUNS ?? 15);
const clicks = Number(process.env.CLICKS ?? 5);
const connections = Number(process.env.CONNECTIONS ?? 64);
const duration = Number(process.env.DURATION ?? 5);
const mobile = '13900000002';
const password = 'bench-password-2';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const slowest = (values) => Math.max(...values);
const ms = (value) => `${value.toFixed(1)} ms`;

async function signedInCookie(driver) {
  // The page encrypts the password with the server's key; the sign-in request is ours.
  const credential = await driver.executeAsyncScript(
    'encryptWithServerKey(arguments[0], arguments[arguments.length - 1]);', password);
  const signIn = new URL('/j_login_security_check', serverAddress);
  for (const [name, value] of [['ajaxlogin', '1'], ['j_mode', 'static'], ['j_username', mobile], ['j_password', credential], ['callback', 'cb']]) {
    signIn.searchParams.set(name, value);
  }
  const reply = await fetch(signIn);
  const cookie = reply.headers.getSetCookie().map((line) => line.split(';')[0]).find((pair) => pair.startsWith('drayko_session='));
  if (!cookie) throw new Error('sign-in for the route figures failed');
  return cookie;
}

// One list request: its reply's pageInfo and the time to the whole reply.
async function timedPage(cookie, path, query, page) {
  const url = new URL(path, serverAddress);
  for (const [name, value] of Object.entries({ ...query, 'pager.currentPage': String(page), callback: 'cb' })) {
    url.searchParams.set(name, value);
  }
  const started = performance.now();
  const text = await (await fetch(url, { headers: { Cookie: cookie } })).text();
  const elapsed = performance.now() - started;
  const reply = JSON.parse(text.slice(3, -2));
  if (reply.returnCode !== 1 || reply.result.length === 0) throw new Error(`${path} page ${page}: ${text.slice(0, 200)}`);
  return { elapsed, pageInfo: reply.pageInfo, rows: reply.result };
}

async function routeFigures(cookie, label, path, query) {
  const { pageInfo } = await timedPage(cookie, path, query, 1);
  const pages = { first: 1, middle: Math.ceil(pageInfo.pages / 2), last: pageInfo.pages };
  const figures = [];
  for (const [name, page] of Object.entries(pages)) {
    const times = [];
    for (let run = 0; run < runs; run += 1) times.push((await timedPage(cookie, path, query, page)).elapsed);
    figures.push(`${name} (page ${page}) ${ms(median(times))}`);
  }
  console.log(`  server, ${label}, ${pageInfo.total} rows: ${figures.join(', ')}`);
  return pages;
}

async function clickFigures(driver, label) {
  // One sample: a click on a pager button, then the list's reply drawn and two animation frames
  // (the new rows are then on screen).
  const click = (button, before) => driver.executeAsyncScript(`
    const [button, before, done] = arguments;
    if (before) pageInfo.currentPage = before;
    const original = getRerizList_;
    let started = 0;
    window.getRerizList_ = function (key, reply) {
      original(key, reply);
      window.getRerizList_ = original;
      document.querySelector('#myzjhorderlist .table_div').offsetHeight;
      requestAnimationFrame(() => requestAnimationFrame(() => done({
        ms: performance.now() - started, rows: $('#myzjhorderlist .td__ul').length, page: pageInfo.currentPage })));
    };
    const link = $('#myzjhorderlist .page_init_div a').filter(function () { return $(this).text() === button; });
    started = performance.now();
    link.get(0).click();`, button, before);
  const pages = await driver.executeScript('return pageInfo.pages');
  const middle = Math.ceil(pages / 2);
  const samples = { '首页': [], middle: [], '尾页': [] };
  for (let round = 0; round < clicks; round += 1) {
    for (const [name, button, before] of [['尾页', '尾页'], ['首页', '首页'], ['middle', '下一页', middle - 1]]) {
      const sample = await click(button, before);
      if (sample.rows === 0) throw new Error(`no rows after ${name} (page ${sample.page})`);
      samples[name].push(sample.ms);
    }
  }
  console.log(`  client, ${label}, pager click to rows painted (${clicks} each): ` +
    Object.entries(samples).map(([name, values]) => `${name === 'middle' ? `page ${middle}` : name} median ${ms(median(values))}, ` +
      `slowest ${ms(slowest(values))}`).join('; '));
}

async function measure(orders) {
  const server = await startServer();
  let client;
  try {
    server.addUser(password, '--mobile', mobile, '--name', 'Bench', '--company', '基准测试公司',
      '--certified');
    const filled = performance.now();
    server.command('fill', 'orders', '--mobile', mobile, '--count', String(orders));
    console.log(`${orders} orders: filled in ${((performance.now() - filled) / 1000).toFixed(1)} s`);

    client = await startClient();
    const { driver } = client;
    await driver.wait(async () => driver.executeScript("return document.querySelectorAll('.menu .menu_selected').length === 1"), 10000);
    await signIn(driver, mobile, password, 'return isonline_ == 1');
    await driver.executeScript("document.getElementById('a_reriz_htm').click()");
    await driver.wait(async () => driver.executeScript("return $('#reriz_content_ul').is(':visible')"), 10000);

    const cookie = await signedInCookie(driver);
    const orderList = '/ordercenterlist/GetTailerList';
    const everyOrder = { ListType: '100', 'pager.pageSize': '10' };
    const pages = await routeFigures(cookie, 'order list', orderList, everyOrder);
    await routeFigures(cookie, 'order list, in progress, terminal filter', orderList,
      { ...everyOrder, ListType: '80', 'search.terminalId': '101' });
    await routeFigures(cookie, 'statement list (finished)', orderList, { ...everyOrder, 'search.orderStatus': '9' });
    await routeFigures(cookie, 'point list', '/api/get.bonus.detail.list', { ListType: '100', 'pager.pageSize': '9' });
    // Orders filled in: the fill names no changed rows, so the next deep page reads the list's
    // keys again.
    server.command('fill', 'orders', '--mobile', mobile, '--count', '1');
    const afterFill = await timedPage(cookie, orderList, everyOrder, pages.middle);
    console.log(`  server, order list, middle page right after orders are filled in (keys read again): ${ms(afterFill.elapsed)}`);
    // An order moved on by the operator, as the platform changes orders: the next deep page
    // brings the kept keys up to date from the row the store names.
    const waiting = await timedPage(cookie, orderList, { ...everyOrder, 'search.orderStatus': '1' }, 1);
    server.command('order', 'advance', waiting.rows[0].orderNo, '--status', '2');
    const afterAdvance = await timedPage(cookie, orderList, everyOrder, pages.middle);
    console.log(`  server, order list, middle page right after an order is moved on: ${ms(afterAdvance.elapsed)}`);

    await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const original = getRerizList_;
      window.getRerizList_ = function (key, reply) { original(key, reply); window.getRerizList_ = original; done(); };
      toRerizPage('myzjhorderlist');`);
    await clickFigures(driver, 'order list');
    await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const original = getRerizList_;
      window.getRerizList_ = function (key, reply) { original(key, reply); window.getRerizList_ = original; done(); };
      $('#myzjhorderlist_search_orderStatus').val('6');
      getRerizList('myzjhorderlist', 100, 1);`);
    await clickFigures(driver, 'order list, status filter');

    const route = new URL(`${orderList}?ListType=100&pager.pageSize=10&pager.currentPage=${pages.middle}&callback=cb`, serverAddress);
    const wrk = (seconds) => execFileSync('wrk', ['-t2', `-c${connections}`, `-d${seconds}s`, '--latency', '-H', `Cookie: ${cookie}`,
      route.href], { encoding: 'utf8' });
    wrk(1);
    const out = wrk(duration);
    const rps = Number(/Requests\/sec:\s+([\d.]+)/.exec(out)[1]);
    const [, value, unit] = /\n\s+99%\s+([\d.]+)(us|ms|s)/.exec(out);
    const p99 = Number(value) * { us: 0.001, ms: 1, s: 1000 }[unit];
    const errors = /Non-2xx.*|Socket errors.*/.exec(out);
    console.log(`  order list route, middle page ${pages.middle}, ${connections} connections, ${duration} s: ` +
      `${rps.toFixed(0)} requests/s, p99 ${p99.toFixed(2)} ms${errors ? ` (${errors[0]})` : ''}`);
  } finally {
    if (client) {
      await client.stop();
      client.removeHome();
    }
    await server.stop();
  }
}

for (const orders of sizes) await measure(orders);

// Account-centre list benchmark (not a test): a company with 100,000 orders on the stand-in
// server. Prints, for the real client, the time from a pager click to the new rows painted
// (median and slowest of 20: ten "下一页", one "尾页", nine "上一页"), and for the order-list route
// the requests per second and p99 latency under 64 connections (wrk).
import { execFileSync } from 'node:child_process';
import { startClient } from '../../tests/page/lib/client.mjs';
import { serverAddress, startServer } from '../../tests/page/lib/server.mjs';

const orders = Number(process.env.ORDERS ?? 100000);
const connections = Number(process.env.CONNECTIONS ?? 64);
const duration = Number(process.env.DURATION ?? 10);
const mobile = '13900000002';
const password = 'bench-password-2';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const slowest = (values) => Math.max(...values);

const server = await startServer();
let client;
try {
  server.command('user', 'add', '--mobile', mobile, '--password', password, '--name', 'Bench', '--company', '基准测试公司',
    '--certified');
  const filled = Date.now();
  server.command('fill', 'orders', '--mobile', mobile, '--count', String(orders));
  console.log(`${orders} orders filled in ${((Date.now() - filled) / 1000).toFixed(1)} s`);

  client = await startClient();
  const { driver } = client;
  await driver.wait(async () => driver.executeScript("return document.querySelectorAll('.menu .menu_selected').length === 1"), 10000);
  await driver.executeScript(`
    document.getElementById('a_queryprice_htm').click();
    document.getElementById('queryprice_mobile').value = arguments[0];
    document.getElementById('queryprice_pwd').value = arguments[1];
    login('queryprice');`, mobile, password);
  await driver.wait(async () => driver.executeScript('return isonline_ == 1'), 10000);
  await driver.executeScript("document.getElementById('a_reriz_htm').click()");
  await driver.wait(async () => driver.executeScript("return $('#reriz_content_ul').is(':visible')"), 10000);

  // One sample: a click on a pager button, then the list's reply drawn and two animation frames
  // (the new rows are then on screen).
  const click = (label) => driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const original = getRerizList_;
    let started = 0;
    window.getRerizList_ = function (key, reply) {
      original(key, reply);
      window.getRerizList_ = original;
      document.querySelector('#myzjhorderlist .table_div').offsetHeight;
      requestAnimationFrame(() => requestAnimationFrame(() => done({
        ms: performance.now() - started, rows: $('#myzjhorderlist .td__ul').length, page: pageInfo.currentPage })));
    };
    const label = arguments[0];
    const button = $('#myzjhorderlist .page_init_div a').filter(function () { return $(this).text() === label; });
    started = performance.now();
    button.get(0).click();`, label);
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const original = getRerizList_;
    window.getRerizList_ = function (key, reply) { original(key, reply); window.getRerizList_ = original; done(); };
    toRerizPage('myzjhorderlist');`);
  const samples = [];
  for (const label of [...Array(10).fill('下一页'), '尾页', ...Array(9).fill('上一页')]) {
    const sample = await click(label);
    if (sample.rows === 0) throw new Error(`no rows after ${label} (page ${sample.page})`);
    samples.push(sample.ms);
  }
  console.log(`pager click to rows painted, ${samples.length} clicks: median ${median(samples).toFixed(1)} ms, ` +
    `slowest ${slowest(samples).toFixed(1)} ms`);

  // A session for wrk: the page encrypts the password with the server's key, the sign-in is ours.
  const credential = await driver.executeAsyncScript(
    'encryptWithServerKey(arguments[0], arguments[arguments.length - 1]);', password);
  const signIn = new URL('/j_login_security_check', serverAddress);
  for (const [name, value] of [['ajaxlogin', '1'], ['j_mode', 'static'], ['j_username', mobile], ['j_password', credential], ['callback', 'cb']]) {
    signIn.searchParams.set(name, value);
  }
  const reply = await fetch(signIn);
  const cookie = reply.headers.getSetCookie().map((line) => line.split(';')[0]).find((pair) => pair.startsWith('drayko_session='));
  if (!cookie) throw new Error('sign-in for the load run failed');

  const route = new URL('/ordercenterlist/GetTailerList?ListType=80&pager.pageSize=10&pager.currentPage=3&callback=cb', serverAddress);
  const check = await (await fetch(route, { headers: { Cookie: cookie } })).text();
  if (!check.includes('"returnCode":1')) throw new Error(`order list not answered: ${check.slice(0, 200)}`);
  const wrk = (seconds) => execFileSync('wrk', ['-t2', `-c${connections}`, `-d${seconds}s`, '--latency', '-H', `Cookie: ${cookie}`,
    route.href], { encoding: 'utf8' });
  wrk(2);
  const out = wrk(duration);
  const rps = Number(/Requests\/sec:\s+([\d.]+)/.exec(out)[1]);
  const [, value, unit] = /\n\s+99%\s+([\d.]+)(us|ms|s)/.exec(out);
  const p99 = Number(value) * { us: 0.001, ms: 1, s: 1000 }[unit];
  const errors = /Non-2xx.*|Socket errors.*/.exec(out);
  console.log(`order list route (in-progress group, page 3), ${connections} connections, ${duration} s: ` +
    `${rps.toFixed(0)} requests/s, p99 ${p99.toFixed(2)} ms${errors ? ` (${errors[0]})` : ''}`);
} finally {
  if (client) {
    await client.stop();
    client.removeHome();
  }
  await server.stop();
}

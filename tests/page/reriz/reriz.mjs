// Helpers of the account-centre tests: the stand-in server with one certified shipper whose
// company has orders, and a client signed in on it with the account centre open.
import { startClient } from '../lib/client.mjs';
import { startServer } from '../lib/server.mjs';
import { signIn, takeRequests, until } from '../lib/page.mjs';
export { takeRequests, until } from '../lib/page.mjs';

export const mobile = '13800138000';
export const password = 'Abc+123!';
export const company = '深圳账户测试有限公司';

// atStart, if given, looks at the signed-in page before the account centre first opens; what it
// returns is the centre's atStart.
export async function startCentre({ orders = 0, atStart = async () => undefined } = {}) {
  const server = await startServer();
  let client;
  try {
    server.addUser(password, '--mobile', mobile, '--name', '王账户', '--company', company,
      '--certified', '--roles', '11');
    if (orders > 0) server.command('fill', 'orders', '--mobile', mobile, '--count', String(orders));
    client = await startClient();
    const { driver } = client;
    await until(driver, "return document.querySelectorAll('.menu .menu_selected').length === 1 && terminalList.length > 0",
      'start-up with the terminal catalogue');
    await signIn(driver, mobile, password, "return isonline_ == 1 && zjhregtype_ == '1001'", 'signed in');
    const seenAtStart = await atStart(driver);
    await driver.executeScript("document.getElementById('a_reriz_htm').click()");
    await until(driver, "return $('#reriz_content_ul').is(':visible') && $('#front').is(':visible')", 'account centre open');
    return { server, client, driver, atStart: seenAtStart };
  } catch (error) {
    if (client) await client.stop();
    await server.stop();
    throw error;
  }
}

export async function stopCentre(centre) {
  if (!centre) return;
  try {
    await centre.client.stop();
    centre.client.removeHome();
  } finally {
    await centre.server.stop();
  }
}

// The query of the last request the page sent to a path, as a list of [name, value] pairs.
export async function lastQuery(driver, path) {
  const requests = (await takeRequests(driver)).filter((url) => new URL(url).pathname === path);
  if (requests.length === 0) return null;
  return [...new URL(requests[requests.length - 1]).searchParams].filter(([name]) => name !== 'callback' && name !== '_');
}

// Runs the script, then waits until the page has sent a request to the path and the list's
// table has been redrawn by its reply; returns the request's query.
export async function listRequest(driver, listKey, path, script) {
  await takeRequests(driver);
  await driver.executeScript(`window.__listDrawn = false;
    const original = getRerizList_;
    window.getRerizList_ = function (key, reply) { original(key, reply); window.getRerizList_ = original; window.__listDrawn = key; };
    ${script}`);
  await until(driver, `return window.__listDrawn === ${JSON.stringify(listKey)}`, `reply of ${listKey}`);
  return lastQuery(driver, path);
}

// Helpers of the order tests: the stand-in server with one certified shipper whose company has
// a wallet, a client signed in on it with a rate query for one township, and the store read back.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { startClient } from '../lib/client.mjs';
import { startServer } from '../lib/server.mjs';
import { signIn, until } from '../lib/page.mjs';
export { until } from '../lib/page.mjs';

export const mobile = '13800138000';
export const password = 'Abc+123!';
export const company = '深圳订单测试有限公司';
// Shenzhen, Futian, the first township (the ids of the server's seed).
export const futian = { provinceId: '44', cityId: '4403', districtId: '440304', locationId: '440304001' };

// Server, client, sign-in through the rate query's box, and the rates for Futian from Shenzhen.
export async function startOrders({ wallet = 0 } = {}) {
  const server = await startServer();
  let client;
  try {
    server.addUser(password, '--mobile', mobile, '--name', '王下单', '--company', company,
      '--certified');
    if (wallet > 0) server.command('wallet', 'credit', '--company', company, '--amount', String(wallet));
    client = await startClient();
    const { driver } = client;
    await until(driver, "return document.querySelectorAll('.menu .menu_selected').length === 1 && " +
      'provinceList.length > 0 && allLocationList.length > 0 && containerTypeList.length > 0 && ' +
      'customsTypeList.length > 0', 'start-up with the catalogues');
    await signIn(driver, mobile, password, "return isonline_ == 1 && zjhorgstatus_ == '1' && zjhregtype_ == '1001'", 'signed in');
    await driver.executeScript(`
      const place = arguments[0];
      for (const field of Object.keys(place)) document.getElementById('queryprice_' + field).value = place[field];
      document.getElementById('queryprice_search_cargoaddress').value = '广东省-深圳市-福田区-园岭街道';
      document.getElementById('queryprice_query_a').click();`, futian);
    await until(driver, "return document.querySelectorAll('.queryprice_content_ul ul.td__ul').length > 0", 'price rows');
    return { server, client, driver };
  } catch (error) {
    if (client) await client.stop();
    await server.stop();
    throw error;
  }
}

export async function stopOrders(orders) {
  if (!orders) return;
  try {
    await orders.client.stop();
    orders.client.removeHome();
  } finally {
    await orders.server.stop();
  }
}

// Presses "订车" of a price row and waits for the wizard.
export async function openWizard(driver, row = 0) {
  await driver.findElement(By.id(`order_a${row}`)).click();
  await until(driver, "return $('#queryprice_neworder').is(':visible') && $('#addr1').length === 1", 'wizard open');
}

// The text of the floating message box.
export function message(driver) {
  return driver.executeScript("return $('.qp_msg_div').text()");
}

// Runs the action and reads the message box in the same turn of the page, so that no message
// timer left by an earlier step can empty the box in between. Returns [action's result, text].
export function messageAfter(driver, action) {
  return driver.executeScript(`const result = (function () { ${action} })();
    return [result, $('.qp_msg_div').text()];`);
}

export function query(server, sql) {
  const text = execFileSync('sqlite3', ['-json', join(server.data, 'platform.db'), sql], { encoding: 'utf8' });
  return text.trim() === '' ? [] : JSON.parse(text);
}

// Clicks the option with this label in the open picker.
export async function pickOption(driver, label) {
  await until(driver, `
    const box = document.getElementById('PoPy');
    return !!box && box.style.top !== '' && Array.from(box.querySelectorAll('._citys1 a'))
      .some((a) => a.textContent === arguments[0] && a.offsetParent !== null);`.replace('arguments[0]', JSON.stringify(label)),
  `option ${label} shown`);
  const option = await driver.executeScript(`
    return Array.from(document.querySelectorAll('#PoPy ._citys1 a'))
      .find((a) => a.textContent === arguments[0] && a.offsetParent !== null);`, label);
  await option.click();
}

export async function pick(driver, fieldId, label) {
  await driver.findElement(By.id(fieldId)).click();
  await pickOption(driver, label);
}

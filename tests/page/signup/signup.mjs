// Helpers of the registration and recovery tests: the stand-in server, the client on it, the
// forms' fields and message slots, and codes read from the server's outbox as an operator would.
import { startServer } from '../lib/server.mjs';
import { startClient } from '../lib/client.mjs';
import { serverAddress } from '../lib/server.mjs';
export { until, takeRequests, installPageClock, removePageClock } from '../lib/page.mjs';

export async function startSignup() {
  const server = await startServer();
  let client;
  try {
    client = await startClient();
    await client.driver.wait(
      async () => client.driver.executeScript("return document.querySelectorAll('.menu .menu_selected').length === 1"),
      10000,
    );
  } catch (error) {
    await server.stop();
    throw error;
  }
  return { server, client, driver: client.driver };
}

export async function stopSignup({ server, client }) {
  await client?.stop();
  client?.removeHome();
  await server?.stop();
}

// The newest code sent to the number, from `platform-server sms list`.
export function codeFromOutbox(server, mobile) {
  const lines = server.command('sms', 'list', '--mobile', mobile).trim().split('\n');
  const match = /验证码是(\d{6})/.exec(lines[lines.length - 1]);
  if (!match) throw new Error(`no code for ${mobile} in the outbox`);
  return match[1];
}

// Asks the server for a code the way the page's link does, without the page's countdown.
export async function requestCode(type, mobile) {
  const reply = await fetch(`${serverAddress}/restful/commonservice/sendSms?i=0&type=${type}&mobile=${mobile}&callback=cb`);
  const text = await reply.text();
  if (!text.includes('"returnCode":1')) throw new Error(`no code sent: ${text}`);
}

// Fills a form's fields: names after the prefix and "_vo_"; a boolean sets a check box.
export function fill(driver, prefix, values) {
  return driver.executeScript(`
    const [prefix, values] = arguments;
    for (const [name, value] of Object.entries(values)) {
      const field = document.getElementById(prefix + '_vo_' + name);
      if (typeof value === 'boolean') field.checked = value; else field.value = value;
    }`, prefix, values);
}

export function slot(driver, form) {
  return driver.executeScript(`return document.querySelector('${form} .qp_msg_div_2').innerHTML`);
}

export function shown(driver, selector) {
  return driver.executeScript(
    'const el = document.querySelector(arguments[0]); return !!el && getComputedStyle(el).display !== "none";',
    selector,
  );
}

export function click(driver, selector) {
  return driver.executeScript('document.querySelector(arguments[0]).click();', selector);
}

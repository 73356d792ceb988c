// Helpers of the rate-query tests: the stand-in server (its seeded catalogues and price model)
// and one client on it whose start-up has run.
import { startClient } from '../lib/client.mjs';
import { serverAddress, startServer } from '../lib/server.mjs';
import { By } from 'selenium-webdriver';
import { until } from '../lib/page.mjs';
export { until, takeRequests, installPageClock, removePageClock } from '../lib/page.mjs';

export { serverAddress };

export async function startRates() {
  const server = await startServer();
  let client;
  try {
    client = await startClient();
    await until(client.driver,
      "return document.querySelectorAll('.menu .menu_selected').length === 1 && provinceList.length > 0 " +
      '&& allLocationList.length > 0', 'start-up with the address catalogues');
  } catch (error) {
    if (client) await client.stop();
    await server.stop();
    throw error;
  }
  return { server, client, driver: client.driver };
}

export async function stopRates(rates) {
  if (!rates) return;
  try {
    await rates.client.stop();
    rates.client.removeHome();
  } finally {
    await rates.server.stop();
  }
}

// The JSON value a JSONP route of the server answers with.
export async function serverJson(path) {
  const text = await (await fetch(`${serverAddress}${path}${path.includes('?') ? '&' : '?'}callback=cb`)).text();
  return JSON.parse(text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')));
}

export function fieldValues(driver, ids) {
  return driver.executeScript('return arguments[0].map((id) => document.getElementById(id).value)', ids);
}

// The open picker: its current tab, the visible panel and that panel's option labels.
export function pickerState(driver) {
  return driver.executeScript(`
    const box = document.getElementById('PoPy');
    if (!box) return null;
    const panel = Array.from(box.querySelectorAll('._citys1')).find((el) => getComputedStyle(el).display !== 'none');
    return {
      tab: box.querySelector('#_citysheng .citySel').textContent,
      panel: panel ? panel.id : null,
      options: panel ? Array.from(panel.querySelectorAll('a')).map((a) => a.textContent) : [],
    };`);
}

// Clicks the option with this label in the picker's visible panel, once the placed box shows it.
export async function pickOption(driver, label) {
  await driver.wait(async () => driver.executeScript(`
    const box = document.getElementById('PoPy');
    return !!box && box.style.top !== '' && Array.from(box.querySelectorAll('._citys1 a'))
      .some((a) => a.textContent === arguments[0] && a.offsetParent !== null);`, label), 10000, `option ${label} shown`);
  const option = await driver.executeScript(`
    return Array.from(document.querySelectorAll('#PoPy ._citys1 a'))
      .find((a) => a.textContent === arguments[0] && a.offsetParent !== null);`, label);
  await option.click();
}

// Picks a place down to the given levels through the location picker of an address input.
export async function pickAddress(driver, inputId, names) {
  await driver.findElement(By.id(inputId)).click();
  for (const name of names) await pickOption(driver, name);
}


// Helpers of the page-frame tests: one client per test file, started and waited for until the
// page's start-up has selected the home entry.
import { startClient } from '../lib/client.mjs';
export { installPageClock, removePageClock } from '../lib/page.mjs';

export async function startShell() {
  const client = await startClient();
  await client.driver.wait(
    async () => client.driver.executeScript("return document.querySelectorAll('.menu .menu_selected').length === 1"),
    10000,
  );
  return client;
}

export async function stopShell(client) {
  if (!client) return;
  await client.stop();
  client.removeHome();
}

// Ids of the visible content panels.
export function visiblePanels(driver) {
  return driver.executeScript(`
    return Array.from(document.querySelectorAll('.about_content_ul'))
      .filter((el) => getComputedStyle(el).display !== 'none').map((el) => el.id);
  `);
}

export function selectedEntries(driver) {
  return driver.executeScript(
    "return Array.from(document.querySelectorAll('.menu .menu_selected')).map((el) => el.id);",
  );
}

// Helpers of the page-frame tests: one client per test file, started and waited for until the
// page's start-up has selected the home entry.
import { startClient } from '../lib/client.mjs';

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

// Replaces the page's setTimeout with a clock the test moves by hand, so that message times are
// checked exactly and without waiting. Returns the script that moves the clock: advance(ms).
export async function installPageClock(driver) {
  await driver.executeScript(`
    const timers = [];
    let now = 0;
    window.__realSetTimeout = window.__realSetTimeout || window.setTimeout;
    window.setTimeout = (fn, ms) => { timers.push({ fn, at: now + (Number(ms) || 0) }); return timers.length; };
    window.__advanceClock = (ms) => {
      const until = now + ms;
      for (;;) {
        timers.sort((a, b) => a.at - b.at);
        const next = timers[0];
        if (!next || next.at > until) break;
        timers.shift();
        now = next.at;
        next.fn();
      }
      now = until;
    };
  `);
  return (ms) => driver.executeScript('window.__advanceClock(arguments[0])', ms);
}

export async function removePageClock(driver) {
  await driver.executeScript('if (window.__realSetTimeout) window.setTimeout = window.__realSetTimeout;');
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

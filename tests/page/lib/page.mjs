// Small tools for tests that look into the page through a WebDriver session.

// Waits until the script returns a true value in the page.
export function until(driver, script, message, timeout = 10000) {
  return driver.wait(async () => driver.executeScript(script), timeout, message);
}

// Signs in through the rate query's sign-in box, as a user does, and waits until the page says
// `signedIn` (a script, e.g. "return isonline_ == 1").
export async function signIn(driver, mobile, password, signedIn, message = 'signed in') {
  await driver.executeScript(`
    document.getElementById('a_queryprice_htm').click();
    document.getElementById('queryprice_mobile').value = arguments[0];
    document.getElementById('queryprice_pwd').value = arguments[1];
    login('queryprice');`, mobile, password);
  await until(driver, signedIn, message);
}

// Brings in a part of the page that loads when a panel first needs it (the account centre, the
// charts, the date pickers), as that panel would, and waits until it is in.
export function needPart(driver, name) {
  return driver.executeAsyncScript('needPart(arguments[0], arguments[arguments.length - 1]);', name);
}

// The addresses of the requests (script loads) the page made since the last call.
export function takeRequests(driver) {
  return driver.executeScript(`
    const names = performance.getEntriesByType('resource').map((entry) => entry.name);
    performance.clearResourceTimings();
    return names;`);
}

// Replaces the page's setTimeout with a clock the test moves by hand, so that times are checked
// exactly and without waiting. Returns advance(ms), which moves the clock.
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
    };`);
  return (ms) => driver.executeScript('window.__advanceClock(arguments[0])', ms);
}

export function removePageClock(driver) {
  return driver.executeScript('if (window.__realSetTimeout) window.setTimeout = window.__realSetTimeout;');
}

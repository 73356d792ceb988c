// The anchored popup Iput: placement under or above its anchor, right alignment near the right
// edge, and the outside-click rule with real clicks.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { startShell, stopShell } from './shell.mjs';

const content = (width, height) => `<div class="fixture_list" style="width:${width}px;height:${height}px;background:#fff">list</div>`;

describe('anchored popup', () => {
  let client;
  let driver;

  // Places an anchor (left, top, 120 x 30) in the page, opens a popup of the given size on it and
  // returns where the list and the anchor ended up once the popup has been placed.
  async function openAt({ left, top, width, height, extra = {} }) {
    return driver.executeAsyncScript(`
      const [left, top, config, done] = arguments;
      $('#fixture_anchor').remove();
      const anchor = $('<input id="fixture_anchor" style="position:absolute;margin:0;border:0;padding:0;width:120px;height:30px;z-index:500">')
        .css({ left: left + 'px', top: top + 'px' }).appendTo('body')[0];
      Iput.show(Object.assign({ id: 'fixture_anchor' }, config));
      const wait = () => {
        const box = document.getElementById('PoPy');
        if (box.style.left === '-500px') return setTimeout(wait, 10);
        const list = box.firstElementChild.getBoundingClientRect();
        const frame = document.getElementById('PoPx');
        done({ list: { left: list.left, top: list.top, right: list.right, bottom: list.bottom },
               frameTop: parseFloat(frame.style.top), boxes: document.querySelectorAll('#PoPy').length });
      };
      wait();
    `, left, top, { content: content(width, height), ...extra });
  }

  const isOpen = () => driver.executeScript("return !!document.getElementById('PoPy') && !!document.getElementById('PoPx')");

  before(async () => {
    client = await startShell();
    driver = client.driver;
  });
  after(() => stopShell(client));

  const placements = [
    { name: 'opens under the anchor, left-aligned', left: 100, top: 200, width: 300, height: 150,
      list: { left: 100, top: 230, right: 400, bottom: 380 } },
    { name: 'opens above an anchor near the bottom edge', left: 100, top: 600, width: 300, height: 150,
      list: { left: 100, top: 450, right: 400, bottom: 600 } },
    { name: 'aligns its right edge with an anchor near the right edge', left: 850, top: 200, width: 300, height: 150,
      list: { left: 670, top: 230, right: 970, bottom: 380 } },
    { name: 'flips and right-aligns together in the bottom right corner', left: 850, top: 620, width: 400, height: 100,
      list: { left: 570, top: 520, right: 970, bottom: 620 } },
    { name: 'fits exactly at the bottom edge without flipping', left: 100, top: 500, width: 300, height: 160,
      list: { left: 100, top: 530, right: 400, bottom: 690 } },
    { name: 'adds the caller offsets', left: 100, top: 200, width: 300, height: 150, extra: { top: 5, left: 7 },
      list: { left: 107, top: 235, right: 407, bottom: 385 } },
  ];
  for (const { name, list, ...where } of placements) {
    it(name, async () => {
      const placed = await openAt(where);
      assert.deepEqual(placed.list, list);
      assert.equal(placed.boxes, 1);
    });
  }

  it('uses the page size the caller gives for the overflow test', async () => {
    const placed = await openAt({ left: 100, top: 200, width: 300, height: 150, extra: { bodyHeight: 300, bodyWidth: 350 } });
    assert.deepEqual(placed.list, { left: -80, top: 50, right: 220, bottom: 200 });
  });

  it('subtracts the scroll offsets of the soll element', async () => {
    await driver.executeScript(`
      $('#fixture_scroller').remove();
      $('<div id="fixture_scroller" style="position:absolute;left:0;top:0;width:50px;height:50px;overflow:scroll"><div style="width:500px;height:500px"></div></div>').appendTo('body');
      document.getElementById('fixture_scroller').scrollTop = 20;
      document.getElementById('fixture_scroller').scrollLeft = 10;
    `);
    const placed = await openAt({ left: 100, top: 200, width: 300, height: 150, extra: { soll: 'fixture_scroller' } });
    assert.deepEqual(placed.list, { left: 90, top: 210, right: 390, bottom: 360 });
    await driver.executeScript("$('#fixture_scroller').remove(); Iput.colse();");
  });

  it('keeps one popup: opening another closes the first, and colse removes box and frame', async () => {
    await openAt({ left: 100, top: 200, width: 300, height: 150 });
    const placed = await openAt({ left: 300, top: 100, width: 200, height: 100 });
    assert.equal(placed.boxes, 1);
    assert.equal(await driver.executeScript("return document.querySelectorAll('#PoPx').length"), 1);
    await driver.executeScript('Iput.colse()');
    assert.equal(await isOpen(), false);
  });

  describe('outside-click rule', () => {
    before(async () => {
      await driver.executeScript(`
        $('#fixture_anchor, #fixture_pop, #fixture_other').remove();
        $('<input id="fixture_anchor" readonly style="position:absolute;left:300px;top:200px;width:120px;height:30px;z-index:500">')
          .attr('onclick', "Iput.show({ id: this, event: event, pop: 'fixture_pop', content: '<div id=\\\\'fixture_list\\\\' style=\\\\'width:300px;height:100px;background:#fff\\\\'>list</div>' }); window.__opened = (window.__opened || 0) + 1;")
          .appendTo('body');
        $('<div id="fixture_pop" style="position:absolute;left:700px;top:200px;width:100px;height:100px;background:#ccc;z-index:500">pop</div>').appendTo('body');
        $('<div id="fixture_other" style="position:absolute;left:700px;top:400px;width:100px;height:40px;background:#eee;z-index:500">other</div>').appendTo('body');
      `);
    });

    const click = (id) => driver.findElement(By.id(id)).click();

    it('the opening click leaves the popup open; clicks inside it and on its pop element keep it open', async () => {
      await click('fixture_anchor');
      assert.equal(await isOpen(), true);
      await click('fixture_list');
      assert.equal(await isOpen(), true);
      await click('fixture_pop');
      assert.equal(await isOpen(), true);
    });

    it('a click on the field that opened it opens it afresh', async () => {
      const before = await driver.executeScript('return window.__opened');
      await click('fixture_anchor');
      assert.equal(await isOpen(), true);
      assert.equal(await driver.executeScript('return window.__opened'), before + 1);
      assert.equal(await driver.executeScript("return document.querySelectorAll('#PoPy').length"), 1);
    });

    it('a panel switch leaves it open; a click anywhere else closes it and hides the pop element', async () => {
      await driver.executeScript("toIframe(document.getElementById('a_cargotrace_htm'), 'cargotrace_htm')");
      assert.equal(await isOpen(), true);
      await click('fixture_other');
      assert.equal(await isOpen(), false);
      assert.equal(await driver.executeScript("return $('#fixture_pop').css('display')"), 'none');
    });

    it('without a known opening event any click closes it', async () => {
      await driver.executeScript("Iput.show({ id: 'fixture_anchor', content: '<div style=\"width:100px;height:50px\">x</div>' })");
      assert.equal(await isOpen(), true);
      await driver.executeScript("Iput.confg.event = null");
      await click('fixture_other');
      assert.equal(await isOpen(), false);
    });

    it('a closed popup no longer listens to the document', async () => {
      await driver.executeScript(`
        Iput.show({ id: 'fixture_anchor', content: '<div style="width:100px;height:50px">x</div>' });
        Iput.colse();
        window.__colses = 0;
        const real = Iput.colse;
        Iput.colse = function () { window.__colses += 1; return real.apply(this, arguments); };
      `);
      await click('fixture_other');
      assert.equal(await driver.executeScript('return window.__colses'), 0);
    });
  });
});

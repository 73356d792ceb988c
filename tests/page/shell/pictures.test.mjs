// The pictures of the page: each one the frame names is served at its size, every picture the
// page's markup and own style sheet refer to is served, and an emoji is drawn in colour.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { startShell, stopShell } from './shell.mjs';

const shots = process.env.DRAYKO_SCREENSHOTS;

const pictures = {
  'PNG/140': [1000, 120], 'PNG/139': [40, 40], 'PNG/148': [40, 40], 'PNG/136': [40, 40],
  'PNG/134': [40, 40], 'PNG/138': [40, 40], 'PNG/142': [40, 40], 'PNG/144': [110, 120],
  'PNG/132': [16, 16], 'PNG/133': [16, 16], 'PNG/149': [16, 16], 'PNG/150': [58, 29],
  'PNG/135': [58, 29], 'JPG/261': [750, 200], 'PNG/246': [480, 568], 'JPG/262': [259, 100],
  'JPG/263': [259, 100], 'JPG/264': [259, 100], 'JPG/266': [998, 110],
  'PNG/301': [44, 44], 'PNG/302': [44, 44], 'PNG/303': [44, 44], 'PNG/304': [44, 44],
  'PNG/305': [44, 44], 'PNG/306': [44, 44], 'PNG/307': [44, 44], 'PNG/308': [44, 44],
};

describe('page pictures', () => {
  let client;
  let driver;
  before(async () => {
    client = await startShell();
    driver = client.driver;
  });
  after(() => stopShell(client));

  it('serves every picture at its size', async () => {
    const sizes = await driver.executeAsyncScript(`
      const [names, done] = arguments;
      Promise.all(names.map((name) => new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve([name, [img.naturalWidth, img.naturalHeight]]);
        img.onerror = () => resolve([name, 'missing']);
        img.src = 'res:/' + name.replace('/', '/#');
      }))).then((pairs) => done(Object.fromEntries(pairs)));
    `, Object.keys(pictures));
    assert.deepEqual(sizes, pictures);
  });

  it('every picture the markup and the page style sheet name is served', async () => {
    const result = await driver.executeAsyncScript(`
      const [pattern, done] = arguments;
      const found = new Set();
      const take = (text) => { for (const m of String(text).matchAll(new RegExp(pattern, 'g'))) found.add(m[0]); };
      for (const sheet of document.styleSheets) {
        if (sheet.href === 'res:/CSS/#177') for (const rule of sheet.cssRules) take(rule.cssText);
      }
      document.querySelectorAll('img').forEach((img) => take(img.getAttribute('src')));
      Promise.all(Array.from(found).map((url) => new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve(null);
        img.onerror = () => resolve(url);
        img.src = url;
      }))).then((results) => done({ named: found.size, missing: results.filter(Boolean) }));
    `, String.raw`res:/(PNG|JPG)/#\d+`);
    assert.ok(result.named >= 20, `${result.named} pictures named`);
    assert.deepEqual(result.missing, []);
  });

  it('draws an emoji typed into a name in colour, beside the grey of the Chinese text', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'drayko-emoji-'));
    // The pixels of the field's text area, as the page draws them, that have a colour: a channel
    // far from the others (the text is dark grey on white, a missing glyph a grey box).
    const colouredPixels = async (name) => {
      const { x, y, width, height } = await driver.executeScript(`const box = arguments[0].getBoundingClientRect();
        return { x: Math.ceil(box.x) + 4, y: Math.ceil(box.y) + 4, width: Math.floor(box.width) - 8, height: Math.floor(box.height) - 8 };`,
      field);
      const file = join(folder, `${name}.png`);
      writeFileSync(file, await driver.takeScreenshot(), 'base64');
      if (shots) copyFileSync(file, join(shots, `${name}.png`));
      const pixels = execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '-depth', '8', 'txt:-'],
        { encoding: 'utf8', maxBuffer: 1 << 24 }).matchAll(/\((\d+),(\d+),(\d+)/g);
      return [...pixels].filter((m) => Math.max(+m[1], +m[2], +m[3]) - Math.min(+m[1], +m[2], +m[3]) > 80).length;
    };
    let field;
    try {
      await driver.executeScript("$('#queryprice_sheld_div, #queryprice_neworder').show(); addAddr();");
      field = await driver.findElement(By.css('#queryprice_neworder .contactPerson'));
      await field.sendKeys('王小明');
      assert.equal(await colouredPixels('name-without-emoji'), 0);
      // WebDriver's keys stop at the basic plane: the emoji comes as an input method enters text.
      await driver.executeScript("arguments[0].focus(); document.execCommand('insertText', false, '😀')", field);
      assert.equal(await field.getAttribute('value'), '王小明😀');
      const coloured = await colouredPixels('name-with-emoji');
      assert.ok(coloured >= 30, `${coloured} coloured pixels`);
    } finally {
      await driver.executeScript('closeneworder()');
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

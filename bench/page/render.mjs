// Render time of a 500-row price reply in the real client: getPriceList fills the rate list from
// its row template, then the engine lays the rows out and paints them. Prints the median and the
// slowest of several runs for the script part alone and up to the second animation frame after
// it (the rows are then on screen).
import { startClient } from '../../tests/page/lib/client.mjs';

const rows = Number(process.env.ROWS ?? 500);
const runs = Number(process.env.RUNS ?? 15);

const reply = Array.from({ length: rows }, (_, i) => ({
  terminalId: 100 + (i % 12),
  terminalName: `码头${i % 12}`,
  priceGp20: 800 + i,
  priceGp40: 1100 + i,
  priceHq40: 1150 + i,
  priceGp4: 1400 + i,
  distanceKm: 20 + (i % 90),
}));

const client = await startClient();
try {
  const { driver } = client;
  await driver.wait(async () => driver.executeScript(
    "return document.querySelectorAll('.menu .menu_selected').length === 1"), 10000);
  await driver.executeScript(`
    toIframe(document.getElementById('a_queryprice_htm'), 'queryprice_content_ul');
    $('#queryprice_search_cargoaddress').val('广东省-深圳市-南山区-南头街道');`);
  const samples = [];
  for (let run = 0; run < runs; run += 1) {
    // Each run starts from an empty list, as a first query does.
    await driver.executeScript("getPriceList([], '755', '1')");
    samples.push(await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const started = performance.now();
      getPriceList(arguments[0], '755', '440305001');
      const built = performance.now();
      document.querySelector('.queryprice_content_ul .content_li').offsetHeight;
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const shown = document.querySelectorAll('.queryprice_content_ul .content_li > ul.td__ul').length;
        done({ script: built - started, painted: performance.now() - started, shown });
      }));`, reply));
  }
  if (samples.some((s) => s.shown !== rows)) throw new Error('not every row was rendered');
  const sorted = (key) => samples.map((s) => s[key]).sort((a, b) => a - b);
  const median = (values) => values[Math.floor(values.length / 2)];
  const script = sorted('script');
  const painted = sorted('painted');
  console.log(`price list of ${rows} rows, ${runs} runs`);
  console.log(`  getPriceList (template fill and insert): median ${median(script).toFixed(1)} ms, slowest ${script.at(-1).toFixed(1)} ms`);
  console.log(`  until painted (second frame after):     median ${median(painted).toFixed(1)} ms, slowest ${painted.at(-1).toFixed(1)} ms`);
} finally {
  await client.stop();
  client.removeHome();
}

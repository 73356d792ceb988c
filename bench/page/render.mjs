// Render time of a 500-row price reply in the real client: getPriceList fills the rate list from
// its row template, then the engine lays the rows out and paints them. Prints the median and the
// slowest of several runs, for a first reply into an empty list and for a repeated query whose
// reply replaces the rows on screen: the script part alone and up to the second animation frame
// after it (the rows are then on screen).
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
  // One sample: getPriceList with the reply, then the engine's layout and paint up to the second
  // animation frame after it (the rows are then on screen).
  const render = () => driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const started = performance.now();
      getPriceList(arguments[0], '755', '440305001');
      const built = performance.now();
      document.querySelector('.queryprice_content_ul .content_li').offsetHeight;
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const shown = document.querySelectorAll('.queryprice_content_ul .content_li > ul.td__ul').length;
        done({ script: built - started, painted: performance.now() - started, shown });
      }));`, reply);
  // A first query fills an empty list; a repeated one replaces the rows on screen.
  const first = [];
  const repeated = [];
  for (let run = 0; run < runs; run += 1) {
    await driver.executeScript("getPriceList([], '755', '1')");
    first.push(await render());
    repeated.push(await render());
  }
  if ([...first, ...repeated].some((s) => s.shown !== rows)) throw new Error('not every row was rendered');
  const median = (values) => values[Math.floor(values.length / 2)];
  const line = (label, samples, key) => {
    const values = samples.map((s) => s[key]).sort((a, b) => a - b);
    console.log(`  ${label.padEnd(44)} median ${median(values).toFixed(1)} ms, slowest ${values.at(-1).toFixed(1)} ms`);
  };
  console.log(`price list of ${rows} rows, ${runs} runs`);
  line('into an empty list, getPriceList:', first, 'script');
  line('into an empty list, until painted:', first, 'painted');
  line('replacing shown rows, getPriceList:', repeated, 'script');
  line('replacing shown rows, until painted:', repeated, 'painted');
} finally {
  await client.stop();
  client.removeHome();
}

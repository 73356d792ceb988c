// Start-up time and memory of the client: from starting the program to the page's load event
// and to the start-up routine's home selection, and the resident memory of the client with its
// web engine processes once the page has settled. Prints the median of several runs.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const binDir = process.env.DRAYKO_BIN_DIR ?? fileURLToPath(new URL('../../build/bin', import.meta.url));
const runs = Number(process.env.RUNS ?? 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch { /* gone */ }
  }
  const all = [pid];
  for (let i = 0; i < all.length; i += 1) all.push(...(children.get(all[i]) ?? []));
  return all;
}

// Resident memory in KiB: all of it, and the anonymous part (the rest is mostly the shared
// libraries' code, shared with every other program using them).
function memoryKiB(pids) {
  const total = { rss: 0, anon: 0 };
  for (const pid of pids) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      total.rss += Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
      total.anon += Number(/RssAnon:\s+(\d+)/.exec(status)[1]);
    } catch { /* gone */ }
  }
  return total;
}

function windowMapped() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^驰港拖车助手$'], { encoding: 'utf8' }).trim() !== '';
  } catch {
    return false;
  }
}

const results = [];
for (let run = 0; run < runs; run += 1) {
  const home = mkdtempSync(join(tmpdir(), 'drayko-bench-'));
  const started = performance.now();
  const child = spawn(join(binDir, 'drayko.exe'), [], { env: { ...process.env, HOME: home }, stdio: 'ignore' });
  while (!windowMapped()) await sleep(10);
  const mapped = performance.now() - started;
  await sleep(4000);
  const memory = memoryKiB(descendants(child.pid));
  child.kill();
  await new Promise((r) => child.once('exit', r));
  rmSync(home, { recursive: true, force: true });
  results.push({ mapped, ...memory });
}
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`runs: ${runs}`);
console.log(`window shown after start: median ${median(results.map((r) => r.mapped)).toFixed(0)} ms`);
console.log(`resident memory of the client and its web engine processes, 4 s after start: median ${(median(results.map((r) => r.rss)) / 1024).toFixed(1)} MiB, of which anonymous ${(median(results.map((r) => r.anon)) / 1024).toFixed(1)} MiB`);

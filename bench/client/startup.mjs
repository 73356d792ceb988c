// Start-up time and memory of the client beside a bare web engine showing a blank page (not a
// test; prints figures). Runs the two in turn, RUNS times each, and prints medians: when the
// window is shown, when the page asked for its last catalogue (the option lists and the terminal
// catalogue, as the stand-in server behind a recording proxy on the client's platform address
// receives them), and 4 s after the start the resident memory of the web process that holds the
// page (all and its own), of the client's other web processes and of all the program's processes;
// then the client's figures as multiples of the blank page's, and how much of the client's time to
// its last catalogue its page takes after its first request. Beside them, when the same blank
// page asking one style sheet from its head asks it: how soon any page can ask at all. Each run's
// figures come first.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const binDir = process.env.DRAYKO_BIN_DIR ?? fileURLToPath(new URL('../../build/bin', import.meta.url));
const blankPage = process.env.BLANK_PAGE_BENCH ?? fileURLToPath(new URL('../../build/bench/client/blank_page_bench', import.meta.url));
const platform = new URL(process.env.DRAYKO_TEST_HOST ?? 'http://127.0.0.1:8848');
const runs = Number(process.env.RUNS ?? 5);
const settle = 4000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const isCatalogue = (path) => path.startsWith('/assitantapi/') || path === '/api/get.all.terminal';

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

// Resident memory in KiB of the web process that holds the page: all of it and its own
// (anonymous: the rest is mostly the libraries' code, shared with other programs); of the other
// web processes (the client's outside sites' views, which share theirs); and of all the program's
// processes together. The page's process is the one that maps the page's extension; the blank
// page has no extension and one web process.
function memoryKiB(root) {
  const memory = { web: 0, webOwn: 0, others: 0, otherKiB: 0, otherOwnKiB: 0, all: 0 };
  const webProcesses = [];
  for (const pid of descendants(root)) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const rss = Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
      memory.all += rss;
      if (readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) {
        webProcesses.push({ rss, own: Number(/RssAnon:\s+(\d+)/.exec(status)[1]),
          page: readFileSync(`/proc/${pid}/maps`, 'utf8').includes('libdraykowebext.so') });
      }
    } catch { /* gone */ }
  }
  const page = webProcesses.find((process) => process.page) ?? (webProcesses.length === 1 ? webProcesses[0] : undefined);
  for (const process of webProcesses) {
    if (process === page) {
      memory.web = process.rss;
      memory.webOwn = process.own;
    } else {
      memory.others += 1;
      memory.otherKiB += process.rss;
      memory.otherOwnKiB += process.own;
    }
  }
  return memory;
}

function windowShown(title) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { encoding: 'utf8' }).trim() !== '';
  } catch {
    return false;
  }
}

// A proxy on the client's platform address in front of the stand-in server that notes when
// each request arrives.
async function startRecordingProxy(port) {
  const arrivals = [];
  const proxy = http.createServer((request, reply) => {
    arrivals.push({ path: new URL(request.url, 'http://x').pathname, at: performance.now() });
    const forward = http.request({ host: '127.0.0.1', port, path: request.url, method: request.method, headers: request.headers },
      (answer) => {
        reply.writeHead(answer.statusCode, answer.headers);
        answer.pipe(reply);
      });
    forward.on('error', () => reply.destroy());
    request.pipe(forward);
  });
  await new Promise((resolve, reject) => proxy.once('error', reject).listen(Number(platform.port), platform.hostname, resolve));
  return { arrivals, close: () => new Promise((r) => proxy.close(r)) };
}

async function serverPort() {
  const probe = http.createServer();
  await new Promise((r) => probe.listen(0, '127.0.0.1', r));
  const { port } = probe.address();
  await new Promise((r) => probe.close(r));
  return port;
}

// The stand-in server on a port of its own.
async function startServer() {
  const port = await serverPort();
  const data = mkdtempSync(join(tmpdir(), 'drayko-bench-server-'));
  const child = spawn(join(binDir, 'platform-server'), ['--listen', `127.0.0.1:${port}`, '--data', data], { stdio: 'ignore' });
  for (let attempt = 0; ; attempt += 1) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/api/get.user.session?callback=ready`)).ok) break;
    } catch { /* not listening yet */ }
    if (attempt > 100) throw new Error('platform-server did not start');
    await sleep(100);
  }
  return {
    port,
    async stop() {
      child.kill();
      await new Promise((r) => child.once('exit', r));
      rmSync(data, { recursive: true, force: true });
    },
  };
}

const hasEnded = (child) => child.exitCode !== null || child.signalCode !== null;

async function stop(child) {
  if (hasEnded(child)) return;
  const ended = new Promise((r) => child.once('exit', r));
  child.kill();
  await ended;
}

// Starts a program, waits for its window, then either the settling time or, with ask, for the
// first request to arrive; the window must show within a minute and a request within the
// settling time, and the program must not end on its own before.
async function startOne(program, title, arrivals, { args = [], ask = false } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'drayko-bench-'));
  arrivals.length = 0;
  const started = performance.now();
  const child = spawn(program, args, { env: { ...process.env, HOME: home }, stdio: 'ignore' });
  const running = () => {
    if (hasEnded(child)) throw new Error(`${program} ended by itself (${child.exitCode ?? child.signalCode})`);
  };
  try {
    while (!windowShown(title)) {
      running();
      if (performance.now() - started > 60000) throw new Error(`${program} showed no window "${title}"`);
      await sleep(5);
    }
    const shown = performance.now() - started;
    if (ask) {
      while (arrivals.length === 0) {
        running();
        if (performance.now() - started > shown + settle) throw new Error(`${program} asked nothing`);
        await sleep(1);
      }
      return { shown, firstAsked: arrivals[0].at - started };
    }
    await sleep(settle);
    running();
    const memory = memoryKiB(child.pid);
    const catalogues = arrivals.filter((arrival) => isCatalogue(arrival.path));
    return { shown, firstAsked: arrivals.length ? arrivals[0].at - started : NaN,
      lastCatalogue: catalogues.length ? Math.max(...catalogues.map((c) => c.at)) - started : NaN,
      catalogues: catalogues.length, ...memory };
  } finally {
    await stop(child);
    rmSync(home, { recursive: true, force: true });
  }
}

const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

const server = await startServer();
const proxy = await startRecordingProxy(server.port);
const blank = [];
const asking = [];
const client = [];
try {
  for (let run = 0; run < runs; run += 1) {
    blank.push(await startOne(blankPage, 'blank page', proxy.arrivals));
    asking.push(await startOne(blankPage, 'blank page', proxy.arrivals, { args: [`${platform.origin}/bench.css`], ask: true }));
    client.push(await startOne(join(binDir, 'drayko.exe'), '驰港拖车助手', proxy.arrivals));
    const [bl, as, cl] = [blank.at(-1), asking.at(-1), client.at(-1)];
    console.log(`run ${run + 1}: blank page shown ${bl.shown.toFixed(0)} ms, ${mib(bl.web)}; asking blank page asked ` +
      `${as.firstAsked.toFixed(0)} ms; client shown ${cl.shown.toFixed(0)} ms, last catalogue ` +
      `${cl.lastCatalogue.toFixed(0)} ms (first request ${cl.firstAsked.toFixed(0)} ms), the page's web process ${mib(cl.web)}, ${cl.others} other web processes ${mib(cl.otherKiB)} (their own ${mib(cl.otherOwnKiB)})`);
  }
} finally {
  await proxy.close();
  await server.stop();
}

const figures = (results) => ({
  shown: median(results.map((r) => r.shown)),
  firstAsked: median(results.map((r) => r.firstAsked)),
  lastCatalogue: median(results.map((r) => r.lastCatalogue)),
  catalogues: median(results.map((r) => r.catalogues)),
  web: median(results.map((r) => r.web)),
  webOwn: median(results.map((r) => r.webOwn)),
  others: median(results.map((r) => r.others)),
  otherKiB: median(results.map((r) => r.otherKiB)),
  otherOwnKiB: median(results.map((r) => r.otherOwnKiB)),
  all: median(results.map((r) => r.all)),
});
const b = figures(blank);
const c = figures(client);
const firstAsked = median(asking.map((r) => r.firstAsked));
console.log(`runs: ${runs} of each, medians`);
console.log(`blank page: window shown ${b.shown.toFixed(0)} ms; ${settle / 1000} s after start, web process ${mib(b.web)} ` +
  `(its own ${mib(b.webOwn)}), all its processes ${mib(b.all)}`);
console.log(`blank page asking one style sheet from its head: asked ${firstAsked.toFixed(0)} ms, ` +
  `${(firstAsked / b.shown).toFixed(2)}x the blank page's window shown (the earliest a page can ask)`);
console.log(`client: window shown ${c.shown.toFixed(0)} ms, first request (the style sheet its page's head links) ` +
  `${c.firstAsked.toFixed(0)} ms, last of ${c.catalogues} catalogues asked ${c.lastCatalogue.toFixed(0)} ms; ` +
  `${settle / 1000} s after start, the page's web process ${mib(c.web)} (its own ${mib(c.webOwn)}), ` +
  `${c.others} other web processes ${mib(c.otherKiB)} (their own ${mib(c.otherOwnKiB)}), all its processes ${mib(c.all)}`);
console.log(`client against the blank page: last catalogue asked ${(c.lastCatalogue / b.shown).toFixed(2)}x the window shown, ` +
  `the page's web process memory ${(c.web / b.web).toFixed(2)}x (its own ${(c.webOwn / b.webOwn).toFixed(2)}x), ` +
  `window shown ${(c.shown / b.shown).toFixed(2)}x`);
console.log(`the client's page from its first request to its last catalogue: ${(c.lastCatalogue - c.firstAsked).toFixed(0)} ms ` +
  `(${((c.lastCatalogue - c.firstAsked) / b.shown).toFixed(2)}x the blank page's window shown); its first request ` +
  `${(c.firstAsked / b.shown).toFixed(2)}x, against the blank page asking ${(firstAsked / b.shown).toFixed(2)}x`);

// What a client's web processes hold: found among the live processes by the client's home
// folder (other suites' clients may run beside it), read through /proc as a debugger would.
import { closeSync, openSync, readFileSync, readSync, readdirSync } from 'node:fs';

function environOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0');
  } catch {
    return [];
  }
}

// The web processes of the client whose $HOME is `home`, each with whether it carries our
// extension (the page's process) or not (the outside sites').
export function webProcessesOf(home) {
  return readdirSync('/proc').filter((name) => /^\d+$/.test(name)).flatMap((pid) => {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) return [];
      if (!environOf(pid).includes(`HOME=${home}`)) return [];
      return [{ pid: Number(pid), extension: readFileSync(`/proc/${pid}/maps`, 'utf8').includes('libdraykowebext.so') }];
    } catch {
      return [];
    }
  });
}

const PAGE = 4096;

// The runs of pages of [start, end) that are in memory or swapped out: the engine reserves tens
// of gigabytes it never touches, which need not be read.
function residentRuns(pagemap, start, end) {
  const runs = [];
  const entries = Buffer.alloc(8 << 20);
  let runStart = -1;
  for (let at = start; at < end;) {
    const count = Math.min(entries.length / 8, (end - at) / PAGE);
    const read = readSync(pagemap, entries, 0, count * 8, (at / PAGE) * 8) / 8;
    if (read === 0) break;
    for (let i = 0; i < read; i++) {
      const used = (entries[i * 8 + 7] & 0xc0) !== 0;
      const address = at + i * PAGE;
      if (used && runStart < 0) runStart = address;
      if (!used && runStart >= 0) {
        runs.push([runStart, address]);
        runStart = -1;
      }
    }
    at += read * PAGE;
  }
  if (runStart >= 0) runs.push([runStart, end]);
  return runs;
}

// Whether any writable memory of the process holds `text`, in UTF-8 or in UTF-16 (the script
// engine's strings): whatever the process was sent lands in writable memory.
export function memoryHolds(pid, text) {
  const needles = [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')];
  const regions = readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').map((line) => line.split(/\s+/))
    .filter(([range, perms, , , , name]) => range && perms.startsWith('rw') && name !== '[vvar]')
    .map(([range]) => range.split('-').map((hex) => parseInt(hex, 16)));
  const pagemap = openSync(`/proc/${pid}/pagemap`, 'r');
  const mem = openSync(`/proc/${pid}/mem`, 'r');
  const chunkSize = 1 << 22;
  const overlap = needles[1].length;
  const chunk = Buffer.alloc(chunkSize + overlap);
  try {
    for (const [start, end] of regions.flatMap(([start, end]) => residentRuns(pagemap, start, end))) {
      for (let at = start; at < end; at += chunkSize) {
        let read = 0;
        try {
          read = readSync(mem, chunk, 0, Math.min(chunkSize + overlap, end - at), at);
        } catch {
          break;  // a region that went away or cannot be read
        }
        const seen = chunk.subarray(0, read);
        if (needles.some((needle) => seen.includes(needle))) return true;
      }
    }
  } finally {
    closeSync(mem);
    closeSync(pagemap);
  }
  return false;
}

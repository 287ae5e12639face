// Where the web process's memory lies along a conversion: samples /proc/<pid>/status and smaps
// every 0.1 s until the stop file appears, then prints the account at the sample of the highest
// resident memory beside the first sample. Anonymous memory is told apart by its mappings, as
// WebKit's JavaScript engine lays them out on 64-bit Linux: the array-buffer cage (one reservation
// of tens of GB, holding the bytes of every ArrayBuffer: pieces, the file's contents), the
// WebAssembly memory (a reservation of 4 GB and a little for a memory with signal-checked bounds,
// else a mapping of the memory's own size: of the mappings over 64 MB, the one holding the most),
// executable memory (compiled code), and the rest (the script heaps, WebKit's own heaps, the
// loaders' buffers). STOPFILE.sampling appears once the first sample is taken.
// Usage: node memory_account.mjs PID STOPFILE
import { existsSync, readFileSync, writeFileSync } from "node:fs";

const [pid, stop] = process.argv.slice(2);
const mb = (kb) => Math.round(kb / 1024);

function status() {
  const fields = {};
  for (const line of readFileSync(`/proc/${pid}/status`, "utf8").split("\n")) {
    const [name, value] = line.split(":");
    if (["VmRSS", "RssAnon", "RssFile", "RssShmem"].includes(name)) fields[name] = parseInt(value, 10);
  }
  return fields;
}

// Anonymous kB by kind.
function anonymous() {
  const maps = [];
  let current = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      current = { size: (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1024, perm: head[3], name: head[4], anon: 0 };
      maps.push(current);
    } else if (line.startsWith("Anonymous:") && current) {
      current.anon = parseInt(line.slice(10), 10);
    }
  }
  const kinds = { cage: 0, wasm: 0, code: 0, rest: 0 };
  const gb = 1024 * 1024;
  const open = maps.filter((m) => m.anon > 0);
  const candidates = open.filter((m) => !m.name && m.size < 16 * gb && !m.perm.includes("x"));
  const wasm = candidates.filter((m) => m.size >= 64 * 1024).sort((a, b) => b.anon - a.anon)[0];
  for (const m of open) {
    if (m === wasm) kinds.wasm += m.anon;
    else if (!m.name && m.size >= 16 * gb) kinds.cage += m.anon;
    else if (m.perm.includes("x") && !m.name) kinds.code += m.anon;
    else kinds.rest += m.anon;
  }
  return kinds;
}

const samples = [];
const started = Date.now();
const tick = setInterval(() => {
  try {
    samples.push({ t: (Date.now() - started) / 1000, ...status(), ...anonymous() });
    if (samples.length === 1) writeFileSync(`${stop}.sampling`, "");
  } catch {
    clearInterval(tick);
  }
  if (existsSync(stop)) {
    clearInterval(tick);
    report();
  }
}, 100);

function line(s) {
  return `resident ${mb(s.VmRSS)} MB = files ${mb(s.RssFile)} + shared ${mb(s.RssShmem)} + anonymous ` +
    `${mb(s.RssAnon)} (WebAssembly memory ${mb(s.wasm)}, array-buffer cage ${mb(s.cage)}, ` +
    `compiled code ${mb(s.code)}, heaps and the rest ${mb(s.rest)})`;
}

function report() {
  if (samples.length === 0) return;
  const peak = samples.reduce((a, b) => (b.VmRSS > a.VmRSS ? b : a));
  console.log(`  memory before the click: ${line(samples[0])}`);
  console.log(`  memory at its highest, ${peak.t.toFixed(1)} s after the first sample: ${line(peak)}`);
}

// Completes out/ after the bundler: the prerendered first view in index.html, the not-found
// page under its two names, the two fonts with their licence, and the WebAssembly modules.
// Nothing is downloaded: the fonts come from Debian's font packages, the modules from the
// WebAssembly build (QARVO_WASM_DIR, default build/wasm).
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const out = join(repo, "out");
const wasmDir = resolve(repo, process.env.QARVO_WASM_DIR ?? "build/wasm");
const fontDir = process.env.QARVO_FONT_DIR ?? "/usr/share/fonts/truetype/padauk";
const fontCopyright = "/usr/share/doc/fonts-sil-padauk/copyright";

// Served path -> Debian font file. The regular face covers the Myanmar block and both of its
// extension blocks; the bold face serves the bold output family.
const FONTS = [
  ["fonts/Velmarith-1.2-Regular.ttf", "Padauk-Regular.ttf"],
  ["fonts/KarenKBC-Unicode.ttf", "Padauk-Bold.ttf"],
];

function fail(message) {
  console.error(`page build: ${message}`);
  process.exit(1);
}

function copyInto(from, to) {
  mkdirSync(dirname(join(out, to)), { recursive: true });
  copyFileSync(from, join(out, to));
}

async function loadEngine() {
  const mjs = join(wasmDir, "qarvo_engine.mjs");
  if (!existsSync(mjs)) fail(`the engine module is missing: ${mjs} (build the WebAssembly first)`);
  const factory = await import(pathToFileURL(mjs).href);
  return factory.default({ wasmBinary: readFileSync(join(wasmDir, "qarvo_engine.wasm")) });
}

// Each module's binary is also written as a script module holding it in base64: the page's
// security policy lets it import scripts from its origin but not fetch from it.
function copyModules() {
  for (const name of ["qarvo_engine", "qarvo_files"]) {
    const missing = [".mjs", ".wasm"].map((ext) => join(wasmDir, name + ext)).filter((f) => !existsSync(f));
    if (missing.length > 0) {
      // Text mode works without the files module; file mode then reports the failed load.
      if (name === "qarvo_files") console.warn(`page build: warning: ${missing.join(", ")} missing`);
      else fail(`${missing.join(", ")} missing (build the WebAssembly first)`);
      continue;
    }
    copyInto(join(wasmDir, `${name}.mjs`), `wasm/${name}.mjs`);
    copyInto(join(wasmDir, `${name}.wasm`), `wasm/${name}.wasm`);
    const binary = readFileSync(join(wasmDir, `${name}.wasm`)).toString("base64");
    writeFileSync(join(out, `wasm/${name}.wasm.js`), `export default "${binary}";\n`);
  }
}

function copyFonts() {
  for (const [served, source] of FONTS) {
    const file = join(fontDir, source);
    if (!existsSync(file)) fail(`font ${file} is missing (Debian package fonts-sil-padauk)`);
    copyInto(file, served);
  }
  const notice =
    "The two fonts served under /fonts/ are unmodified copies of the Padauk fonts\n" +
    "(Velmarith-1.2-Regular.ttf is Padauk-Regular.ttf, KarenKBC-Unicode.ttf is Padauk-Bold.ttf),\n" +
    "distributed under the SIL Open Font License 1.1:\n\n" +
    readFileSync(fontCopyright, "utf8");
  writeFileSync(join(out, "licenses/fonts-LICENSE.txt"), notice);
}

// The bundler appends its style sheet and script tags to the head; they belong right after the
// icon preload, the style sheet first, ahead of the title and the descriptive elements.
function orderHead(html) {
  const tags = [/<link rel="stylesheet"[^>]*>/g, /<script [^>]*type="module"[^>]*><\/script>/g];
  const moved = tags.flatMap((tag) => html.match(tag) ?? []);
  let rest = html;
  for (const tag of moved) rest = rest.replace(tag, "");
  rest = rest.replace(/\n\s*\n(\s*<\/head>)/, "\n$1");
  const preload = '<link rel="preload" href="/qarvo-icon.svg" as="image" />';
  if (!rest.includes(preload)) fail("index.html has no icon preload");
  return rest.replace(preload, [preload, ...moved].join("\n    "));
}

async function writePages() {
  const prerender = await import(
    pathToFileURL(join(repo, "build/page-prerender/prerender.js")).href
  );
  const engine = await loadEngine();
  const indexPath = join(out, "index.html");
  const index = readFileSync(indexPath, "utf8");
  if (!index.includes("<!--first-view-->")) fail("index.html has no place for the first view");
  // React's server renderer adds a preload for the sidebar image; the head already carries it.
  const firstView = prerender
    .renderFirstView(engine)
    .replace(/^<link rel="preload" as="image" href="\/qarvo-icon.svg"\/>/, "");
  writeFileSync(indexPath, orderHead(index).replace("<!--first-view-->", firstView));
  const styleSheet = index.match(/<link rel="stylesheet"[^>]*href="([^"]+)"/);
  if (!styleSheet) fail("index.html links no style sheet");
  const notFound = prerender.notFoundDocument(styleSheet[1]);
  writeFileSync(join(out, "404.html"), notFound);
  writeFileSync(join(out, "_not-found.html"), notFound);
}

copyModules();
copyFonts();
await writePages();

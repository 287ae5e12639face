// Builds the page into out/: index.html, its scripts and style sheet, and the files of
// web/public. web/page/build/finish-out.mjs then adds the prerendered view, the not-found page,
// the fonts and the two WebAssembly modules.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const root = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: `${root}web/page`,
  publicDir: `${root}web/public`,
  base: "/",
  // The file conversion worker loads its modules with import(), which only a module worker can.
  worker: { format: "es" },
  build: {
    outDir: `${root}out`,
    emptyOutDir: true,
    assetsDir: "assets",
  },
});

// Bundles the build-time renderer for Node; its output is used by the build and never shipped.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const root = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root,
  publicDir: false,
  build: {
    ssr: `${root}web/page/prerender.tsx`,
    outDir: `${root}build/page-prerender`,
    emptyOutDir: true,
  },
});

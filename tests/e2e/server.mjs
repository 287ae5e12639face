// A tiny static server for out/, on a free localhost port, with the content types the page
// needs (module scripts and WebAssembly are refused or slowed under wrong ones).
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".svg": "image/svg+xml",
  ".ico": "image/x-icon",
  ".ttf": "font/ttf",
  ".txt": "text/plain; charset=utf-8",
  ".md": "text/markdown; charset=utf-8",
};

// The policy the desktop shell serves its pages under, so the suite catches anything the page
// does that the window would refuse (a fetch from its own origin, eval, inline scripts).
const POLICY =
  "default-src 'self'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; " +
  "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self'; " +
  "worker-src 'self'; connect-src ipc: http://qarvo-ipc.localhost";
const STYLE_NONCE_PLACEHOLDER = "__QARVO_STYLE_NONCE__";

function htmlResponse(body) {
  let text = body.toString("utf8");
  let policy = POLICY;
  if (text.includes(STYLE_NONCE_PLACEHOLDER)) {
    const nonce = String(Math.floor(Math.random() * 1e15));
    text = text.replaceAll(STYLE_NONCE_PLACEHOLDER, nonce);
    policy = policy.replace("style-src 'self' 'unsafe-inline'", `style-src 'self' 'unsafe-inline' 'nonce-${nonce}'`);
  }
  return { text, headers: { "content-type": TYPES[".html"], "content-security-policy": policy } };
}

export const OUT_DIR = resolve(import.meta.dirname, "../../out");

// Resolves with { url, close }. Unknown paths get the not-found page with status 404.
export function serveOut(root = OUT_DIR) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const relative = normalize(path === "/" ? "/index.html" : path);
    const file = join(root, relative);
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      if (extname(file) === ".html") {
        const page = htmlResponse(body);
        response.writeHead(200, page.headers).end(page.text);
        return;
      }
      response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      const page = htmlResponse(await readFile(join(root, "404.html")));
      response.writeHead(404, page.headers).end(page.text);
    }
  });
  return new Promise((done) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      done({ url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

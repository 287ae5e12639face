// Where the page's own part of the start goes, measured in the window once the page has started:
// the page's clocks for the document and the first paint, then the engine module's road again
// (served and parsed as a script, its base64 decoded, compiled) and the fonts. The body of an
// async function, run through the inspector by bench/desktop/run.
const ms = (t) => Math.round(t);
const nav = performance.getEntriesByType("navigation")[0] ?? {};
const paints = Object.fromEntries(performance.getEntriesByType("paint").map((p) => [p.name, ms(p.startTime)]));
let t = performance.now();
const script = await import(`/wasm/qarvo_engine.wasm.js?start=${Date.now()}`);
const served = performance.now() - t;
t = performance.now();
const raw = atob(script.default);
const bytes = new Uint8Array(raw.length);
for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
const decoded = performance.now() - t;
t = performance.now();
await WebAssembly.compile(bytes);
const compiled = performance.now() - t;
await document.fonts.ready;
return {
  document: ms(nav.responseEnd ?? 0), parsed: ms(nav.domContentLoadedEventEnd ?? 0), loaded: ms(nav.loadEventEnd ?? 0),
  firstPaint: paints["first-contentful-paint"] ?? paints["first-paint"] ?? null,
  engine: { served: ms(served), decoded: ms(decoded), compiled: ms(compiled), bytes: bytes.length },
  fonts: [...document.fonts].map((f) => `${f.family} ${f.status}`),
};

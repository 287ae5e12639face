// The body of an async function run inside the page (by Playwright in Chromium, through the
// remote inspector in the window); reads LENGTH, KEYS and ROUNDS from globalThis.__keystroke. It
// fills the legacy box with a text of that many characters, then times keystrokes at its end,
// each from the key to the first frame painted after it, in the page itself and in "bare" boxes:
// two text boxes of the same size, classes and fonts and nothing else, where a keystroke only
// sets the output box to the conversion the page showed for it (no conversion, no framework).
// The machine's speed drifts by half as much again over seconds, so page and bare boxes take
// turns, KEYS keystrokes at a time for ROUNDS rounds, the first of each pair of rounds
// alternating (page-bare, bare-page), and the figures compare each round with its neighbour.
// The page's conversions are taken once before timing, so the bare boxes can show them in any
// order. Each keystroke is also split at the end of its script (the input handlers: for the page
// the framework's render and the conversion); the rest is the web view's style, layout and paint.
const { length, keys, rounds } = globalThis.__keystroke;
const line = "ugw>uD w>uD ugw ";
const paragraphs = [];
let total = 0;
for (let k = 0; total < length; k++) {
  const p = line.repeat(3 + (k % 20)).slice(0, Math.min(length - total, 400));
  paragraphs.push(p);
  total += p.length + 1;
}
const text = paragraphs.join("\n").slice(0, length);
const nextFrame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
const settle = async () => {
  for (let i = 0; i < 3; i++) await nextFrame();
};
const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
const type = async (box, key, scripts) => {
  box.focus();
  box.setSelectionRange(box.value.length, box.value.length);
  const t0 = performance.now();
  document.execCommand("insertText", false, key);
  scripts.push(performance.now() - t0);
  await nextFrame();
  return performance.now() - t0;
};

const root = document.getElementById("root");
const legacy = document.getElementById("legacy-text");
const output = document.getElementById("unicode-text");
setValue.call(legacy, text);
legacy.dispatchEvent(new Event("input", { bubbles: true }));
await settle();
const keysTyped = "ugw>uDwa".repeat(keys * rounds).slice(0, keys * rounds);

// The bare boxes take the place and size the page gave its two boxes.
const [a, b] = [legacy.getBoundingClientRect(), output.getBoundingClientRect()];
const bare = document.createElement("div");
const make = (from, rect) => {
  const box = document.createElement("textarea");
  box.className = from.className;
  const s = getComputedStyle(from);
  Object.assign(box.style, {
    position: "fixed", left: `${rect.x}px`, top: `${rect.y}px`, width: `${rect.width}px`,
    height: `${rect.height}px`, fontSize: s.fontSize, fontFamily: s.fontFamily,
    lineHeight: s.lineHeight, padding: s.padding, border: "0", resize: "none",
  });
  bare.append(box);
  return box;
};
const bareLegacy = make(legacy, a);
const bareOutput = make(output, b);
bareLegacy.spellcheck = false;
bareOutput.readOnly = true;
bare.style.display = "none";
document.body.append(bare);
bareLegacy.value = text;
bareOutput.value = output.value;
// The page's answer to each keystroke, taken once and the text then put back.
const shown = [];
for (const key of keysTyped) {
  await type(legacy, key, []);
  shown.push(output.value);
}
setValue.call(legacy, text);
legacy.dispatchEvent(new Event("input", { bubbles: true }));
await settle();
let ok = shown.length > 0 && output.value === bareOutput.value;
// The bare output shows, key for key, what the page showed for the same keystroke.
let next = 0;
bareLegacy.addEventListener("input", () => {
  bareOutput.value = shown[next++];
});

const page = [];
const boxes = [];
const pageScript = [];
const bareScript = [];
const sides = {
  page: { shell: root, box: legacy, times: page, scripts: pageScript },
  bare: { shell: bare, box: bareLegacy, times: boxes, scripts: bareScript },
};
let showing = sides.page;
const show = async (side) => {
  if (side === showing) return;
  showing.shell.style.display = "none";
  side.shell.style.display = "";
  showing = side;
  await settle();
};
for (let round = 0; round < rounds; round++) {
  const these = keysTyped.slice(round * keys, (round + 1) * keys);
  const order = round % 2 === 0 ? [sides.page, sides.bare] : [sides.bare, sides.page];
  for (const side of order) {
    await show(side);
    for (const key of these) side.times.push(await type(side.box, key, side.scripts));
  }
  const typed = text + keysTyped.slice(0, (round + 1) * keys);
  ok &&= legacy.value === typed && bareLegacy.value === typed;
}
await show(sides.page);
ok &&= output.value === shown[shown.length - 1] && bareOutput.value === output.value;
bare.remove();
return { ok, length: text.length, keys, page, bare: boxes, pageScript, bareScript };

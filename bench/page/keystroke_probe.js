// The body of an async function run inside the page (by Playwright in Chromium, through the
// remote inspector in the window); reads LENGTH and KEYS from globalThis.__keystroke. It fills the
// legacy box with a text of that many characters, then times KEYS keystrokes at its end, each from
// the key to the first frame painted after it, first in the page itself, then in "bare" boxes:
// two text boxes of the same size, classes and fonts and nothing else, where a keystroke only
// sets the output box to the conversion the page showed for it (no conversion, no framework).
const { length, keys } = globalThis.__keystroke;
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
const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const type = async (box, key) => {
  box.focus();
  box.setSelectionRange(box.value.length, box.value.length);
  const t0 = performance.now();
  document.execCommand("insertText", false, key);
  await nextFrame();
  return performance.now() - t0;
};

const legacy = document.getElementById("legacy-text");
const output = document.getElementById("unicode-text");
setValue.call(legacy, text);
legacy.dispatchEvent(new Event("input", { bubbles: true }));
await nextFrame();
await nextFrame();
const keysTyped = "ugw>uDwa".repeat(keys).slice(0, keys);
const initial = output.value;
const page = [];
const shown = [];
for (const key of keysTyped) {
  page.push(await type(legacy, key));
  shown.push(output.value);
}
const ok = output.value.length > 0 && legacy.value === text + keysTyped;

// The bare boxes take the place and size the page gave its two boxes.
const size = (box) => box.getBoundingClientRect();
const [a, b] = [size(legacy), size(output)];
const styleOf = (box) => getComputedStyle(box);
const bare = document.createElement("div");
const make = (from, rect) => {
  const box = document.createElement("textarea");
  box.className = from.className;
  const s = styleOf(from);
  Object.assign(box.style, {
    position: "fixed", left: `${rect.x}px`, top: `${rect.y}px`, width: `${rect.width}px`,
    height: `${rect.height}px`, fontSize: s.fontSize, fontFamily: s.fontFamily,
    lineHeight: s.lineHeight, padding: s.padding, border: "0", resize: "none",
  });
  bare.append(box);
  return box;
};
document.getElementById("root").style.display = "none";
document.body.append(bare);
const bareLegacy = make(legacy, a);
const bareOutput = make(output, b);
bareLegacy.spellcheck = false;
bareOutput.readOnly = true;
bareLegacy.value = text;
bareOutput.value = initial;
let next = 0;
bareLegacy.addEventListener("input", () => {
  bareOutput.value = shown[next++];
});
await nextFrame();
await nextFrame();
const boxes = [];
for (const key of keysTyped) boxes.push(await type(bareLegacy, key));
bare.remove();
document.getElementById("root").style.display = "";
return { ok, length: text.length, page: median(page), bare: median(boxes), pageAll: page, bareAll: boxes };

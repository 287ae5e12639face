// The live conversion against whole conversions: seeded random edits (typing, deleting, pasting
// and joining lines, switching converters) to texts drawn from the tables' own characters, for
// every converter; after each edit the output must equal the whole text converted afresh.
import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import type { Engine } from "../../web/page/engine";
import { liveConversion } from "../../web/page/liveConversion";
import { loadEngine } from "./wasm";
import { rng } from "../../bench/seeded_random.mjs";


const tablesDir = resolve(import.meta.dirname, "../../web/engine/tables");

// Every character the table files name, escapes decoded; line breaks and spaces weighted up.
function tableAlphabet(): string[] {
  const chars = new Set<string>();
  for (const file of readdirSync(tablesDir).filter((f) => f.endsWith(".txt"))) {
    const text = readFileSync(join(tablesDir, file), "utf8");
    for (const m of text.matchAll(/\\u([0-9A-Fa-f]{4})/g)) chars.add(String.fromCharCode(parseInt(m[1], 16)));
    for (const c of text.replace(/\\u[0-9A-Fa-f]{4}/g, "")) if (c > " " && c <= "~") chars.add(c);
  }
  return [...chars, ..."\n\n\n\n\n\n    \r==++", "\u{1F600}"];
}

const alphabet = tableAlphabet();

function randomText(random: () => number, length: number): string {
  let s = "";
  while (s.length < length) s += alphabet[Math.floor(random() * alphabet.length)];
  return s;
}

// One edit as a user makes it: a key at the caret, a deletion, a paste over a selection, a line
// break typed or removed.
function edit(random: () => number, text: string): string {
  const at = Math.floor(random() * (text.length + 1));
  const kind = Math.floor(random() * 6);
  if (kind === 0) return text.slice(0, at) + randomText(random, 1) + text.slice(at);
  if (kind === 1) return text.slice(0, Math.max(0, at - 1)) + text.slice(at);
  if (kind === 2) {
    const end = Math.min(text.length, at + Math.floor(random() * 40));
    return text.slice(0, at) + randomText(random, Math.floor(random() * 60)) + text.slice(end);
  }
  if (kind === 3) return text.slice(0, at) + "\n" + text.slice(at);
  if (kind === 4) {
    const newline = text.indexOf("\n", at);
    return newline < 0 ? text : text.slice(0, newline) + text.slice(newline + 1);
  }
  return text + randomText(random, 1);
}

// The engine with a record of how many characters each conversion was handed.
function counting(engine: Engine): { engine: Engine; converted: number[] } {
  const converted: number[] = [];
  return {
    converted,
    engine: {
      ...engine,
      convertText: (text, id) => {
        converted.push(text.length);
        return engine.convertText(text, id);
      },
    },
  };
}

describe("live conversion", () => {
  it("equals a whole conversion after every one of many random edits, for every converter", async () => {
    const engine = await loadEngine();
    for (const [index, { id }] of engine.registry.entries()) {
      const random = rng(1000 + index);
      const convert = liveConversion(engine);
      let text = randomText(random, 2000);
      for (let step = 0; step < 300; step++) {
        text = edit(random, text);
        // Now and then the text is converted once with another converter and back.
        if (step % 97 === 96) convert(text, engine.registry[(index + 1) % engine.registry.length].id);
        const got = convert(text, id);
        const want = engine.convertText(text, id);
        if (got !== want) expect.fail(`${id}, step ${step}: ${JSON.stringify(text)}`);
      }
    }
  });

  it("converts again only the line typed in when the converter converts line by line", async () => {
    const real = await loadEngine();
    const { engine, converted } = counting(real);
    const convert = liveConversion(engine);
    const line = "ugw>uD ".repeat(30);
    const text = Array.from({ length: 1000 }, () => line).join("\n");
    convert(text, "knu");
    converted.length = 0;
    expect(convert(text + "u", "knu")).toBe(real.convertText(text + "u", "knu"));
    expect(converted).toEqual([line.length + 1]);
    // A render that changes nothing converts nothing.
    convert(text + "u", "knu");
    expect(converted).toHaveLength(1);
    // A converter whose rules can reach across a line break converts the whole text.
    converted.length = 0;
    expect(convert(text, "zawgyi")).toBe(real.convertText(text, "zawgyi"));
    expect(converted).toEqual([text.length]);
  });
});

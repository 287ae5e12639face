// The live conversion of the legacy text box. The text is converted whole, except where the
// engine shows that its converter converts each line on its own: then an edit converts again only
// the lines it changed, and the lines it left keep the conversion they had, which is exactly
// what they would convert to again.
import type { Engine } from "./engine";

export type LiveConversion = (text: string, id: string) => string;

interface Converted {
  id: string;
  text: string;
  output: string;
  // Per line of the text: the line and its conversion; empty after a whole conversion.
  lines: string[];
  pieces: string[];
}

// The converted lines, in one call to the engine when the block keeps its line count (then
// each line break of the result is one of the block's), else one call per line.
function convertLines(engine: Engine, lines: string[], id: string): string[] {
  if (lines.length === 1) return [engine.convertText(lines[0], id)];
  const pieces = engine.convertText(lines.join("\n"), id).split("\n");
  if (pieces.length === lines.length) return pieces;
  return lines.map((line) => engine.convertText(line, id));
}

export function liveConversion(engine: Engine): LiveConversion {
  let last: Converted | undefined;
  return (text, id) => {
    if (last && last.id === id && last.text === text) return last.output;
    if (!engine.convertsLineByLine(id)) {
      last = { id, text, output: engine.convertText(text, id), lines: [], pieces: [] };
      return last.output;
    }
    const lines = text.split("\n");
    const before = last && last.id === id && last.lines.length > 0 ? last : undefined;
    let head = 0;
    let tail = 0;
    if (before) {
      const old = before.lines;
      const most = Math.min(old.length, lines.length);
      while (head < most && old[head] === lines[head]) head++;
      while (tail < most - head && old[old.length - 1 - tail] === lines[lines.length - 1 - tail]) tail++;
    }
    const fresh = convertLines(engine, lines.slice(head, lines.length - tail), id);
    const pieces = before
      ? before.pieces.slice(0, head).concat(fresh, before.pieces.slice(before.pieces.length - tail))
      : fresh;
    last = { id, text, output: pieces.join("\n"), lines, pieces };
    return last.output;
  };
}

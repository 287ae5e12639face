// Runs one of the scripts the shell injects the way the shell injects it: its quoted placeholders
// filled with JSON values, every global it names handed in, so that each run gets a window of its
// own and leaves the test's window alone.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { expect } from "vitest";

export function runInjected(
  file: "bridgeScript.js" | "bodyGuardScript.js",
  values: Record<string, unknown>,
  globals: Record<string, unknown>,
): void {
  let source = readFileSync(resolve(process.cwd(), "web/host", file), "utf8");
  for (const [name, value] of Object.entries(values)) {
    source = source.replaceAll(`"@${name}@"`, JSON.stringify(value));
  }
  expect(source).not.toMatch(/"@[A-Z_]+@"/);
  new Function(...Object.keys(globals), source)(...Object.values(globals));
}

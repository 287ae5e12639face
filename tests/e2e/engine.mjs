// The engine module as Node loads it, to compute what the page should show.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { OUT_DIR } from "./server.mjs";

export async function loadEngine() {
  const dir = join(OUT_DIR, "wasm");
  const factory = await import(pathToFileURL(join(dir, "qarvo_engine.mjs")).href);
  return factory.default({ wasmBinary: readFileSync(join(dir, "qarvo_engine.wasm")) });
}

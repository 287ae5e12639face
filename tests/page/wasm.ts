// The real WebAssembly modules, loaded from the build (QARVO_WASM_DIR, default build/wasm) the
// way Node loads them: with the binary read from disk.
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { engineOf, type Engine, type EngineModule } from "../../web/page/engine";
import type { FilesModule } from "../../web/page/filesModule";

const wasmDir = resolve(import.meta.dirname, "../..", process.env.QARVO_WASM_DIR ?? "build/wasm");

async function instantiate<T>(name: string): Promise<T> {
  const factory = await import(/* @vite-ignore */ pathToFileURL(join(wasmDir, `${name}.mjs`)).href);
  return factory.default({ wasmBinary: readFileSync(join(wasmDir, `${name}.wasm`)) });
}

let engine: Promise<Engine> | undefined;
let files: Promise<FilesModule> | undefined;

export function loadEngine(): Promise<Engine> {
  engine ??= instantiate<EngineModule>("qarvo_engine").then(engineOf);
  return engine;
}

export function loadFiles(): Promise<FilesModule> {
  files ??= instantiate<FilesModule>("qarvo_files");
  return files;
}

// The page gives each conversion an instance of its own; here they share one, so that a test can
// watch what a conversion does to it.
export const loadFilesForConversion = loadFiles;

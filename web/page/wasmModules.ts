// Loads the two WebAssembly modules from the page's own origin. The engine is needed for the
// first render; the files module only once the user works with a file, so it is fetched then,
// once, and shared by every later use.
//
// The page's security policy admits no connections to its own origin, so the binaries cannot be
// fetched: each arrives as a script module holding its bytes in base64, written by the build.
import { engineOf, type Engine, type EngineModule } from "./engine";
import type { FilesModule } from "./filesModule";
import { MESSAGES } from "./messages";

const WASM_BASE = "/wasm/";

type ModuleFactory<T> = { default: (options: { wasmBinary: Uint8Array }) => Promise<T> };
type BinaryModule = { default: string };

function decodeBase64(text: string): Uint8Array {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// A script that loaded but could not be used (a truncated transfer, say) stays in the browser's
// module map under its address, so a later attempt asks for it under a fresh one; the host and
// the server ignore the query.
async function instantiate<T>(name: string, attempt = 0): Promise<T> {
  const query = attempt > 0 ? `?attempt=${attempt}` : "";
  const [factory, binary] = await Promise.all([
    import(/* @vite-ignore */ `${WASM_BASE}${name}.mjs${query}`) as Promise<ModuleFactory<T>>,
    import(/* @vite-ignore */ `${WASM_BASE}${name}.wasm.js${query}`) as Promise<BinaryModule>,
  ]);
  return factory.default({ wasmBinary: decodeBase64(binary.default) });
}

export async function loadEngine(): Promise<Engine> {
  return engineOf(await instantiate<EngineModule>("qarvo_engine"));
}

let files: Promise<FilesModule> | undefined;
let failedFileLoads = 0;

// However the load fails (a missing script, a refused fetch, a binary that does not compile), the
// user is told the same plain thing; the loader's own text means nothing to them.
export function loadFiles(): Promise<FilesModule> {
  files ??= instantiate<FilesModule>("qarvo_files", failedFileLoads).catch(() => {
    // A failed load is not remembered, so a later attempt can succeed.
    files = undefined;
    failedFileLoads++;
    throw new Error(MESSAGES.filesUnavailable);
  });
  return files;
}

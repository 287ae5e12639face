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

type ModuleFactory<T> = {
  default: (options: { instantiateWasm: InstantiateWasm }) => Promise<T>;
};
type InstantiateWasm = (
  imports: WebAssembly.Imports,
  receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void,
) => object;
type BinaryModule = { default: string };

// A module's script and its compiled binary, from which any number of instances are made.
interface LoadedModule<T> {
  factory: ModuleFactory<T>;
  compiled: WebAssembly.Module;
}

function decodeBase64(text: string): Uint8Array {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// A script that loaded but could not be used (a truncated transfer, say) stays in the browser's
// module map under its address, so a later attempt asks for it under a fresh one; the host and
// the server ignore the query.
function addressOf(file: string, attempt: number): string {
  return `${WASM_BASE}${file}${attempt > 0 ? `?attempt=${attempt}` : ""}`;
}

function loadScript<T>(name: string, attempt: number): Promise<ModuleFactory<T>> {
  return import(/* @vite-ignore */ addressOf(`${name}.mjs`, attempt)) as Promise<ModuleFactory<T>>;
}

async function load<T>(name: string, attempt = 0): Promise<LoadedModule<T>> {
  const [factory, binary] = await Promise.all([
    loadScript<T>(name, attempt),
    import(/* @vite-ignore */ addressOf(`${name}.wasm.js`, attempt)) as Promise<BinaryModule>,
  ]);
  const compiled = await WebAssembly.compile(decodeBase64(binary.default) as BufferSource);
  return { factory, compiled };
}

function instanceOf<T>({ factory, compiled }: LoadedModule<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    factory
      .default({
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(compiled, imports).then(
            (instance) => receive(instance, compiled),
            reject,
          );
          return {};
        },
      })
      .then(resolve, reject);
  });
}

export async function loadEngine(): Promise<Engine> {
  return engineOf(await instanceOf(await load<EngineModule>("qarvo_engine")));
}

let filesLoaded: Promise<LoadedModule<FilesModule>> | undefined;
let files: Promise<FilesModule> | undefined;
let failedFileLoads = 0;

// However the load fails (a missing script, a refused fetch, a binary that does not compile), the
// user is told the same plain thing; the loader's own text means nothing to them. A failed load
// is not remembered, so a later attempt can succeed.
function loadFilesModule(): Promise<LoadedModule<FilesModule>> {
  filesLoaded ??= load<FilesModule>("qarvo_files", failedFileLoads).catch(() => {
    filesLoaded = undefined;
    failedFileLoads++;
    throw new Error(MESSAGES.filesUnavailable);
  });
  return filesLoaded;
}

function unavailable(): never {
  throw new Error(MESSAGES.filesUnavailable);
}

// The instance that validates chosen files, shared by every later use.
export function loadFiles(): Promise<FilesModule> {
  files ??= loadFilesModule()
    .then(instanceOf)
    .catch(() => {
      files = undefined;
      return unavailable();
    });
  return files;
}

// The compiled files module, compiled once for the whole run: every conversion's worker makes
// its instance from it, so only the first use pays for compiling.
export async function compiledFiles(): Promise<WebAssembly.Module> {
  return (await loadFilesModule()).compiled;
}

// An instance of its own for one conversion. A module's memory only ever grows: the hundreds of
// megabytes a big document needs while it is converted go with the instance once the result is
// out, instead of staying with the page for the rest of the run. `failedBefore` counts failed
// loads elsewhere (in an earlier worker), so that this load uses an address none of them used;
// `compiled` is the module compiled elsewhere, whose script alone is then loaded here.
export async function loadFilesForConversion(
  failedBefore = 0,
  compiled?: WebAssembly.Module,
): Promise<FilesModule> {
  failedFileLoads = Math.max(failedFileLoads, failedBefore);
  const loaded = compiled
    ? loadScript<FilesModule>("qarvo_files", failedFileLoads).then(
        (factory) => ({ factory, compiled }),
        unavailable,
      )
    : loadFilesModule();
  return instanceOf(await loaded).catch(unavailable);
}

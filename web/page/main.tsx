// The page module: loads the engine, then takes over the prerendered markup in place. Until
// then the first view shows but does not respond.
import { hydrateRoot } from "react-dom/client";
import { ConverterPage } from "./ConverterPage";
import "./styles.css";
import { loadEngine } from "./wasmModules";

// The script is loaded asynchronously and may run before the body has been parsed.
function documentParsed(): Promise<void> {
  if (document.readyState !== "loading") return Promise.resolve();
  return new Promise((resolve) =>
    document.addEventListener("DOMContentLoaded", () => resolve(), { once: true }),
  );
}

async function start() {
  const [engine] = await Promise.all([loadEngine(), documentParsed()]);
  const root = document.getElementById("root");
  if (root) hydrateRoot(root, <ConverterPage engine={engine} />);
}

void start();

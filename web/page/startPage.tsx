// Start-up: waits for the engine and the parsed document, then takes over the prerendered first
// view in place. Without an engine nothing can convert, so the first view is stilled instead and
// the message line says so.
import { hydrateRoot } from "react-dom/client";
import { ConverterPage } from "./ConverterPage";
import type { Engine } from "./engine";
import { showStartFailure } from "./startFailure";

// The page script is loaded asynchronously and may run before the body has been parsed.
function documentParsed(doc: Document): Promise<void> {
  if (doc.readyState !== "loading") return Promise.resolve();
  return new Promise((resolve) =>
    doc.addEventListener("DOMContentLoaded", () => resolve(), { once: true }),
  );
}

// Answers the taken-over root, or nothing when the page could not start.
export async function startPage(loadEngine: () => Promise<Engine>, doc: Document = document) {
  const [engine] = await Promise.all([
    // However the load fails, synchronously or not, the page reports it the same way.
    Promise.resolve().then(loadEngine).catch(() => null),
    documentParsed(doc),
  ]);
  const root = doc.getElementById("root");
  if (!root) return undefined;
  if (engine) return hydrateRoot(root, <ConverterPage engine={engine} />);
  showStartFailure(root);
  return undefined;
}

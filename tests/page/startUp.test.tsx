// Start-up: the page takes over a prerendered first view that the user may already have used.
import { act, screen } from "@testing-library/react";
import type { Root } from "react-dom/client";
import { renderToString } from "react-dom/server";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConverterPage } from "../../web/page/ConverterPage";
import { MESSAGES } from "../../web/page/messages";
import { startPage } from "../../web/page/startPage";
import { messageLine } from "./page";
import { loadEngine } from "./wasm";

const legacyBox = () => document.getElementById("legacy-text") as HTMLTextAreaElement;
const unicodeBox = () => document.getElementById("unicode-text") as HTMLTextAreaElement;
const counts = () => Array.from(document.querySelectorAll(".editor-footer span:first-child")).map((e) => e.textContent);
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

let root: Root | undefined;

// The document as it arrives: the first render, not yet answering to anything.
async function prerenderedView() {
  const container = document.createElement("div");
  container.id = "root";
  container.innerHTML = renderToString(<ConverterPage engine={await loadEngine()} />);
  document.body.append(container);
}

async function takeOver(load: () => Promise<Awaited<ReturnType<typeof loadEngine>>>) {
  await act(async () => {
    root = await startPage(load);
  });
}

afterEach(() => {
  act(() => root?.unmount());
  root = undefined;
  document.getElementById("root")?.remove();
});

describe("taking over the first view", () => {
  it.each([
    ["typed", "ud hello"],
    ["pasted, over several lines", "V u d\nud 😀\n"],
  ])("converts text %s before the engine arrived, at once", async (_, text) => {
    const engine = await loadEngine();
    await prerenderedView();
    legacyBox().value = text;
    await takeOver(async () => engine);
    expect(legacyBox().value).toBe(text);
    expect(unicodeBox().value).toBe(engine.convertText(text, "knu"));
    expect(counts()).toEqual([
      `${[...text].length} characters`,
      `${[...engine.convertText(text, "knu")].length} characters`,
    ]);
    for (const name of ["Clear", "Save .txt…", "Copy Unicode"]) expect(button(name).disabled).toBe(false);
  });

  it("an untouched first view stays empty and then converts as the user types", async () => {
    const engine = await loadEngine();
    await prerenderedView();
    await takeOver(async () => engine);
    expect(unicodeBox().value).toBe("");
    expect(button("Clear").disabled).toBe(true);
  });
});

describe("an engine that cannot be loaded", () => {
  it.each([
    ["a failed script load", () => Promise.reject(new TypeError("Failed to fetch dynamically imported module"))],
    ["a rejection that is no error", () => Promise.reject("boom")],
    ["a loader that throws at once", () => {
      throw new Error("no");
    }],
  ])("after %s the message line says so and nothing pretends to work", async (_, load) => {
    await prerenderedView();
    legacyBox().value = "typed early";
    await takeOver(load as () => Promise<never>);
    expect(messageLine().getAttribute("role")).toBe("alert");
    expect(messageLine().textContent).toBe(MESSAGES.engineUnavailable);
    const controls = document.querySelectorAll<HTMLButtonElement | HTMLInputElement | HTMLSelectElement>(
      "#root button, #root input, #root select",
    );
    expect(controls.length).toBeGreaterThan(14);
    expect([...controls].filter((control) => !control.disabled)).toEqual([]);
    expect(legacyBox().readOnly).toBe(true);
    expect(legacyBox().value).toBe("typed early");
  });
});

describe("a files module that cannot be loaded", () => {
  it("is reported in words the user understands, on every attempt", async () => {
    const { loadFiles } = await vi.importActual<typeof import("../../web/page/wasmModules")>(
      "../../web/page/wasmModules",
    );
    // jsdom has no page origin to import the module from, so every attempt fails for real.
    await expect(loadFiles()).rejects.toThrow(new Error(MESSAGES.filesUnavailable));
    await expect(loadFiles()).rejects.toThrow(new Error(MESSAGES.filesUnavailable));
  });
});

describe("saves the host found cut short at start-up", () => {
  afterEach(() => {
    delete window.__qarvoSavesRestored;
  });

  it.each([
    ["put back", false, "status"],
    ["kept as a copy", true, "alert"],
  ])("a file %s is told in the message line", async (_, alert, role) => {
    const text = "A save of /home/u/letter.docx was cut short …";
    window.__qarvoSavesRestored = { text, alert };
    const engine = await loadEngine();
    await prerenderedView();
    await takeOver(async () => engine);
    expect(messageLine().getAttribute("role")).toBe(role);
    expect(messageLine().textContent).toBe(text);
  });
});

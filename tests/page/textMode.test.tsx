import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ConverterPage } from "../../web/page/ConverterPage";
import { desktopHost, messageLine, renderPage, savingHost } from "./page";
import { loadEngine } from "./wasm";

const legacyBox = () => screen.getByPlaceholderText("Paste your legacy text here…");
const unicodeBox = () =>
  screen.getByPlaceholderText("Your Unicode text will appear here…") as HTMLTextAreaElement;
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const fontRows = () =>
  Array.from(document.querySelectorAll(".font-row")).map((row) => row.textContent);
const type = (text: string) => fireEvent.change(legacyBox(), { target: { value: text } });

describe("text mode", () => {
  it("starts empty, with nothing to clear, save or copy", async () => {
    await renderPage();
    for (const name of ["Clear", "Save .txt…", "Copy Unicode"]) expect(button(name).disabled).toBe(true);
    expect(screen.getAllByText("0 characters")).toHaveLength(2);
    expect(messageLine().getAttribute("role")).toBe("status");
    expect(messageLine().textContent).toBe("");
    expect(unicodeBox().style.fontFamily).toBe('"KarenKBC Unicode", "Myanmar Text", sans-serif');
    expect(unicodeBox().style.fontSize).toBe("24px");
    expect(screen.getByText("14 legacy fonts supported")).toBeTruthy();
  });

  it("starts on the registry's first row", async () => {
    const engine = await loadEngine();
    expect(engine.registry[0].id).toBe("knu");
    const reordered = [...engine.registry].reverse();
    render(<ConverterPage engine={{ ...engine, registry: reordered }} />);
    expect(screen.getByRole("button", { name: reordered[0].name, pressed: true })).toBeTruthy();
    expect((screen.getByLabelText("Source font") as HTMLSelectElement).value).toBe(reordered[0].id);
    expect(screen.getByText(`${reordered[0].name} to Unicode`)).toBeTruthy();
  });

  it("converts the whole text on every edit with the selected converter", async () => {
    const { engine } = await renderPage();
    type("ud hello");
    expect(unicodeBox().value).toBe(engine.convertText("ud hello", "knu"));
    expect(unicodeBox().value).not.toBe("ud hello");
    fireEvent.change(screen.getByLabelText("Source font"), { target: { value: "kp1" } });
    expect(unicodeBox().value).toBe(engine.convertText("ud hello", "kp1"));
    expect(unicodeBox().style.fontFamily).toBe('"Velmarith 1.2", "Myanmar Text", sans-serif');
    expect(screen.getByText("Kp1 (East Poe Karen) to Unicode")).toBeTruthy();
    expect(document.querySelector("label[for=legacy-text] span")?.textContent).toBe(
      "Kp1 (East Poe Karen)",
    );
    fireEvent.click(screen.getByRole("button", { name: "KarenKBC", pressed: false }));
    expect(unicodeBox().value).toBe(engine.convertText("ud hello", "karenkbc"));
    expect(screen.getByRole("button", { name: "KarenKBC", pressed: true }).className).toBe(
      "font-row selected",
    );
  });

  it("counts code points with digit grouping", async () => {
    await renderPage();
    fireEvent.change(screen.getByLabelText("Source font"), { target: { value: "zawgyi" } });
    type("😀" + "a".repeat(1233));
    expect(document.querySelector(".editor-footer span")?.textContent).toBe(
      `${(1234).toLocaleString()} characters`,
    );
  });

  // The output box is written rather than controlled: a box made again (back from the file tab)
  // must show the text at once, and Clear must empty it.
  it("shows the output again after a visit to the file tab, and empties it on Clear", async () => {
    const { engine } = await renderPage();
    type("ud hello");
    fireEvent.click(screen.getByRole("tab", { name: "File converter" }));
    fireEvent.click(screen.getByRole("tab", { name: "Text converter" }));
    expect(unicodeBox().value).toBe(engine.convertText("ud hello", "knu"));
    fireEvent.click(button("Clear"));
    expect(unicodeBox().value).toBe("");
  });

  it("keeps Clear but not Save or Copy when the text converts to nothing", async () => {
    await renderPage();
    fireEvent.change(screen.getByLabelText("Source font"), { target: { value: "zawgyi" } });
    type("\u200b\u200b\u200b");
    expect(unicodeBox().value).toBe("");
    expect(button("Clear").disabled).toBe(false);
    expect(button("Save .txt…").disabled).toBe(true);
    expect(button("Copy Unicode").disabled).toBe(true);
    const counts = Array.from(document.querySelectorAll(".editor-footer span:first-child"));
    expect(counts.map((c) => c.textContent)).toEqual(["3 characters", "0 characters"]);
  });

  it.each([
    ["karen", ["NewKaren", "Kp1 (East Poe Karen)", "KarenKBC"]],
    ["KAREN", ["NewKaren", "Kp1 (East Poe Karen)", "KarenKBC"]],
    [" ", ["Saw Kanyaw", "Kp1 (East Poe Karen)"]],
    ["knu", ["KNU"]], // by name, never by id: "kp1" would otherwise match too
    ["Unicode", []],
  ])("the filter %j shows %j", async (filter, names) => {
    await renderPage();
    fireEvent.change(screen.getByLabelText("Filter fonts"), { target: { value: filter } });
    const nav = screen.getByRole("navigation", { name: "Font library" });
    expect(
      within(nav).queryAllByRole("button").map((b) => b.textContent?.replace(/^Aa|✓$/g, "")),
    ).toEqual(names);
    expect(within(nav).queryByText("No matching fonts") !== null).toBe(names.length === 0);
    expect(screen.getByLabelText("Source font").querySelectorAll("option")).toHaveLength(14);
  });

  it("hides the sidebar: class, inert and aria-expanded", async () => {
    const { container } = await renderPage();
    fireEvent.click(screen.getByRole("button", { name: "Toggle sidebar" }));
    expect(container.firstElementChild?.className).toBe("app-shell sidebar-hidden");
    expect(document.querySelector("aside")?.hasAttribute("inert")).toBe(true);
    expect(
      document.querySelector(".sidebar-toggle")?.getAttribute("aria-expanded"),
    ).toBe("false");
    expect(fontRows()).toHaveLength(14);
  });

  it("keeps the legacy text while the file panel is shown", async () => {
    await renderPage();
    type("abc");
    fireEvent.click(screen.getByRole("tab", { name: "File converter" }));
    expect(document.getElementById("text-panel")).toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: "Text converter" }));
    expect((legacyBox() as HTMLTextAreaElement).value).toBe("abc");
  });
});

describe("text mode messages", () => {
  it("saves through the host and reports it; typing then clears the status", async () => {
    const invoke = savingHost();
    await renderPage();
    type("abc");
    fireEvent.click(button("Save .txt…"));
    await waitFor(() => expect(messageLine().textContent).toBe("Unicode text saved."));
    expect(invoke.mock.calls[0].slice(0, 2)).toEqual([
      "plugin:dialog|save",
      { options: { defaultPath: "qarvo-unicode.txt", filters: [{ name: "TXT", extensions: ["txt"] }] } },
    ]);
    expect(invoke.mock.calls[1][0]).toBe("plugin:fs|write_file");
    type("abcd");
    expect(messageLine().textContent).toBe("");
  });

  it("a cancelled save leaves the message line empty, the earlier status cleared", async () => {
    savingHost(null);
    await renderPage();
    Object.defineProperty(navigator, "clipboard", {
      value: { writeText: () => Promise.resolve() },
      configurable: true,
    });
    type("abc");
    fireEvent.click(button("Copy Unicode"));
    await waitFor(() => expect(messageLine().textContent).toBe("Unicode text copied."));
    fireEvent.click(button("Save .txt…"));
    await act(async () => {});
    expect(messageLine().textContent).toBe("");
  });

  it.each([
    ["a host refusal (bare text)", () => Promise.reject("forbidden path: /x")],
    ["an Error", () => Promise.reject(new Error("disk full"))],
  ])("a save failing with %s shows only the fallback text", async (_, failure) => {
    desktopHost((cmd) => (cmd === "plugin:dialog|save" ? "/x" : failure()));
    await renderPage();
    type("abc");
    fireEvent.click(button("Save .txt…"));
    await waitFor(() =>
      expect(messageLine().textContent).toBe("Could not save the text. Please try again."),
    );
    expect(messageLine().getAttribute("role")).toBe("alert");
  });

  it("copies the Unicode text; a failed copy shows an error that typing keeps", async () => {
    const { engine } = await renderPage();
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    type("ud");
    fireEvent.click(button("Copy Unicode"));
    await waitFor(() => expect(messageLine().textContent).toBe("Unicode text copied."));
    expect(writeText).toHaveBeenCalledWith(engine.convertText("ud", "knu"));

    writeText.mockRejectedValue(new DOMException("denied", "NotAllowedError"));
    fireEvent.click(button("Copy Unicode"));
    const copyError = "Copy unavailable. Select the output text to copy, or save it as a file.";
    await waitFor(() => expect(messageLine().textContent).toBe(copyError));
    type("udd");
    fireEvent.click(button("Clear"));
    expect(messageLine().textContent).toBe(copyError);

    // The next action that clears messages removes it.
    fireEvent.click(screen.getByRole("tab", { name: "Text converter" }));
    expect(messageLine().textContent).toBe("");
  });

  it("a copy without any clipboard is a failed copy, not a crash", async () => {
    await renderPage();
    Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true });
    type("ud");
    fireEvent.click(button("Copy Unicode"));
    await waitFor(() => expect(messageLine().getAttribute("role")).toBe("alert"));
  });

  it("choosing the selected font again clears the message line", async () => {
    desktopHost(() => Promise.reject("refused"));
    await renderPage();
    type("abc");
    fireEvent.click(button("Save .txt…"));
    await waitFor(() => expect(messageLine().textContent).not.toBe(""));
    fireEvent.click(screen.getByRole("button", { name: "KNU", pressed: true }));
    expect(messageLine().textContent).toBe("");
    expect(messageLine().getAttribute("role")).toBe("status");
  });
});

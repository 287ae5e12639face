import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { convertFile } from "../../web/page/fileConversion";
import { desktopHost, messageLine, renderPage, savingHost, streamingHost } from "./page";
import { loadFiles } from "./wasm";

const fileOf = (name: string, content: string | Uint8Array) =>
  new File([content as BlobPart], name, { type: "" });
const dropzone = () => document.querySelector(".dropzone") as HTMLButtonElement;
const fileInput = () =>
  screen.getByLabelText("Choose a file to convert") as HTMLInputElement;
const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;
const convertButton = () => button(/Convert & save|Converting…/);
const progressBar = () => document.querySelector("progress");
const zoneTexts = () => Array.from(dropzone().querySelectorAll("strong, span:last-child")).map((e) => e.textContent);

async function openFilePanel() {
  const view = await renderPage();
  fireEvent.click(screen.getByRole("tab", { name: "File converter" }));
  return view;
}

// Validation waits for the files module on first use; settle that before looking.
async function choose(file: File) {
  fireEvent.change(fileInput(), { target: { files: [file] } });
  await act(async () => void (await loadFiles()));
}

async function drop(files: File[]) {
  fireEvent.drop(dropzone(), { dataTransfer: { files, types: files.length ? ["Files"] : ["text/plain"] } });
  await act(async () => {});
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("choosing a file", () => {
  it("starts with the prompt and both actions disabled", async () => {
    await openFilePanel();
    expect(zoneTexts()).toEqual(["Drop a file here, or browse", "Word, Excel, PowerPoint, or TXT · Up to 5 MB"]);
    expect(button("Remove file").disabled).toBe(true);
    expect(convertButton().disabled).toBe(true);
    expect(progressBar()).toBeNull();
    expect(fileInput().accept).toBe(".docx,.xlsx,.pptx,.txt");
    expect(fileInput().multiple).toBe(false);
  });

  it("accepts a file of exactly 5 MiB and refuses one byte more, dropping the earlier file", async () => {
    await openFilePanel();
    await choose(fileOf("big.TXT", new Uint8Array(5242880)));
    expect(zoneTexts()).toEqual(["big.TXT", "5120.0 KB · Ready to convert from KNU"]);
    expect(fileInput().value).toBe("");
    await choose(fileOf("big.txt", new Uint8Array(5242881)));
    expect(zoneTexts()[0]).toBe("Drop a file here, or browse");
    expect(messageLine().getAttribute("role")).toBe("alert");
    expect(messageLine().textContent).toMatch(/\S/);
    expect(button("Remove file").disabled).toBe(true);
  });

  it.each([
    ["notes.pdf", "x"],
    ["empty.docx", ""],
  ])("shows the files module's own refusal of %s", async (name, content) => {
    const files = await loadFiles();
    const expected = (() => {
      try {
        files.validateFile(name, content.length);
      } catch (error) {
        return (error as Error).message;
      }
    })();
    await openFilePanel();
    await choose(fileOf(name, content));
    expect(expected).toBeTruthy();
    expect(messageLine().textContent).toBe(expected);
  });

  it("takes only the first file of a drop; a drop without files clears the choice", async () => {
    await openFilePanel();
    await drop([fileOf("first.txt", "ab"), fileOf("second.txt", "cd")]);
    expect(zoneTexts()[0]).toBe("first.txt");
    await drop([]);
    expect(zoneTexts()[0]).toBe("Drop a file here, or browse");
    expect(messageLine().textContent).toBe("");
  });

  it("converter change keeps the file, renames the source and hides the bar", async () => {
    savingHost(null);
    await openFilePanel();
    await choose(fileOf("notes.txt", "ud"));
    fireEvent.click(convertButton());
    await waitFor(() => expect(messageLine().textContent).not.toBe(""));
    expect(progressBar()?.value).toBe(100);
    fireEvent.change(screen.getByLabelText("Source font"), { target: { value: "sawmu" } });
    expect(zoneTexts()).toEqual(["notes.txt", "0.0 KB · Ready to convert from Sawmu"]);
    expect(progressBar()).toBeNull();
  });

  it("Remove file clears the file, the bar and the messages", async () => {
    savingHost(null);
    await openFilePanel();
    await choose(fileOf("notes.txt", "ud"));
    fireEvent.click(convertButton());
    await waitFor(() => expect(messageLine().textContent).not.toBe(""));
    fireEvent.click(button("Remove file"));
    expect(zoneTexts()[0]).toBe("Drop a file here, or browse");
    expect(progressBar()).toBeNull();
    expect(messageLine().textContent).toBe("");
  });
});

describe("converting and saving", () => {
  it("converts, saves the result under the derived name and keeps the bar at 100", async () => {
    const { engine } = await openFilePanel();
    const invoke = savingHost("/home/u/Notes-unicode.TXT");
    await choose(fileOf("Notes.TXT", "ud hello"));
    fireEvent.click(convertButton());
    await waitFor(() => expect(messageLine().textContent).toBe("Converted and saved Notes-unicode.TXT"));
    expect(invoke.mock.calls[0][1]).toEqual({
      options: { defaultPath: "Notes-unicode.TXT", filters: [{ name: "TXT", extensions: ["TXT"] }] },
    });
    const written = invoke.mock.calls[1][1] as Uint8Array;
    expect(new TextDecoder().decode(written)).toBe(engine.convertText("ud hello", "knu"));
    expect(progressBar()?.value).toBe(100);
    expect(convertButton().textContent).toBe("Convert & save ↓");
    expect(convertButton().disabled).toBe(false);
  });

  it("shows 10 at once, while the file's contents are still being read", async () => {
    savingHost("/home/u/slow-unicode.txt");
    const contents = deferred<ArrayBuffer>();
    const file = fileOf("slow.txt", "ud");
    file.arrayBuffer = () => contents.promise;
    await openFilePanel();
    await choose(file);
    fireEvent.click(convertButton());
    await waitFor(() => expect(convertButton().textContent).toBe("Converting… 10% ↓"));
    expect(progressBar()?.value).toBe(10);
    await act(async () => contents.resolve(new TextEncoder().encode("ud").buffer as ArrayBuffer));
    await waitFor(() => expect(messageLine().textContent).toBe("Converted and saved slow-unicode.txt"));
    expect(progressBar()?.value).toBe(100);
  });

  it("keeps every file control disabled while the save dialog is open; a cancel keeps the bar", async () => {
    const dialog = deferred<string | null>();
    desktopHost((cmd) => (cmd === "plugin:dialog|save" ? dialog.promise : null));
    await openFilePanel();
    await choose(fileOf("notes.txt", "ud"));
    fireEvent.click(convertButton());
    await waitFor(() => expect(convertButton().textContent).toBe("Converting… 100% ↓"));
    const disabled = [
      ...document.querySelectorAll<HTMLButtonElement>(".font-row"),
      screen.getByLabelText("Source font") as HTMLSelectElement,
      dropzone(),
      fileInput(),
      button("Remove file"),
      convertButton(),
    ];
    expect(disabled.every((control) => control.disabled)).toBe(true);
    const usable = [
      ...screen.getAllByRole("tab"),
      button("Toggle sidebar"),
      screen.getByLabelText("Filter fonts") as HTMLInputElement,
      screen.getByLabelText("Text size") as HTMLInputElement,
    ];
    expect(usable.some((control) => (control as HTMLButtonElement).disabled)).toBe(false);

    await drop([fileOf("other.txt", "x")]);
    expect(zoneTexts()[0]).toBe("notes.txt");

    await act(async () => dialog.resolve(null));
    expect(messageLine().textContent).toBe("Conversion finished. Save cancelled; you can try again.");
    expect(progressBar()?.value).toBe(100);
    expect(convertButton().disabled).toBe(false);
  });

  it.each([
    ["a refused write (bare text)", () => Promise.reject("forbidden path: /x"), "Conversion failed. Please check your file and try again."],
    ["an Error with a message", () => Promise.reject(new Error("disk full")), "Conversion failed. disk full"],
    ["an Error without a message", () => Promise.reject(new Error("")), "Conversion failed. "],
  ])("a save failing with %s is reported and hides the bar", async (_, failure, message) => {
    desktopHost((cmd) => (cmd === "plugin:dialog|save" ? "/x" : failure()));
    await openFilePanel();
    await choose(fileOf("notes.txt", "ud"));
    fireEvent.click(convertButton());
    await waitFor(() => expect(messageLine().textContent).toBe(message));
    expect(messageLine().getAttribute("role")).toBe("alert");
    expect(progressBar()).toBeNull();
    expect(zoneTexts()[0]).toBe("notes.txt");
    expect(convertButton().disabled).toBe(false);
  });

  it("reports the files module's message for a broken document and writes nothing", async () => {
    const invoke = savingHost();
    await openFilePanel();
    await choose(fileOf("broken.docx", "this is not a zip archive"));
    fireEvent.click(convertButton());
    await waitFor(() => expect(messageLine().textContent).toMatch(/^Conversion failed. \S/));
    expect(invoke).not.toHaveBeenCalled();
  });

  it("shows the outcome in text mode when the user switched tabs meanwhile", async () => {
    const dialog = deferred<string | null>();
    desktopHost((cmd) => (cmd === "plugin:dialog|save" ? dialog.promise : null));
    await openFilePanel();
    await choose(fileOf("notes.txt", "ud"));
    fireEvent.click(convertButton());
    await waitFor(() => expect(convertButton().textContent).toMatch(/100%/));
    fireEvent.click(screen.getByRole("tab", { name: "Text converter" }));
    await act(async () => dialog.resolve("/home/u/notes-unicode.txt"));
    expect(messageLine().textContent).toBe("Converted and saved notes-unicode.txt");
    fireEvent.click(screen.getByRole("tab", { name: "File converter" }));
    expect(zoneTexts()[0]).toBe("notes.txt");
    expect(progressBar()?.value).toBe(100);
  });

  it("a second click while converting starts nothing", async () => {
    const invoke = savingHost(null);
    await openFilePanel();
    await choose(fileOf("notes.txt", "ud"));
    fireEvent.click(convertButton());
    fireEvent.click(convertButton());
    await waitFor(() => expect(messageLine().textContent).not.toBe(""));
    expect(invoke).toHaveBeenCalledTimes(1);
  });
});

describe("with a host that takes the result as it is made", () => {
  const concat = (pieces: Uint8Array[]) => new Uint8Array(pieces.flatMap((p) => [...p]));

  it("streams the output during the conversion, then asks for the path, then places it", async () => {
    const { engine } = await openFilePanel();
    const host = streamingHost((cmd) => (cmd === "plugin:dialog|save" ? "/home/u/notes-unicode.txt" : null));
    await choose(fileOf("notes.txt", "ud hello"));
    fireEvent.click(convertButton());
    await waitFor(() => expect(messageLine().textContent).toBe("Converted and saved notes-unicode.txt"));
    const appends = host.log.filter((entry) => entry === "append").length;
    expect(appends).toBeGreaterThan(0);
    expect(host.log).toEqual(["open", ...Array(appends).fill("append"), "plugin:dialog|save", "plugin:fs|write_file"]);
    expect(new TextDecoder().decode(concat(host.appended))).toBe(engine.convertText("ud hello", "knu"));
    const [, args, options] = host.invoke.mock.calls[1];
    expect(args).toBe(host.body);
    expect(options).toEqual({ headers: { path: "%2Fhome%2Fu%2Fnotes-unicode.txt" } });
    expect(progressBar()?.value).toBe(100);
  });

  it.each([
    ["a cancelled dialog", "notes.txt", null, -1, "Conversion finished. Save cancelled; you can try again.", ["plugin:dialog|save"]],
    ["a refused piece", "notes.txt", "/x", 0, "Conversion failed. Please check your file and try again.", []],
    ["a failed conversion", "broken.docx", "/x", -1, /^Conversion failed. \S/, []],
    ["a refused write", "notes.txt", "refuse", -1, "Conversion failed. Please check your file and try again.", ["plugin:dialog|save", "plugin:fs|write_file"]],
  ])("gives the body up after %s", async (_, name, path, refuseAppend, message, commands) => {
    const host = streamingHost(
      (cmd) => {
        if (cmd === "plugin:dialog|save") return path === "refuse" ? "/x" : path;
        if (path === "refuse") throw "forbidden path: /x";
        return null;
      },
      { refuseAppend },
    );
    await openFilePanel();
    await choose(fileOf(name, name.endsWith(".docx") ? "this is not a zip archive" : "ud"));
    fireEvent.click(convertButton());
    await waitFor(() => expect(messageLine().textContent).toMatch(message));
    expect(host.log.filter((entry) => entry.startsWith("plugin:"))).toEqual(commands);
    expect(host.log.at(-1)).toBe("discard");
    expect(convertButton().disabled).toBe(false);
  });
  it("in a browser, downloads the pieces joined in one Blob of the output's media type", async () => {
    const created = vi.fn((blob: Blob) => (void blob, "blob:qarvo/3"));
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: vi.fn() });
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
    const { engine } = await openFilePanel();
    await choose(fileOf("notes.txt", "ud hello"));
    fireEvent.click(convertButton());
    await waitFor(() => expect(messageLine().textContent).toBe("Converted and saved notes-unicode.txt"));
    const blob = created.mock.calls[0][0];
    expect(blob.type).toBe("text/plain;charset=utf-8");
    expect(await blob.text()).toBe(engine.convertText("ud hello", "knu"));
  });
});

describe("convertFile", () => {
  const ignored = { onProgress: () => {}, onPiece: () => {} };

  it("reports 10 first and 100 last, never going down", async () => {
    const reported: number[] = [];
    const result = await convertFile(fileOf("a.txt", "abc"), "zawgyi", {
      onProgress: (p) => reported.push(p),
      onPiece: () => {},
    });
    expect(reported[0]).toBe(10);
    expect(reported.at(-1)).toBe(100);
    expect(reported).toEqual([...reported].sort((a, b) => a - b));
    expect(result.mediaType).toBe("text/plain;charset=utf-8");
  });

  it("frees the conversion whatever happens", async () => {
    const files = await loadFiles();
    const start = files.startConversion.bind(files);
    const freed = vi.fn();
    vi.spyOn(files, "startConversion").mockImplementation((...args) => {
      const job = start(...args);
      const free = job.delete.bind(job);
      job.delete = () => (freed(), free());
      return job;
    });
    await convertFile(fileOf("a.txt", "abc"), "knu", ignored);
    await expect(convertFile(fileOf("b.docx", "junk"), "knu", ignored)).rejects.toThrow();
    expect(freed).toHaveBeenCalledTimes(2);
  });
});

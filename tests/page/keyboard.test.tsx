// Keyboard use: one Tab stop per action, and focus that is never dropped when an action disables
// the control that held it.
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { messageLine, renderPage, savingHost } from "./page";
import { loadFiles } from "./wasm";

const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;
const dropzone = () => document.querySelector(".dropzone") as HTMLButtonElement;

async function fileChosen() {
  await renderPage();
  fireEvent.click(screen.getByRole("tab", { name: "File converter" }));
  const input = document.querySelector('input[type="file"]') as HTMLInputElement;
  fireEvent.change(input, { target: { files: [new File(["ud"], "notes.txt")] } });
  await act(async () => void (await loadFiles()));
  expect(dropzone().textContent).toContain("notes.txt");
}

describe("keyboard focus", () => {
  it("the file panel has one control for choosing a file", async () => {
    await fileChosen();
    const input = document.querySelector('input[type="file"]') as HTMLInputElement;
    expect(input.tabIndex).toBe(-1);
    const panel = within(document.getElementById("file-panel")!);
    expect(panel.getAllByRole("button").map((b) => b.textContent)).toEqual([
      "↥notes.txt0.0 KB · Ready to convert from KNU",
      "Remove file",
      "Convert & save ↓",
    ]);
  });

  it("Clear hands focus to the text box", async () => {
    await renderPage();
    fireEvent.change(screen.getByPlaceholderText("Paste your legacy text here…"), { target: { value: "ud" } });
    button("Clear").focus();
    fireEvent.click(button("Clear"));
    expect(button("Clear").disabled).toBe(true);
    expect(document.activeElement?.id).toBe("legacy-text");
  });

  it("Remove file hands focus to the drop zone", async () => {
    await fileChosen();
    button("Remove file").focus();
    fireEvent.click(button("Remove file"));
    expect(document.activeElement).toBe(dropzone());
  });

  it("Convert & save hands focus to the file tab while the panel is disabled", async () => {
    savingHost("/home/u/notes-unicode.txt");
    await fileChosen();
    button("Convert & save").focus();
    fireEvent.click(button("Convert & save"));
    expect(document.activeElement?.id).toBe("file-tab");
    await waitFor(() => expect(messageLine().textContent).toBe("Converted and saved notes-unicode.txt"));
    expect(document.activeElement?.id).toBe("file-tab");
  });
});

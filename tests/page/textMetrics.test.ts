import { describe, expect, it } from "vitest";
import { characterCount, sizeText, unicodeFileName } from "../../web/page/textMetrics";

describe("sizeText", () => {
  it.each([
    [1536, "1.5"],
    [100, "0.1"],
    [256, "0.3"], // exactly 0.25: half rounds up
    [51, "0.0"],
    [0, "0.0"],
    [5242880, "5120.0"],
    [1048575, "1024.0"],
  ])("%i bytes give %s", (bytes, text) => expect(sizeText(bytes)).toBe(text));
});

describe("unicodeFileName", () => {
  it.each([
    ["report.docx", "report-unicode.docx"],
    ["notes.txt", "notes-unicode.txt"],
    ["a.b.PPTX", "a.b-unicode.PPTX"],
    [".txt", "-unicode.txt"],
    ["my file.Xlsx", "my file-unicode.Xlsx"],
    ["no-extension", "no-extension"],
    ["trailing.", "trailing."],
  ])("%s gives %s", (name, out) => expect(unicodeFileName(name)).toBe(out));
});

describe("character counts", () => {
  it.each([
    ["", 0],
    ["abc", 3],
    ["😀", 1],
    ["a😀b", 3],
    ["\ud83d", 1], // a lone surrogate still counts once
    ["\ude00\ud83d", 2],
  ])("%j has %i code points", (text, n) => expect(characterCount(text)).toBe(`${n} characters`));

  it("groups digits by the default locale", () => {
    expect(characterCount("x".repeat(1234))).toBe(`${(1234).toLocaleString()} characters`);
    expect(characterCount("x")).toBe("1 characters");
  });
});

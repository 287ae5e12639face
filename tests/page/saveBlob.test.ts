import { describe, expect, it, vi } from "vitest";
import { isDesktopHost } from "../../web/host/isDesktopHost";
import { DOWNLOAD_URL_LIFETIME_MS, saveBlob } from "../../web/host/saveBlob";
import { desktopHost, savingHost } from "./page";

const content = (text = "ဆ") => new Blob([text], { type: "text/plain;charset=utf-8" });

describe("saveBlob in the desktop window", () => {
  it.each([
    ["qarvo-unicode.txt", "TXT", "txt"],
    ["report-unicode.docx", "DOCX", "docx"],
    ["report-unicode.DOCX", "DOCX", "DOCX"],
    ["a.b-unicode.Pptx", "PPTX", "Pptx"],
  ])("offers %s with one filter %s / %s", async (name, filterName, extension) => {
    const invoke = savingHost(null);
    await saveBlob(content(), name);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls[0].slice(0, 2)).toEqual([
      "plugin:dialog|save",
      { options: { defaultPath: name, filters: [{ name: filterName, extensions: [extension] }] } },
    ]);
  });

  it.each([null, ""])("answers false and writes nothing when the dialog gives %j", async (path) => {
    const invoke = savingHost(path);
    expect(await saveBlob(content(), "a.txt")).toBe(false);
    expect(invoke.mock.calls.map((c) => c[0])).toEqual(["plugin:dialog|save"]);
  });

  it("writes the raw bytes with the encoded path and no options", async () => {
    const invoke = savingHost("C:\\Data\\My files\\a.txt");
    expect(await saveBlob(content("ဆa"), "a.txt")).toBe(true);
    const [cmd, body, options] = invoke.mock.calls[1];
    expect(cmd).toBe("plugin:fs|write_file");
    expect(ArrayBuffer.isView(body)).toBe(true);
    expect(Array.from(body as Uint8Array)).toEqual(Array.from(new TextEncoder().encode("ဆa")));
    expect(options).toEqual({
      headers: { path: "C%3A%5CData%5CMy%20files%5Ca.txt" },
    });
  });

  it("writes one converted piece as the body itself, without copying it", async () => {
    const invoke = savingHost("/tmp/a-unicode.docx");
    const bytes = new Uint8Array([0x50, 0x4b, 3, 4, 0, 255]);
    expect(await saveBlob({ pieces: [bytes], mediaType: "application/zip" }, "a-unicode.docx")).toBe(true);
    expect(invoke.mock.calls[1][1]).toBe(bytes);
  });

  it("hands several converted pieces to the bridge as they are, never joined or copied", async () => {
    const invoke = savingHost("/tmp/a-unicode.docx");
    const pieces = [new Uint8Array([0x50, 0x4b, 3, 4]), new Uint8Array(0), new Uint8Array([0, 255])];
    expect(await saveBlob({ pieces, mediaType: "application/zip" }, "a-unicode.docx")).toBe(true);
    const sent = invoke.mock.calls[1][1] as Uint8Array[];
    expect(sent).toHaveLength(pieces.length);
    sent.forEach((piece, i) => expect(piece).toBe(pieces[i]));
  });

  it("names a body the host already holds as the write's body, and nothing else", async () => {
    const invoke = savingHost("/tmp/a-unicode.docx");
    const body = { append: vi.fn(), discard: vi.fn() };
    expect(await saveBlob(body, "a-unicode.docx")).toBe(true);
    expect(invoke.mock.calls[1]).toEqual(["plugin:fs|write_file", body, { headers: { path: "%2Ftmp%2Fa-unicode.docx" } }]);
    expect(invoke.mock.calls[1][1]).toBe(body);
    expect(body.append).not.toHaveBeenCalled();
  });

  it("writes an empty result as one empty body", async () => {
    const invoke = savingHost("/tmp/empty.txt");
    expect(await saveBlob({ pieces: [], mediaType: "text/plain" }, "empty.txt")).toBe(true);
    const body = invoke.mock.calls[1][1] as Uint8Array;
    expect(body).toBeInstanceOf(Uint8Array);
    expect(body.byteLength).toBe(0);
  });

  it("encodes every character outside the unreserved set", async () => {
    const invoke = savingHost("/tmp/ä-_.!~*'()#?&%+,;=@$[] 😀");
    await saveBlob(content(), "a.txt");
    expect(invoke.mock.calls[1][2]?.headers?.path).toBe(
      "%2Ftmp%2F%C3%A4-_.!~*'()%23%3F%26%25%2B%2C%3B%3D%40%24%5B%5D%20%F0%9F%98%80",
    );
  });

  it.each(["plugin:dialog|save", "plugin:fs|write_file"])(
    "passes a refusal of %s on as the host's bare text",
    async (refused) => {
      desktopHost((cmd) => {
        if (cmd === refused) throw "command not allowed";
        return "/x.txt";
      });
      await expect(saveBlob(content(), "a.txt")).rejects.toBe("command not allowed");
    },
  );

  it("reads the host flag afresh on every call", () => {
    expect(isDesktopHost()).toBe(false);
    window.__QARVO_DESKTOP__ = true;
    expect(isDesktopHost()).toBe(true);
  });
});

describe("saveBlob in a browser", () => {
  it("downloads under the name and releases the URL after the lifetime, not before", async () => {
    vi.useFakeTimers();
    const created = vi.fn((blob: Blob) => (void blob, "blob:qarvo/1"));
    const revoked = vi.fn();
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked });
    const clicks: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push(this);
    });
    const blob = content();
    expect(await saveBlob(blob, "notes-unicode.txt")).toBe(true);
    expect(created).toHaveBeenCalledWith(blob);
    expect(clicks).toHaveLength(1);
    expect(clicks[0].download).toBe("notes-unicode.txt");
    expect(clicks[0].href).toBe("blob:qarvo/1");
    expect(clicks[0].isConnected).toBe(false);
    vi.advanceTimersByTime(DOWNLOAD_URL_LIFETIME_MS - 1);
    expect(revoked).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoked).toHaveBeenCalledWith("blob:qarvo/1");
  });

  it("downloads converted bytes as a Blob of their media type", async () => {
    const created = vi.fn((blob: Blob) => (void blob, "blob:qarvo/2"));
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: vi.fn() });
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
    const bytes = new Uint8Array([1, 2, 255]);
    expect(await saveBlob({ pieces: [bytes], mediaType: "application/x-test" }, "b.bin")).toBe(true);
    const blob = created.mock.calls[0][0];
    expect(blob.type).toBe("application/x-test");
    expect(Array.from(new Uint8Array(await blob.arrayBuffer()))).toEqual([1, 2, 255]);
  });
});

import { describe, expect, it, vi } from "vitest";
import { openConversionOutput } from "../../web/host/conversionOutput";
import { streamingHost } from "./page";

// Pieces, each with a spy where the page would let go of its bytes.
function pieces(count: number) {
  return Array.from({ length: count }, (_, n) => {
    const bytes = new Uint8Array([n]);
    const letGo = vi.fn();
    Object.defineProperty(bytes.buffer, "transfer", { value: letGo });
    return { bytes, letGo };
  });
}

describe("a conversion's output in the desktop window", () => {
  it("streams each piece to its place as it comes and lets go of its bytes once the host holds them", async () => {
    const host = streamingHost(() => null);
    const output = await openConversionOutput();
    const [a, b, c] = pieces(3);
    output.add(c.bytes, 8);
    output.add(a.bytes, 0);
    output.add(b.bytes, 4);
    expect(host.body.append.mock.calls).toEqual([[c.bytes, 8], [a.bytes, 0], [b.bytes, 4]]);
    // Not before: the host still reads them.
    expect([a, b, c].map((p) => p.letGo.mock.calls.length)).toEqual([0, 0, 0]);
    await vi.waitFor(() => expect([a, b, c].map((p) => p.letGo.mock.calls)).toEqual([[[0]], [[0]], [[0]]]));
    expect(output.refused.aborted).toBe(false);
    expect(output.content("application/x-test")).toBe(host.body);
  });

  it("fails the output with the host's text once a piece is refused", async () => {
    streamingHost(() => null, { refuseAppend: 1 });
    const output = await openConversionOutput();
    const [a, b] = pieces(2);
    output.add(b.bytes, 4);
    output.add(a.bytes, 0);
    await vi.waitFor(() => expect(output.refused.aborted).toBe(true));
    expect(output.refused.reason).toBe("too many request bodies are being received at once");
  });
});

describe("a conversion's output in a browser", () => {
  it("joins the pieces for the download in the order of their places, not of their coming", async () => {
    const output = await openConversionOutput();
    expect(output.asBlobs).toBe(true);
    output.add(new Blob(["c"]), 8);
    output.add(new Blob(["a"]), 0);
    output.add(new Blob(["b"]), 4);
    const joined = output.content("text/plain") as Blob;
    expect(joined.type).toBe("text/plain");
    expect(await joined.text()).toBe("abc");
  });
});

import { describe, expect, it, vi } from "vitest";
import { runInjected } from "./injected";

const HEADERS = { key: "k-key", origin: "k-origin", callback: "k-callback", error: "k-error" };
const BODY = { id: "k-id", total: "k-total", offset: "k-offset", length: "k-length",
  discard: "k-discard" };
const ENDPOINT = "ipc://localhost/";

interface Sent {
  cmd: string;
  headers: Record<string, string>;
  bytes: number[] | null;
  json: unknown;
}
type Reply = (sent: Sent) => unknown;

// A stand-in for the shell: records every request the bridge posts and answers with `reply`.
function host(reply: Reply = () => ({ ok: true, value: null }), piece = 4) {
  const sent: Sent[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    const headers = init.headers as Record<string, string>;
    const isJson = headers["Content-Type"] === "application/json";
    const record: Sent = {
      cmd: decodeURIComponent(url.slice(ENDPOINT.length)),
      headers,
      bytes: isJson ? null : Array.from(init.body as Uint8Array),
      json: isJson ? JSON.parse(init.body as string) : undefined,
    };
    sent.push(record);
    const answer = reply(record);
    if (answer instanceof Error) throw answer;
    return { json: async () => answer };
  });
  const postMessage = vi.fn(async () => ({ ok: true, value: "by message" }));
  const window: Record<string, unknown> = {
    webkit: { messageHandlers: { qarvoIpc: { postMessage } } },
  };
  runInjected("bridgeScript.js", {
    KEY: "the-key", HEADERS, ENDPOINT, HANDLER: "qarvoIpc", BODY, PIECE: piece,
    MESSAGE_BYTES: 1 << 20,
  }, {
    window, fetch, location: { origin: "qarvo://localhost" }, console: { warn: () => {} },
  });
  const bridge = window.__qarvoBridge as {
    invoke(cmd: string, args: unknown, options?: { headers?: Record<string, string> }): Promise<unknown>;
    openBody(): { append(bytes: Uint8Array, at?: number): Promise<void>; discard(): Promise<void> };
  };
  return { bridge, sent, fetch, postMessage, window };
}

const bytes = (n: number, from = 0) => Uint8Array.from({ length: n }, (_, i) => (from + i) & 255);

describe("the injected bridge", () => {
  it("sends a command as one JSON request with the bridge's fields and settles to its answer", async () => {
    const { bridge, sent, window } = host((s) =>
      s.cmd === "plugin:path|join" ? { ok: true, value: "a/b" } : { ok: false, error: "no such" });
    expect(window.__QARVO_DESKTOP__).toBe(true);
    await expect(bridge.invoke("plugin:path|join", { paths: ["a", "b"] })).resolves.toBe("a/b");
    await expect(bridge.invoke("plugin:x|y", {})).rejects.toBe("no such");
    expect(sent[0].json).toEqual({ paths: ["a", "b"] });
    expect(sent[0].headers).toMatchObject({ "k-key": "the-key", "k-origin": "qarvo://localhost" });
    for (const field of ["k-callback", "k-error"]) expect(sent[0].headers[field]).toMatch(/^\d+$/);
  });

  it("sends a body larger than a piece in pieces that cover it once, then the command names it", async () => {
    const { bridge, sent } = host();
    await bridge.invoke("plugin:fs|write_file", [bytes(6), bytes(3, 6)], { headers: { path: "p" } });
    const pieces = sent.filter((s) => s.headers["k-offset"] !== undefined);
    const command = sent[sent.length - 1];
    expect(pieces.map((s) => [s.headers["k-offset"], s.headers["k-length"]]).sort())
      .toEqual([["0", "4"], ["4", "2"], ["6", "3"]]);
    const joined: number[] = [];
    for (const s of pieces) joined.splice(Number(s.headers["k-offset"]), 0, ...(s.bytes ?? []));
    expect(joined).toEqual(Array.from(bytes(9)));
    expect(command.headers).toMatchObject({ "k-total": "9", path: "p" });
    expect(command.headers["k-offset"]).toBeUndefined();
    expect(command.bytes).toEqual([]);
    expect(new Set(sent.map((s) => s.headers["k-id"])).size).toBe(1);
  });

  it("fails a body in pieces with the host's text and sends no command for it", async () => {
    const { bridge, sent } = host((s) => s.headers["k-offset"] === "4"
      ? { ok: false, error: "request body pieces overlap" } : { ok: true, value: null });
    await expect(bridge.invoke("plugin:fs|write_file", bytes(12))).rejects.toBe("request body pieces overlap");
    expect(sent.every((s) => s.headers["k-offset"] !== undefined)).toBe(true);
  });

  it("falls back to the message channel for the rest of the run when the scheme is refused", async () => {
    const { bridge, fetch, postMessage } = host(() => new TypeError("Load failed"));
    await expect(bridge.invoke("plugin:app|version", {})).resolves.toBe("by message");
    await expect(bridge.invoke("plugin:app|version", {})).resolves.toBe("by message");
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(postMessage).toHaveBeenCalledTimes(2);
  });

  describe("a body streamed while it is being made", () => {
    const isPiece = (s: Sent) => s.headers["k-offset"] !== undefined;
    const isDiscard = (s: Sent) => s.headers["k-discard"] !== undefined;

    it("sends each append at once in pieces without a total, and the command names the total", async () => {
      let inFlight = 0;
      let most = 0;
      const answered: (() => void)[] = [];
      const { bridge, sent } = host((s) => {
        if (!isPiece(s)) return { ok: true, value: null };
        most = Math.max(most, ++inFlight);
        return new Promise((done) => answered.push(() => {
          inFlight--;
          done({ ok: true, value: null });
        }));
      });
      const body = bridge.openBody();
      const appends = [body.append(bytes(10)), body.append(bytes(3, 10)), body.append(bytes(0))];
      const written = bridge.invoke("plugin:fs|write_file", body, { headers: { path: "p" } });
      await vi.waitFor(() => expect(answered.length).toBeGreaterThan(0));
      while (sent.filter(isPiece).length < 4 || answered.length > 0) {
        answered.shift()?.();
        await new Promise((go) => setTimeout(go, 0));
      }
      await Promise.all(appends);
      await written;
      expect(most).toBe(4);
      const pieces = sent.filter(isPiece);
      expect(pieces.map((s) => [s.headers["k-offset"], s.headers["k-length"]]))
        .toEqual([["0", "4"], ["4", "4"], ["8", "2"], ["10", "3"]]);
      expect(pieces.every((s) => s.headers["k-total"] === undefined && s.headers["k-key"] === "the-key")).toBe(true);
      expect(pieces.flatMap((s) => s.bytes)).toEqual(Array.from(bytes(13)));
      const command = sent[sent.length - 1];
      expect(command.headers).toMatchObject({ "k-total": "13", "k-id": pieces[0].headers["k-id"], path: "p" });
      expect(command.bytes).toEqual([]);
      await expect(bridge.invoke("plugin:fs|write_file", body)).rejects.toMatch(/already given/);
      await expect(body.append(bytes(1))).rejects.toMatch(/already given/);
    });

    it("sends bytes placed apart to their offsets, cut in pieces there; the command counts every byte", async () => {
      const { bridge, sent } = host();
      const body = bridge.openBody();
      await Promise.all([body.append(bytes(6, 100), 20), body.append(bytes(3), 0), body.append(bytes(2, 50))]);
      await bridge.invoke("plugin:fs|write_file", body, { headers: { path: "p" } });
      const pieces = sent.filter(isPiece);
      expect(pieces.map((s) => [s.headers["k-offset"], s.headers["k-length"], s.bytes?.[0]]))
        .toEqual([["20", "4", 100], ["24", "2", 104], ["0", "3", 0], ["26", "2", 50]]);
      expect(sent.at(-1)?.headers["k-total"]).toBe("11");
    });

    it.each([-1, 1.5, Number.NaN, 2 ** 53])("refuses the offset %s and sends nothing", async (at) => {
      const { bridge, sent } = host();
      await expect(bridge.openBody().append(bytes(1), at)).rejects.toMatch(/whole number/);
      expect(sent).toEqual([]);
    });

    it("fails the body with the host's text, gives it up on the host and sends no command", async () => {
      const { bridge, sent } = host((s) => s.headers["k-offset"] === "4"
        ? { ok: false, error: "too many request bodies are being received at once" }
        : { ok: true, value: null });
      const body = bridge.openBody();
      const text = "too many request bodies are being received at once";
      await expect(body.append(bytes(10))).rejects.toBe(text);
      await expect(body.append(bytes(1))).rejects.toBe(text);
      await expect(bridge.invoke("plugin:fs|write_file", body)).rejects.toBe(text);
      await vi.waitFor(() => expect(sent.some(isDiscard)).toBe(true));
      expect(sent.some((s) => s.headers["k-total"] !== undefined)).toBe(false);
    });

    it("gives the body up once what is in flight has settled, safely at any time", async () => {
      const { bridge, sent } = host();
      const body = bridge.openBody();
      const appended = body.append(bytes(9));
      await Promise.all([body.discard(), body.discard()]);
      await appended;
      expect(sent.map((s) => (isDiscard(s) ? "discard" : "piece"))).toEqual(["piece", "piece", "piece", "discard"]);
      await body.discard();
      await expect(bridge.invoke("plugin:fs|write_file", body)).rejects.toMatch(/discarded/);
      expect(sent.filter(isDiscard)).toHaveLength(1);
    });

    it("sends an empty body with a total of none, and takes nothing but bytes", async () => {
      const { bridge, sent } = host();
      const body = bridge.openBody();
      await expect(body.append("text" as unknown as Uint8Array)).rejects.toBe("a request body takes bytes only");
      await bridge.invoke("plugin:fs|write_file", body, { headers: { path: "p" } });
      expect(sent.map((s) => s.headers["k-total"])).toEqual(["0"]);
    });
  });
});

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
});

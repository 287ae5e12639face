import { describe, expect, it, vi } from "vitest";
import { URL as NodeUrl } from "node:url";
import { runInjected } from "./injected";

// The test window's URL and Request wrap the engine's own, whose accessors the guard takes.
const EngineRequest = Object.getPrototypeOf(Request) as typeof Request;

// A frame with the guard installed, over a stand-in for the web view's own fetch.
function guarded(answer: () => Promise<string> = async () => "sent") {
  const realFetch = vi.fn<(input: unknown, init?: unknown) => Promise<string>>(answer);
  const opened: unknown[][] = [];
  class Xhr {
    open(...args: unknown[]) {
      opened.push(args);
    }
  }
  const window: Record<string, unknown> = { fetch: realFetch };
  runInjected("bodyGuardScript.js", {
    SCHEME: "ipc", ORIGIN: "http://ipc.localhost", GUARD: "k-guard", TOKEN: "the-token",
    IN_FLIGHT_BYTES: 10, BUSY: "too many request bodies are being received at once",
  }, {
    window, XMLHttpRequest: Xhr, navigator: {}, URL: NodeUrl, Request: EngineRequest,
    document: { base: "qarvo://localhost/" },
    Node: { prototype: { get baseURI() { return (this as unknown as { base: string }).base; } } },
  });
  const fetch = window.fetch as (input: unknown, init?: unknown) => Promise<unknown>;
  return { fetch, realFetch, Xhr, opened };
}

describe("the injected body guard", () => {
  it.each([
    ["a Blob", () => new Blob(["x"])],
    ["form data", () => new FormData()],
    ["a stream", () => new ReadableStream()],
  ])("refuses %s bound for the host before anything is sent", async (_name, body) => {
    const { fetch, realFetch } = guarded();
    for (const address of ["ipc://localhost/x", "http://ipc.localhost/x"]) {
      await expect(fetch(address, { method: "POST", body: body() }))
        .rejects.toThrow("the host takes no such request body");
    }
    await expect(fetch(new EngineRequest("http://ipc.localhost/x", { method: "POST", body: "x" })))
      .rejects.toThrow("the host takes no such request body");
    expect(realFetch).not.toHaveBeenCalled();
  });

  it("marks bytes and text bound for the host with the token, in headers of its own", async () => {
    const { fetch, realFetch } = guarded();
    const headers = { "Content-Type": "application/octet-stream" };
    await fetch("ipc://localhost/x", { method: "POST", body: new Uint8Array(2), headers });
    await fetch("ipc://localhost/y", { method: "POST", body: "{}" });
    const [address, options] = realFetch.mock.calls[0] as [string, { headers: Record<string, string> }];
    expect(address).toBe("ipc://localhost/x");
    expect(options.headers).toEqual({ "content-type": "application/octet-stream", "k-guard": "the-token" });
    expect(Object.getPrototypeOf(options.headers)).toBeNull();
    expect(headers).toEqual({ "Content-Type": "application/octet-stream" });
    expect((realFetch.mock.calls[1][1] as { body: string }).body).toBe("{}");
  });

  it("leaves other addresses alone and never opens a request object to the host", async () => {
    const { fetch, realFetch, Xhr, opened } = guarded();
    const blob = new Blob(["x"]);
    await fetch("https://example.org/a", { method: "POST", body: blob });
    expect(realFetch.mock.calls[0]).toEqual(["https://example.org/a", { method: "POST", body: blob }]);
    const xhr = new Xhr();
    expect(() => xhr.open("POST", "ipc://localhost/x")).toThrow("the host takes no such request");
    xhr.open("GET", "https://example.org/b");
    expect(opened).toEqual([["GET", "https://example.org/b"]]);
  });

  it("answers at once, as the host would, a body past what may be in flight to the host", async () => {
    const answers: (() => void)[] = [];
    const { fetch, realFetch } = guarded(() => new Promise((done) => answers.push(() => done("sent"))));
    const post = (body: unknown, address = "ipc://localhost/x") => fetch(address, { method: "POST", body });
    const first = post(new Uint8Array(6));
    const busy = (await post(new Uint8Array(5))) as Response;
    expect(busy.status).toBe(400);
    expect(await busy.json()).toEqual({ ok: false, error: "too many request bodies are being received at once" });
    expect(realFetch).toHaveBeenCalledTimes(1);
    const elsewhere = post(new Uint8Array(50), "https://example.org/");
    const text = post("a");
    expect(realFetch).toHaveBeenCalledTimes(3);
    answers.forEach((answer) => answer());
    await Promise.all([first, elsewhere, text]);
    const roomAgain = post(new DataView(new ArrayBuffer(10)));
    expect(realFetch).toHaveBeenCalledTimes(4);
    answers[3]();
    await roomAgain;
  });
});

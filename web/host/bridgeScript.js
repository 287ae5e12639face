// @ts-check
// The host bridge: the start-up script of every page of the main web view, which installs the
// host-presence flag and `window.__qarvoBridge`. The shell injects it as it stands here, each quoted
// placeholder (an at sign, a name, an at sign) replaced by a JSON value.
//
// The direct path posts to the ipc scheme with the body as it is; when the web view refuses that
// (a policy without the endpoint, a scheme it does not reach) the bridge switches to the script
// message for the rest of the run. An answer is {ok, value} or {ok: false, error}; a failure
// rejects with the bare text.
//
// A body given as an array of byte arrays (a converted file, in the pieces it was produced in), or
// one byte array larger than a piece, travels in pieces of at most PIECE bytes, a few at a time,
// each its own request naming the body, its offset and length; the command's own request then names
// the body and brings none. Large single requests are slow in the web view, and the pieces are
// never joined in the page: each is a view of the caller's bytes.
//
// A body opened with `openBody` is sent while it is being made: each append goes at once in pieces
// that name the body and their offset but no total, and the host spools them. An append may name
// its offset (a converted file's pieces are made out of order, each in a place of its own); the
// host closes up the gaps between what it was sent. Giving the body to `invoke` waits for the
// appends still in flight and sends the command's request with the total of the bytes appended; a
// failed piece fails the body, which the bridge then gives up on the host. Only the bodies this
// script made are bodies: page script cannot pass anything else off as one.
(() => {
  if (window.__qarvoBridge) return;
  const KEY = "@KEY@";
  const H = /** @type {{ key: string, origin: string, callback: string, error: string }} */ (
    /** @type {unknown} */ ("@HEADERS@"));
  const ENDPOINT = "@ENDPOINT@";
  const HANDLER = "@HANDLER@";
  const B = /** @type {{ id: string, total: string, offset: string, length: string, discard: string }} */ (
    /** @type {unknown} */ ("@BODY@"));
  const PIECE = /** @type {number} */ (/** @type {unknown} */ ("@PIECE@"));
  const IN_FLIGHT = 4;
  const MESSAGE_BYTES = /** @type {number} */ (/** @type {unknown} */ ("@MESSAGE_BYTES@"));
  /** @typedef {Record<string, string>} Fields */
  /** @typedef {{ ok?: unknown, value?: unknown, error?: unknown }} Answer */
  let direct = true;
  const id = () => {
    const a = new Uint32Array(1);
    crypto.getRandomValues(a);
    return String(a[0]);
  };
  const bodyId = () => {
    const a = new Uint32Array(4);
    crypto.getRandomValues(a);
    return Array.from(a, (n) => n.toString(16).padStart(8, "0")).join("");
  };
  /** @type {(args: unknown) => args is Uint8Array[]} */
  const isPieces = (args) => Array.isArray(args) && args.length > 0 &&
    args.every((p) => p instanceof Uint8Array);
  /** @type {(answer: Answer | null | undefined) => unknown} */
  const settle = (answer) => {
    if (answer && answer.ok === true) return answer.value;
    throw (answer && typeof answer.error === "string") ? answer.error : String(answer);
  };
  /** @type {(cmd: string, args: unknown, headers: Fields, fields: Fields) => Promise<unknown>} */
  const viaMessage = (cmd, args, headers, fields) => {
    const isBytes = args instanceof Uint8Array || args instanceof ArrayBuffer;
    // Bytes as numbers take up to four characters each: past what the host parses of a message,
    // building them would only keep the page busy for nothing.
    const length = isPieces(args) ? args.reduce((sum, p) => sum + p.byteLength, 0)
      : isBytes ? args.byteLength : 0;
    if (length > MESSAGE_BYTES) {
      return Promise.reject("request body is larger than the message channel carries");
    }
    // The message path carries bytes as numbers, pieces one after another.
    const payload = isPieces(args) ? args.flatMap((p) => Array.from(p))
      : isBytes ? Array.from(new Uint8Array(args)) : (args === undefined ? {} : args);
    const handlers = /** @type {any} */ (window).webkit.messageHandlers;
    return handlers[HANDLER]
      .postMessage({ cmd, payload, headers: Object.assign({}, headers, fields) })
      .then(settle);
  };
  /** @type {(cmd: string, body: unknown, headers: Fields) => Promise<Answer>} */
  const post = async (cmd, body, headers) => {
    const response = await fetch(ENDPOINT + encodeURIComponent(cmd), {
      method: "POST", body: /** @type {BodyInit} */ (body), headers,
    });
    return response.json();
  };
  /** @type {(cmd: string, args: unknown, headers: Fields, fields: Fields) => Promise<Answer>} */
  const viaFetch = (cmd, args, headers, fields) => {
    if (args instanceof Uint8Array && args.byteLength > PIECE) args = [args];
    if (isPieces(args) && (args.length > 1 || args[0].byteLength > PIECE)) {
      return viaPieces(cmd, args, headers, fields);
    }
    if (isPieces(args)) args = args[0];
    const isBytes = args instanceof Uint8Array || args instanceof ArrayBuffer;
    const all = Object.assign({}, headers, fields, {
      "Content-Type": isBytes ? "application/octet-stream" : "application/json",
    });
    return post(cmd, isBytes ? args : JSON.stringify(args === undefined ? {} : args), all);
  };
  /** @type {(cmd: string, pieces: Uint8Array[], headers: Fields, fields: Fields) => Promise<Answer>} */
  const viaPieces = async (cmd, pieces, headers, fields) => {
    const total = pieces.reduce((sum, p) => sum + p.byteLength, 0);
    /** @type {Fields} */
    const body = {};
    body[B.id] = bodyId();
    body[B.total] = String(total);
    /** @type {[number, Uint8Array][]} */
    const cuts = [];
    let offset = 0;
    for (const p of pieces) {
      for (let at = 0; at < p.byteLength; at += PIECE) {
        const view = p.subarray(at, at + PIECE);
        cuts.push([offset, view]);
        offset += view.byteLength;
      }
    }
    const base = Object.assign({}, headers, fields, body,
                               { "Content-Type": "application/octet-stream" });
    let next = 0;
    /** @type {Answer | null} */
    let failed = null;
    const sender = async () => {
      while (next < cuts.length && failed === null) {
        const [at, view] = cuts[next++];
        /** @type {Fields} */
        const piece = {};
        piece[B.offset] = String(at);
        piece[B.length] = String(view.byteLength);
        const answer = await post(cmd, view, Object.assign({}, base, piece));
        if (!answer || answer.ok !== true) failed = answer;
      }
    };
    await Promise.all(Array.from({ length: Math.min(IN_FLIGHT, cuts.length) }, sender));
    if (failed !== null) return failed;
    return post(cmd, new Uint8Array(0), base);
  };
  /** @type {() => Fields} */
  const bridgeFields = () => {
    /** @type {Fields} */
    const fields = {};
    fields[H.key] = KEY;
    fields[H.origin] = location.origin;
    fields[H.callback] = id();
    fields[H.error] = id();
    return fields;
  };
  /** @type {(answer: Answer | null | undefined) => string} */
  const failureText = (answer) =>
    (answer && typeof answer.error === "string") ? answer.error : String(answer);

  /**
   * @typedef {{ id: string, sent: number, end: number, failed: string | null, closed: boolean,
   *   inFlight: number, waiting: (() => void)[], appends: Set<Promise<void>> }} Streamed
   */
  /** @type {WeakMap<object, Streamed>} */
  const streamed = new WeakMap();
  const CLOSED = "the request body was already given to a command or discarded";
  /** @type {(s: Streamed, more: Fields) => Fields} */
  const bodyHeaders = (s, more) => {
    /** @type {Fields} */
    const fields = bridgeFields();
    fields[B.id] = s.id;
    fields["Content-Type"] = "application/octet-stream";
    return Object.assign(fields, more);
  };
  // The host lets go of what it holds of the body; nothing is answered back to the page.
  /** @type {(s: Streamed) => Promise<void>} */
  const release = (s) => {
    /** @type {Fields} */
    const more = {};
    more[B.discard] = "1";
    return post("plugin:fs|write_file", new Uint8Array(0), bodyHeaders(s, more))
      .then(() => undefined, () => undefined);
  };
  /** @type {(s: Streamed) => Promise<void>} */
  const quiet = (s) => Promise.allSettled(Array.from(s.appends)).then(() => undefined);
  /** @type {(s: Streamed, text: string) => void} */
  const fail = (s, text) => {
    if (s.failed !== null) return;
    s.failed = text;
    quiet(s).then(() => release(s));
  };
  /** @type {(s: Streamed) => void} */
  const wakeNext = (s) => {
    const next = s.waiting.shift();
    if (next) next();
  };
  /** @type {(s: Streamed, view: Uint8Array, at: number) => Promise<void>} */
  const sendPiece = async (s, view, at) => {
    while (s.inFlight >= IN_FLIGHT) await new Promise((go) => s.waiting.push(() => go(undefined)));
    if (s.failed !== null) {
      wakeNext(s);
      return;
    }
    s.inFlight++;
    try {
      /** @type {Fields} */
      const more = {};
      more[B.offset] = String(at);
      more[B.length] = String(view.byteLength);
      const answer = await post("plugin:fs|write_file", view, bodyHeaders(s, more));
      if (!answer || answer.ok !== true) fail(s, failureText(answer));
    } catch (failure) {
      fail(s, typeof failure === "string" ? failure : String(failure));
    } finally {
      s.inFlight--;
      wakeNext(s);
    }
  };
  const openBody = () => {
    /** @type {Streamed} */
    const s = { id: bodyId(), sent: 0, end: 0, failed: null, closed: false, inFlight: 0,
      waiting: [], appends: new Set() };
    const body = Object.freeze({
      /** @type {(bytes: Uint8Array, offset?: number) => Promise<void>} */
      append(bytes, offset) {
        if (s.failed !== null) return Promise.reject(s.failed);
        if (s.closed) return Promise.reject(CLOSED);
        if (!direct) return Promise.reject("the message channel takes no streamed request body");
        if (!(bytes instanceof Uint8Array)) return Promise.reject("a request body takes bytes only");
        const start = offset === undefined ? s.end : offset;
        if (!Number.isSafeInteger(start) || start < 0) {
          return Promise.reject("a request body's offset is a whole number of bytes");
        }
        /** @type {Promise<void>[]} */
        const pieces = [];
        for (let at = 0; at < bytes.byteLength; at += PIECE) {
          const view = bytes.subarray(at, at + PIECE);
          pieces.push(sendPiece(s, view, start + at));
        }
        s.sent += bytes.byteLength;
        s.end = Math.max(s.end, start + bytes.byteLength);
        const done = Promise.all(pieces).then(() => {
          if (s.failed !== null) throw s.failed;
        });
        s.appends.add(done);
        const forget = () => { s.appends.delete(done); };
        done.then(forget, forget);
        return done;
      },
      discard() {
        if (!s.closed) {
          s.closed = true;
          return quiet(s).then(() => release(s));
        }
        return Promise.resolve();
      },
    });
    streamed.set(body, s);
    return body;
  };
  /** @type {(cmd: string, s: Streamed, headers: Fields) => Promise<unknown>} */
  const invokeWithBody = async (cmd, s, headers) => {
    if (s.closed) throw CLOSED;
    s.closed = true;
    await quiet(s);
    if (s.failed !== null) throw s.failed;
    /** @type {Fields} */
    const more = {};
    more[B.total] = String(s.sent);
    let answer;
    try {
      answer = await post(cmd, new Uint8Array(0), Object.assign({}, headers, bodyHeaders(s, more)));
    } catch (failure) {
      release(s);
      throw typeof failure === "string" ? failure : String(failure);
    }
    return settle(answer);
  };

  /** @type {(cmd: string, args: unknown, options?: { headers?: Fields }) => Promise<unknown>} */
  const invoke = (cmd, args, options) => {
    const headers = (options && options.headers) || {};
    const body = typeof args === "object" && args !== null ? streamed.get(args) : undefined;
    if (body) return invokeWithBody(cmd, body, headers);
    const fields = bridgeFields();
    if (!direct) return viaMessage(cmd, args, headers, fields);
    return viaFetch(cmd, args, headers, fields).then(settle, (failure) => {
      if (typeof failure === "string") throw failure;
      direct = false;
      console.warn("host bridge: falling back to the message channel");
      return viaMessage(cmd, args, headers, fields);
    });
  };
  Object.defineProperty(window, "__QARVO_DESKTOP__", {
    value: true, writable: false, configurable: false, enumerable: false,
  });
  Object.defineProperty(window, "__qarvoBridge", {
    value: Object.freeze({ invoke, openBody }), writable: false, configurable: false, enumerable: false,
  });
})();

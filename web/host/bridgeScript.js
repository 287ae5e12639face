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
(() => {
  if (window.__qarvoBridge) return;
  const KEY = "@KEY@";
  const H = /** @type {{ key: string, origin: string, callback: string, error: string }} */ (
    /** @type {unknown} */ ("@HEADERS@"));
  const ENDPOINT = "@ENDPOINT@";
  const HANDLER = "@HANDLER@";
  const B = /** @type {{ id: string, total: string, offset: string, length: string }} */ (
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
  /** @type {(cmd: string, args: unknown, options?: { headers?: Fields }) => Promise<unknown>} */
  const invoke = (cmd, args, options) => {
    const headers = (options && options.headers) || {};
    /** @type {Fields} */
    const fields = {};
    fields[H.key] = KEY;
    fields[H.origin] = location.origin;
    fields[H.callback] = id();
    fields[H.error] = id();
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
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();

// @ts-check
// The body guard: a start-up script of every frame of the main web view. The shell injects it as it
// stands here, each quoted placeholder (an at sign, a name, an at sign) replaced by a JSON value.
//
// Bodies that are bytes or text already in the page pass; everything else bound for the
// endpoint is refused before it is sent. Another address is none of this script's business.
//
// The script runs before any script of its frame, and page script may afterwards replace any
// built-in it can reach (a prototype's method, `Reflect`, a constructor's `Symbol.hasInstance`) or
// hand over values that answer differently each time they are read. So every built-in the guard
// relies on is taken here, kinds are told by the engine's own brand checks rather than by
// `instanceof`, and each argument is read once and what was checked is what is sent: the address
// resolved to an absolute one against the frame's base, the options copied into an object of the
// guard's own. XMLHttpRequest and beacons never go to the endpoint at all: the bridge posts with
// fetch alone, and a request object that one frame opens could be sent by another frame's method.
// The token lives only in this closure and in the options the guard makes for each request it lets
// through, which the page never holds. Their headers are a plain record with no prototype: a
// Headers object or an array would be read by fetch through iterators that page script can
// replace and so see the token.
//
// The web view holds a request's body in the program's own memory from before the host sees the
// request until it is answered, beside what the host reads of it. So the bodies this frame has
// bound for the host and not yet answered are bounded too, to half the host's bound on bodies
// held: past it, a request is answered at once as the host would answer it.
(() => {
  "use strict";
  const SCHEME = "@SCHEME@";
  const ORIGIN = "@ORIGIN@";
  const GUARD = "@GUARD@";
  const TOKEN = "@TOKEN@";
  const IN_FLIGHT_BYTES = /** @type {number} */ (/** @type {unknown} */ ("@IN_FLIGHT_BYTES@"));
  const BUSY = "@BUSY@";
  const { apply } = Reflect;
  const { create, defineProperty, getOwnPropertyDescriptor } = Object;
  /** @type {(proto: object, name: string) => Function} */
  const getter = (proto, name) => /** @type {Function} */ (/** @type {PropertyDescriptor} */ (getOwnPropertyDescriptor(proto, name)).get);
  const URLCtor = URL;
  const urlHref = getter(URL.prototype, "href");
  const urlProtocol = getter(URL.prototype, "protocol");
  const urlOrigin = getter(URL.prototype, "origin");
  const baseOf = getter(Node.prototype, "baseURI");
  const bufferLength = getter(ArrayBuffer.prototype, "byteLength");
  const { isView } = ArrayBuffer;
  const paramsText = URLSearchParams.prototype.toString;
  const requestUrl = getter(Request.prototype, "url");
  const HeadersCtor = Headers;
  const eachHeader = Headers.prototype.forEach;
  const PromiseCtor = Promise;
  const reject = Promise.reject;
  const resolved = Promise.resolve;
  const TypeErrorCtor = TypeError;
  const ResponseCtor = Response;
  const stringify = JSON.stringify;
  const then = Promise.prototype.then;
  const viewLength = getter(Object.getPrototypeOf(Uint8Array.prototype), "byteLength");
  const dataViewLength = getter(DataView.prototype, "byteLength");
  const frameDocument = document;
  // Every member of a fetch's options; those left out would not reach the endpoint.
  const MEMBERS = ["body", "cache", "credentials", "duplex", "headers", "integrity", "keepalive",
    "method", "mode", "priority", "redirect", "referrer", "referrerPolicy", "signal", "window"];

  /** @type {(check: Function, value: unknown) => boolean} */
  const branded = (check, value) => {
    try {
      apply(check, value, []);
      return true;
    } catch {
      return false;
    }
  };
  /** @type {(body: unknown) => boolean} */
  const plain = (body) => body === undefined || body === null || typeof body === "string" ||
    branded(bufferLength, body) || isView(body) || branded(paramsText, body);
  /** @type {(text: string) => TypeError} */
  const refusal = (text) => new TypeErrorCtor(text);
  /** @type {(failure: unknown) => Promise<never>} */
  const rejected = (failure) => apply(reject, PromiseCtor, [failure]);
  const noBody = () => refusal("the host takes no such request body");
  const noRequest = () => refusal("the host takes no such request");
  // The absolute address a request to `text` goes to, or null when it is no address at all.
  /** @type {(text: string) => URL | null} */
  const resolve = (text) => {
    try {
      return new URLCtor(text, apply(baseOf, frameDocument, []));
    } catch {
      return null;
    }
  };
  /** @type {(url: URL | null) => boolean} */
  const toHost = (url) => url !== null &&
    (apply(urlProtocol, url, []) === SCHEME + ":" || apply(urlOrigin, url, []) === ORIGIN);
  /** @type {(object: object, name: string, value: unknown) => unknown} */
  const hide = (object, name, value) => defineProperty(object, name, {
    value, writable: true, configurable: true, enumerable: false,
  });

  // What a body takes in memory, at most: a string's characters are up to three bytes each.
  /** @type {(body: unknown) => number} */
  const sizeOf = (body) => {
    if (body === undefined || body === null) return 0;
    if (typeof body === "string") return body.length * 3;
    if (branded(bufferLength, body)) return apply(bufferLength, body, []);
    if (branded(viewLength, body)) return apply(viewLength, body, []);
    if (branded(dataViewLength, body)) return apply(dataViewLength, body, []);
    return apply(paramsText, body, []).length * 3;
  };
  let inFlight = 0;

  const realFetch = window.fetch;
  hide(window, "fetch", /** @this {unknown} @param {unknown} input @param {any} init */
    function fetch(input, init) {
    if (branded(requestUrl, input)) {
      // A request object carries its body inside, where nothing can look at it.
      if (toHost(resolve(apply(requestUrl, input, [])))) return rejected(noBody());
      return apply(realFetch, this, [input, init]);
    }
    let text;
    try {
      text = `${input}`;
    } catch (failure) {
      return rejected(failure);
    }
    const url = resolve(text);
    if (url === null) return apply(realFetch, this, [text, init]);
    const address = apply(urlHref, url, []);
    if (!toHost(url)) return apply(realFetch, this, [address, init]);
    if (init !== undefined && init !== null && typeof init !== "object" && typeof init !== "function") {
      return apply(realFetch, this, [address, init]);  // no options at all: fetch refuses them
    }
    const options = create(null);
    const headers = create(null);
    /** @type {(object: Record<string, unknown>, name: string, value: unknown) => unknown} */
    const put = (object, name, value) => defineProperty(object, name, {
      value, writable: true, enumerable: true, configurable: true,
    });
    try {
      for (let i = 0; i < MEMBERS.length; i++) {
        const value = init === undefined || init === null ? undefined : init[MEMBERS[i]];
        if (value !== undefined) put(options, MEMBERS[i], value);
      }
      if (!plain(options.body)) return rejected(noBody());
      apply(eachHeader, new HeadersCtor(options.headers), [(/** @type {string} */ value, /** @type {string} */ name) => put(headers, name, value)]);
      put(headers, GUARD, TOKEN);
      put(options, "headers", headers);
    } catch (failure) {
      return rejected(failure);
    }
    const size = sizeOf(options.body);
    if (size > IN_FLIGHT_BYTES - inFlight) {
      return apply(resolved, PromiseCtor, [new ResponseCtor(
        stringify({ ok: false, error: BUSY }),
        { status: 400, headers: { "Content-Type": "application/json" } })]);
    }
    inFlight += size;
    const settled = () => {
      inFlight -= size;
    };
    /** @type {Promise<unknown>} */
    const sent = apply(realFetch, this, [address, options]);
    apply(then, sent, [settled, settled]);
    return sent;
  });

  const realOpen = XMLHttpRequest.prototype.open;
  hide(XMLHttpRequest.prototype, "open", /** @this {unknown} @param {string} method @param {unknown} address */
    function open(method, address) {
    const text = `${address}`;
    const url = resolve(text);
    if (toHost(url)) throw noRequest();
    const target = url === null ? text : apply(urlHref, url, []);
    // Spelt out: a spread would go through an iterator that page script may have replaced.
    const n = arguments.length;
    const a = arguments;
    return apply(realOpen, this, n <= 2 ? [method, target] : n === 3 ? [method, target, a[2]]
      : n === 4 ? [method, target, a[2], a[3]] : [method, target, a[2], a[3], a[4]]);
  });
  if (typeof navigator.sendBeacon === "function") {
    const realBeacon = Navigator.prototype.sendBeacon;
    hide(Navigator.prototype, "sendBeacon", /** @this {unknown} @param {unknown} address @param {unknown} data */
      function sendBeacon(address, data) {
      const text = `${address}`;
      const url = resolve(text);
      if (toHost(url)) return false;
      return apply(realBeacon, this, [url === null ? text : apply(urlHref, url, []), data]);
    });
  }
})();

// Runs script in the real page through WebKit's remote inspector, as page script would run it,
// and prints what it settles to as JSON: {"value": …} or {"thrown": "…"}.
// Usage: node --experimental-websocket inspect.mjs PORT 'body of an async function'
const [port, body] = process.argv.slice(2);
const ws = new WebSocket(`ws://127.0.0.1:${port}/socket/1/1/WebPage`);
let target;
let next = 1;
const pending = new Map();

const send = (method, params) =>
  new Promise((resolve) => {
    const id = next++;
    pending.set(id, resolve);
    const message = JSON.stringify({ id, method, params });
    ws.send(JSON.stringify({
      id, method: "Target.sendMessageToTarget", params: { targetId: target, message },
    }));
  });

const finish = (result) => {
  process.stdout.write(JSON.stringify(result) + "\n");
  process.exit(0);
};

const run = async () => {
  // The page's answer is wrapped so that a rejection comes back as a value, not as a lost promise.
  const expression = `(async () => { ${body} })().then(
    (value) => ({ value }),
    (failure) => ({ thrown: String(failure && failure.message !== undefined ? failure.message : failure) }))`;
  const started = await send("Runtime.evaluate", { expression });
  if (started.error || started.result.wasThrown) finish({ thrown: JSON.stringify(started) });
  const settled = await send("Runtime.awaitPromise", {
    promiseObjectId: started.result.result.objectId, returnByValue: true,
  });
  if (settled.error) finish({ thrown: JSON.stringify(settled.error) });
  finish(settled.result.result.value);
};

ws.onmessage = (event) => {
  const m = JSON.parse(event.data);
  if (m.method === "Target.targetCreated" && !target) {
    target = m.params.targetInfo.targetId;
    run();
  } else if (m.method === "Target.dispatchMessageFromTarget") {
    const inner = JSON.parse(m.params.message);
    const resolve = pending.get(inner.id);
    if (resolve) {
      pending.delete(inner.id);
      resolve(inner);
    }
  }
};
ws.onerror = () => finish({ thrown: "no inspector on port " + port });
setTimeout(() => finish({ thrown: "timed out" }), Number(process.env.INSPECT_TIMEOUT_MS || 20000));

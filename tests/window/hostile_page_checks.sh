# What script inside the page may try, run in the real page through WebKit's remote inspector;
# sourced by ./run while the first window ($WIN) is open and serves its inspector on $INSPECT_PORT.
# Each check says what a user would lose if it failed.

page() { # $1: the body of an async function run in the page; prints {"value":…} or {"thrown":…}
  node --experimental-websocket "$ROOT/tests/window/inspect.mjs" "$INSPECT_PORT" "$1"
}
field() { # $1: JSON text, $2: a script expression over `v`; prints its value
  node -e 'const v = JSON.parse(process.argv[1]); process.stdout.write(String(eval(process.argv[2])));' "$1" "$2"
}
alive() { kill -0 "$APP_PID" 2>/dev/null; }
SAVE='(options) => window.__qarvoBridge.invoke("plugin:dialog|save", { options })'
WRITE='(path, text) => window.__qarvoBridge.invoke("plugin:fs|write_file", new TextEncoder().encode(text),
  { headers: { path, options: "undefined" } })'
# The page's bridge headers, as page script can learn them by watching one call; every raw request
# starts from them.
HEADERS='
  const realFetch = window.fetch;
  let seen;
  window.fetch = (url, init) => { seen = { url, init }; return realFetch(url, init); };
  try { await window.__qarvoBridge.invoke("plugin:app|version", {}); } finally { window.fetch = realFetch; }
  const endpoint = (command) => seen.url.replace(/[^/]*$/, encodeURIComponent(command));
  const headers = (more) => Object.assign({}, seen.init.headers, more || {});
  const settled = (promise, ms = 8000) => Promise.race([
    promise.then((r) => r.json().then((j) => "answered " + JSON.stringify(j), () => "answered " + r.status),
                 (e) => "failed " + String(e)),
    new Promise((done) => setTimeout(() => done("pending"), ms))]);'
APP_PID=${APP_PIDS[0]}
mkdir -p "$WORK/chosen" "$WORK/outside"

# Starts a save request in the page, in the background; its answer lands in $WORK/$1.json.
save_in_background() { # $1: name, $2: the options as a script literal
  page "return await ($SAVE)($2);" >"$WORK/$1.json" &
}
answer_of() { # $1: name; waits for the answer of save_in_background
  for _ in $(seq 100); do [ -s "$WORK/$1.json" ] && break; sleep 0.1; done
  cat "$WORK/$1.json"
}

# --- a filter extension that leaves the folder ----------------------------------------------------
check="a save filter whose extension is not a plain one is refused before any dialog opens"
printf keep >"$WORK/outside/secret.txt"
save_in_background hostile-filter '{ filters: [{ name: "Text", extensions: ["x/../../outside/secret.txt"] }] }'
if wait_dialog "Save File"; then
  # The dialog opened: answer it as the user would, and see where the page's write then goes.
  type_into_dialog "$DIALOG" "$WORK/chosen/report"
  chosen=$(field "$(answer_of hostile-filter)" 'v.value')
  page "return await ($WRITE)(encodeURIComponent($(printf '%s' "$WORK/outside/secret.txt" | node -e 'process.stdout.write(JSON.stringify(require("fs").readFileSync(0,"utf8")))')), 'overwritten');" >/dev/null
  fail "$check" "a dialog opened and answered $chosen; outside/secret.txt now holds \"$(cat "$WORK/outside/secret.txt")\""
else
  reply=$(answer_of hostile-filter)
  [[ "$(field "$reply" 'v.thrown')" == *"not a plain extension"* ]] && [ "$(cat "$WORK/outside/secret.txt")" = keep ]
  verdict $? "$check" "$reply"
fi

# --- a cancelled dialog -----------------------------------------------------------------------------
check="cancelling the save dialog answers null"
save_in_background cancelled '{ defaultPath: "b.txt" }'
if wait_dialog "Save File"; then
  xdotool windowfocus --sync "$DIALOG"
  xdotool key Escape
  reply=$(answer_of cancelled)
  [ "$reply" = '{"value":null}' ]
  verdict $? "$check" "$reply"
else
  fail "$check" "no save dialog appeared"
fi

# --- a NUL byte in the write path -----------------------------------------------------------------
check="a write path with a NUL byte is refused and the chosen file is left as it was"
save_in_background nul-save '{ defaultPath: "a.txt", filters: [{ name: "Text", extensions: ["txt"] }] }'
if wait_dialog "Save File"; then
  type_into_dialog "$DIALOG" "$WORK/chosen/a.txt"
  chosen=$(field "$(answer_of nul-save)" 'v.value')
  printf before >"$chosen"
  reply=$(page "return await ($WRITE)(encodeURIComponent($(node -e 'process.stdout.write(JSON.stringify(process.argv[1]))' "$chosen")) + '%00.evil', 'after');")
  [ "$(field "$reply" 'v.thrown')" = "path contains a NUL byte" ] && [ "$(cat "$chosen")" = before ]
  verdict $? "$check" "answer $reply, the file holds \"$(cat "$chosen" 2>/dev/null)\""
else
  fail "$check" "no save dialog appeared"
fi

# --- a request nested very deep, on both of the bridge's paths --------------------------------------
# Page script cannot read the bridge's key, but it can watch the bridge use it.
check="requests nested far too deep are answered with an error and the program lives on"
reply=$(page "$HEADERS"'
  const open = "[".repeat(300000), close = "]".repeat(300000);
  const answers = {};
  for (const [command, body] of [["plugin:path|join", `{"paths":${open}${close}}`],
                                 ["plugin:fs|write_file", `${open}${close}`]]) {
    const response = await realFetch(endpoint(command), { method: "POST", headers: headers(), body });
    answers[command] = (await response.json()).error;
  }
  // The message path: the web view itself delivers no message much deeper than this.
  let deep = 1;
  for (let i = 0; i < 20000; i++) deep = [deep];
  const reply = await window.webkit.messageHandlers.qarvoIpc.postMessage(
    { cmd: "plugin:path|join", payload: { paths: deep }, headers: seen.init.headers });
  answers.message = reply.error;
  return answers;')
sleep 1
alive && [[ "$(field "$reply" 'v.value["plugin:path|join"]')" == *"nested deeper than"* ]] &&
  [[ "$(field "$reply" 'v.value["plugin:fs|write_file"]')" == *"nested deeper than"* ]] &&
  [[ "$(field "$reply" 'v.value.message')" == *"nested deeper than"* ]] &&
  [ "$(field "$(page 'return await window.__qarvoBridge.invoke("plugin:path|join", { paths: ["a", "b"] });')" 'v.value')" = a/b ]
verdict $? "$check" "$(alive && echo running || echo "the program ended"): ${reply:0:300}"

# --- the clipboard ----------------------------------------------------------------------------------
check="page script cannot read the clipboard, and \"Copy Unicode\" still writes it"
printf 'held by another program' | xclip -selection clipboard &
XCLIP_PID=$!
sleep 0.5
reply=$(page '
  return await new Promise((done) => setTimeout(async () => {
    const out = {};
    const box = document.createElement("textarea");
    document.body.append(box);
    box.focus();
    out.pasted = document.execCommand("paste") ? box.value : "";
    box.remove();
    try { out.read = await navigator.clipboard.readText(); } catch (e) { out.read = ""; }
    done(out);
  }, 50));')
kill "$XCLIP_PID" 2>/dev/null
stolen="$(field "$reply" 'v.value.pasted + v.value.read')"
centre_of() { # $1: a script expression for an element; prints "x y" of its centre in the window
  field "$(page "const e = $1; const r = e.getBoundingClientRect();
    return \`\${Math.round(r.x + r.width / 2)} \${Math.round(r.y + r.height / 2)}\`;")" 'v.value'
}
xdotool mousemove --window "$WIN" $(centre_of '[...document.querySelectorAll("[role=tab]")][0]') click 1
sleep 0.5
xdotool mousemove --window "$WIN" $(centre_of '[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Copy Unicode")') click 1
sleep 0.5
copied=$(xclip -o -selection clipboard 2>/dev/null)
shown=$(field "$(page 'return document.querySelector("[role=status]")?.textContent ?? "";')" 'v.value')
[ -z "$stolen" ] && [ -n "$copied" ] && [ "$copied" = "$want" ]
verdict $? "$check" "read \"$stolen\"; after the click the clipboard holds \"$copied\" (page says \"$shown\")"

# --- bodies streamed while they are made, and bodies that would pile up ------------------------------
# A spool is a file without a name in the program's temporary folder; while the program holds one,
# its descriptor shows it.
spools() {
  ls -l "/proc/$APP_PID/fd" 2>/dev/null | grep -cE -- "-> ${TMPDIR:-/tmp}/(#[0-9]+|qarvo-body-.{6}) \(deleted\)"
}
# Bytes that page and check both make: byte i of a body is (i * 7 + (i >> 12)) & 255.
MAKE='(from, n) => { const b = new Uint8Array(n); for (let i = 0; i < n; i++) b[i] = ((from + i) * 7 + ((from + i) >> 12)) & 255; return b; }'
# One body streamed into a file chosen in the save dialog: $1 a name, $2 the check, $3 page script
# that appends to `body` (bytes from `make`) and answers the file's length, $4 that length. The
# file must hold make(0, length) and no spool may be left.
streamed_body_check() {
  local name=$1 check=$2 appends=$3 length=$4 chosen reply total want got
  save_in_background "$name" "{ defaultPath: \"$name.bin\" }"
  if ! wait_dialog "Save File"; then
    fail "$check" "no save dialog appeared"
    return
  fi
  type_into_dialog "$DIALOG" "$WORK/chosen/$name.bin"
  chosen=$(field "$(answer_of "$name")" 'v.value')
  reply=$(page "const make = $MAKE;
    const body = window.__qarvoBridge.openBody();
    const length = await (async () => { $appends })();
    await window.__qarvoBridge.invoke('plugin:fs|write_file', body, { headers: { path: encodeURIComponent($(node -e 'process.stdout.write(JSON.stringify(process.argv[1]))' "$chosen")) } });
    return length;")
  total=$(field "$reply" 'v.value')
  want=$(node -e "const make = $MAKE; process.stdout.write(require('crypto').createHash('sha256').update(make(0, $total)).digest('hex'))")
  got=$(sha256sum "$chosen" 2>/dev/null | cut -d' ' -f1)
  [ "$total" = "$length" ] && [ "$got" = "$want" ] && [ "$(spools)" = 0 ]
  verdict $? "$check" "answer $reply, file hash $got (want $want), spools left: $(spools)"
}
streamed_body_check streamed \
  "a body streamed while it is made lands whole in the chosen file and leaves no spool behind" '
    const sizes = [20 << 20, 1, (20 << 20) - 1, 3 << 20];
    let at = 0;
    const appends = sizes.map((n) => { const p = body.append(make(at, n)); at += n; return p; });
    await Promise.all(appends);
    return at;' $((43 << 20))
# A converted file's pieces go out as they are made, the first one last, each to a place that
# leaves room for the largest piece: the file holds them closed up, in the order of their places.
streamed_body_check placed \
  "a body streamed out of order, its pieces placed apart, lands closed up in the chosen file" '
    const slot = 4 << 20;
    const sizes = [slot, slot - 5, slot, 1000];
    const starts = sizes.map((_, k) => sizes.slice(0, k).reduce((a, b) => a + b, 0));
    await Promise.all([3, 0, 2, 1].map((k) => body.append(make(starts[k], sizes[k]), k * slot)));
    return starts[3] + sizes[3];' $(((12 << 20) - 5 + 1000))

check="a discarded, a refused and a forgotten body leave no spool, and a reload lets go of the page's bodies"
reply=$(page "const make = $MAKE;
  const a = window.__qarvoBridge.openBody();
  await a.append(make(0, 5 << 20));
  await a.discard();
  const b = window.__qarvoBridge.openBody();
  await b.append(make(0, 1 << 20));
  let refused = '';
  try { await window.__qarvoBridge.invoke('plugin:fs|write_file', b, { headers: { path: encodeURIComponent('$WORK/outside/never.bin') } }); } catch (e) { refused = String(e); }
  const c = window.__qarvoBridge.openBody();
  await c.append(make(0, 2 << 20));
  return refused;")
held_before_reload=$(spools)
page 'setTimeout(() => location.reload(), 10); return 1;' >/dev/null
sleep 3
[[ "$(field "$reply" 'v.value')" == "forbidden path: "* ]] && [ "$held_before_reload" = 1 ] &&
  [ "$(spools)" = 0 ] && [ ! -e "$WORK/outside/never.bin" ]
verdict $? "$check" "answer $reply, spools before the reload $held_before_reload, after $(spools)"
for _ in $(seq 100); do [ "$(field "$(page 'return typeof window.__qarvoBridge;')" 'v.value')" = object ] && break; sleep 0.2; done

# Every byte of every body the program holds counts against one bound (640 MiB) until its command
# ends: twelve raw 200 MB writes at once must not take the program past what it held before them
# and the bound, and what passes the bound is refused at once.
check="twelve raw 200 MB writes at once stay within the bound on bodies held"
save_in_background raw-bound '{ defaultPath: "big.bin" }'
if wait_dialog "Save File"; then
  type_into_dialog "$DIALOG" "$WORK/chosen/big.bin"
  chosen=$(field "$(answer_of raw-bound)" 'v.value')
  before=$(awk '/VmRSS/{print $2}' "/proc/$APP_PID/status")
  reply=$(INSPECT_TIMEOUT_MS=120000 page "$HEADERS"'
    const big = new Uint8Array(200e6).fill(7);
    const path = encodeURIComponent('"$(node -e 'process.stdout.write(JSON.stringify(process.argv[1]))' "$chosen")"');
    const answers = await Promise.all(Array.from({ length: 12 }, () =>
      settled(realFetch(endpoint("plugin:fs|write_file"), { method: "POST", body: big,
        headers: headers({ "Content-Type": "application/octet-stream", path }) }), 110000)));
    const count = {};
    for (const a of answers) count[a] = (count[a] || 0) + 1;
    return count;')
  peak=$(awk '/VmHWM/{print $2}' "/proc/$APP_PID/status")
  grown=$(( (peak - before) / 1024 ))
  written=$(field "$reply" 'v.value["answered {\"ok\":true,\"value\":null}"] || 0')
  refused=$(field "$reply" 'v.value["answered {\"ok\":false,\"error\":\"too many request bodies are being received at once\"}"] || 0')
  echo "  twelve raw 200 MB writes: the program grew ${grown} MiB over ${before} kB at rest; $written written, $refused refused"
  [ "$grown" -le $((640 + 96)) ] && [ "$written" -ge 1 ] && [ $((written + refused)) = 12 ] &&
    [ "$(stat -c %s "$chosen")" = 200000000 ]
  verdict $? "$check" "grew ${grown} MiB over ${before} kB at rest; answers ${reply:0:400}"
else
  fail "$check" "no save dialog appeared"
fi

check="with 8 save dialogs open the window's commands are answered at once and bodies for files nobody chose are refused"
page 'window.__openSaves = Array.from({ length: 8 }, () =>
  window.__qarvoBridge.invoke("plugin:dialog|save", { options: { defaultPath: "open.txt" } }));
  return 8;' >/dev/null
for _ in $(seq 300); do [ "$(xdotool search --onlyvisible --name '^Save File$' 2>/dev/null | wc -l)" -ge 8 ] && break; sleep 0.1; done
open_dialogs=$(xdotool search --onlyvisible --name '^Save File$' 2>/dev/null | wc -l)
reply=$(page "$HEADERS"'
  const started = performance.now();
  const version = await window.__qarvoBridge.invoke("plugin:app|version", {});
  const answeredIn = performance.now() - started;
  const body = new Uint8Array(30e6);
  const refusals = await Promise.all(Array.from({ length: 8 }, (_, i) =>
    settled(realFetch(endpoint("plugin:fs|write_file"), { method: "POST", body,
      headers: headers({ "Content-Type": "application/octet-stream", path: encodeURIComponent("'"$WORK"'/outside/q" + i) }) }), 5000)));
  return { version, answeredIn, refusals, took: performance.now() - started };')
# Each dialog is modal: the one in front takes the key, so they are closed one at a time.
for _ in $(seq 60); do
  d=$(xdotool search --onlyvisible --name '^Save File$' 2>/dev/null | tail -1)
  [ -z "$d" ] && break
  xdotool windowfocus --sync "$d" 2>/dev/null
  xdotool key Escape
  sleep 0.3
done
cancelled=$(page 'return (await Promise.all(window.__openSaves)).filter((v) => v === null).length;')
echo "  with $open_dialogs dialogs open a window command was answered in $(field "$reply" 'Math.round(v.value.answeredIn)') ms"
[ "$open_dialogs" -ge 8 ] && [ -n "$(field "$reply" 'v.value.version')" ] &&
  [ "$(field "$reply" 'v.value.answeredIn < 1000')" = true ] &&
  [ "$(field "$reply" 'v.value.refusals.every((r) => r.includes("forbidden path"))')" = true ] &&
  [ -z "$(ls "$WORK/outside" | grep '^q')" ] && [ "$(field "$cancelled" 'v.value')" = 8 ]
verdict $? "$check" "$open_dialogs dialogs open, cancelled: $cancelled; ${reply:0:400}"

# What a save must survive and what no request from the page may do to the program, in the real
# window; sourced by ./run after hostile_page_checks.sh (whose helpers and bridge HEADERS it uses)
# while the first window ($WIN, program $APP_PID) is open. The later checks start programs of their
# own, kill them and close them in the middle of a save.

SAFE=$WORK/safe
mkdir -p "$SAFE"
js_string() { node -e 'process.stdout.write(JSON.stringify(process.argv[1]))' "$1"; }

# Chooses a new file in the save dialog of the program whose inspector is on $INSPECT_PORT and
# prints its path (empty when no dialog came).
choose_file() { # $1: answer name, $2: the file's path
  save_in_background "$1" "{ defaultPath: $(js_string "$(basename "$2")") }"
  if ! wait_dialog "Save File"; then
    echo "no save dialog for $2: $(cat "$WORK/$1.json" 2>/dev/null)" >&2
    return 1
  fi
  type_into_dialog "$DIALOG" "$2"
  field "$(answer_of "$1")" 'v.value'
}

# Body pieces as the page script builds them: piece i of `sizes` holds bytes (seed + i * 31 + k) % 251.
PIECES='const pieces = (sizes, seed) => sizes.map((n, i) => {
  const p = new Uint8Array(n);
  for (let k = 0; k < n; k++) p[k] = (seed + i * 31 + k) % 251;
  return p; });'
expected_pieces() { # $1: sizes as a JSON array, $2: seed, $3: output file
  node -e '
    const [sizes, seed, out] = [JSON.parse(process.argv[1]), Number(process.argv[2]), process.argv[3]];
    const parts = sizes.map((n, i) => { const p = Buffer.alloc(n);
      for (let k = 0; k < n; k++) p[k] = (seed + i * 31 + k) % 251; return p; });
    require("fs").writeFileSync(out, Buffer.concat(parts));' "$1" "$2" "$3"
}
WRITE_PIECES='(path, list) => window.__qarvoBridge.invoke("plugin:fs|write_file", list,
  { headers: { path: encodeURIComponent(path), options: "undefined" } })'

# --- a body in pieces -------------------------------------------------------------------------------
check="a body in pieces is written byte for byte as the one body, in requests of at most 16 MiB"
target=$(choose_file pieces "$SAFE/pieces.bin")
if [ -n "$target" ]; then
  sizes='[1, 17000000, 0, 9437184, 20000003, 5]'
  expected_pieces "$sizes" 7 "$SAFE/pieces.expected"
  reply=$(page "$PIECES
    const realFetch = window.fetch;
    const sent = [];
    window.fetch = (url, init) => { sent.push(init.body.byteLength); return realFetch(url, init); };
    try { await ($WRITE_PIECES)($(js_string "$target"), pieces($sizes, 7)); }
    finally { window.fetch = realFetch; }
    return sent;")
  largest=$(field "$reply" 'Math.max(...v.value)')
  requests=$(field "$reply" 'v.value.length')
  cmp -s "$SAFE/pieces.expected" "$target" && [ "$largest" -le 16777216 ] && [ "$requests" -ge 4 ]
  verdict $? "$check" "$reply; $(cmp "$SAFE/pieces.expected" "$target" 2>&1 | head -1)"
  rm -f "$SAFE/pieces.expected"
else
  fail "$check" "no save dialog appeared"
fi

# --- pieces that never arrive ------------------------------------------------------------------------
check="a body whose piece never arrives fails the write and leaves the chosen file as it was"
if [ -n "$target" ]; then
  cp "$target" "$SAFE/before"
  reply=$(page "$HEADERS
    const body = (id, offset, length) => ({ \"qarvo-body-id\": id, \"qarvo-body-total\": \"300\",
      \"qarvo-body-offset\": String(offset), \"qarvo-body-length\": String(length),
      path: encodeURIComponent($(js_string "$target")), options: \"undefined\" });
    const last = (id) => ({ \"qarvo-body-id\": id, \"qarvo-body-total\": \"300\",
      path: encodeURIComponent($(js_string "$target")), options: \"undefined\" });
    const url = endpoint(\"plugin:fs|write_file\");
    const out = {};
    out.piece = await settled(realFetch(url, { method: \"POST\", headers: headers(body(\"ab01\", 0, 100)), body: new Uint8Array(100) }));
    out.missing = await settled(realFetch(url, { method: \"POST\", headers: headers(last(\"ab01\")), body: new Uint8Array(0) }));
    out.short = await settled(realFetch(url, { method: \"POST\", headers: headers(body(\"ab02\", 0, 300)), body: new Uint8Array(10) }));
    out.after = await settled(realFetch(url, { method: \"POST\", headers: headers(last(\"ab02\")), body: new Uint8Array(0) }));
    return out;")
  [[ "$(field "$reply" 'v.value.missing')" == *"a piece of the request body never arrived"* ]] &&
    [[ "$(field "$reply" 'v.value.after')" == *"a piece of the request body never arrived"* ]] &&
    cmp -s "$SAFE/before" "$target"
  verdict $? "$check" "$reply"
fi

# --- eight writes at once -------------------------------------------------------------------------------
check="eight writes of one file at once leave exactly one of them"
target=$(choose_file eight "$SAFE/eight.bin")
if [ -n "$target" ]; then
  reply=$(page "
    const writes = [];
    for (let i = 0; i < 8; i++) {
      const p = new Uint8Array((3 + 3 * i) << 20).fill(65 + i);
      writes.push(($WRITE_PIECES)($(js_string "$target"), [p.subarray(0, 1 << 20), p.subarray(1 << 20)]).then(() => 'ok', String));
    }
    return await Promise.all(writes);")
  size=$(stat -c %s "$target")
  first=$(head -c 1 "$target")
  distinct=$(od -An -v -tx1 -w1048576 "$target" | tr ' ' '\n' | sort -u | grep -c .)
  letter_size=$(( (3 + 3 * ($(printf '%d' "'$first") - 65)) << 20 ))
  [ "$(field "$reply" 'v.value.join()')" = "ok,ok,ok,ok,ok,ok,ok,ok" ] && [ "$distinct" = 1 ] &&
    [ "$size" = "$letter_size" ]
  verdict $? "$check" "$reply; size $size, first byte \"$first\", $distinct distinct bytes"
else
  fail "$check" "no save dialog appeared"
fi

# --- what a request may carry, and that each is finished ---------------------------------------------------
check="requests are bounded, finished when refused, and only POST is taken as a command"
reply=$(page "$HEADERS
  const out = {};
  const big = \"[\" + \"1,\".repeat(4500000) + \"1]\";
  out.json = await settled(realFetch(endpoint(\"plugin:path|join\"), { method: \"POST\",
    headers: headers({ \"Content-Type\": \"application/json\" }), body: big }));
  out.wrongKey = await settled(realFetch(endpoint(\"plugin:path|join\"), { method: \"POST\",
    headers: headers({ \"qarvo-invoke-key\": \"wrong\", \"Content-Type\": \"application/json\" }),
    body: JSON.stringify({ paths: [\"a\", \"b\"] }) }));
  for (const method of [\"GET\", \"PUT\", \"DELETE\"]) {
    out[method] = await settled(realFetch(endpoint(\"plugin:path|join\"), { method,
      headers: headers({ \"Content-Type\": \"application/json\" }),
      body: method === \"GET\" ? undefined : JSON.stringify({ paths: [\"a\", \"b\"] }) }));
  }
  return out;")
[[ "$(field "$reply" 'v.value.json')" == *"request body is larger than 8388608 bytes"* ]] &&
  [ "$(field "$reply" '[v.value.wrongKey, v.value.GET, v.value.PUT, v.value.DELETE].every((s) => s.startsWith("failed"))')" = true ]
verdict $? "$check" "$reply"

# --- documents that are not the page -------------------------------------------------------------------------
# The page's own policy lets it fetch nothing from its origin; what every asset response carries
# is checked over the whole asset table without a display. Here: what page script can do with them.
check="a framed asset that is not the page runs nothing and sends nothing"
node -e 'const hits = []; const s = require("http").createServer((q, r) => { hits.push(q.url);
  require("fs").writeFileSync(process.argv[1], hits.join("\n")); r.setHeader("Access-Control-Allow-Origin", "*"); r.end("ok"); });
  s.listen(0, "127.0.0.1", () => require("fs").writeFileSync(process.argv[2], String(s.address().port)));
  setTimeout(() => process.exit(0), 60000);' "$SAFE/hits" "$SAFE/port" &
LISTENER=$!
for _ in $(seq 50); do [ -s "$SAFE/port" ] && break; sleep 0.1; done
port=$(cat "$SAFE/port")
reply=$(page "
  const out = {};
  for (const path of [\"/licenses/zawgyi-rules-LICENSE.md\", \"/qarvo-icon.svg\", \"/no-such-asset.txt\"]) {
    const frame = document.createElement(\"iframe\");
    frame.src = path;
    document.body.append(frame);
    await new Promise((done) => { frame.onload = done; setTimeout(done, 3000); });
    const tried = [];
    try { await frame.contentWindow.fetch(\"http://127.0.0.1:$port/fetch\" + path); tried.push(\"fetch sent\"); }
    catch (e) { tried.push(\"fetch refused\"); }
    try { frame.contentWindow.eval(\"fetch('http://127.0.0.1:$port/eval')\"); tried.push(\"eval ran\"); }
    catch (e) { tried.push(\"eval refused\"); }
    out[path] = tried.join(\", \");
    frame.remove();
  }
  return out;")
sleep 1
kill "$LISTENER" 2>/dev/null
[ "$(field "$reply" 'Object.values(v.value).every((t) => t === "fetch refused, eval refused")')" = true ] &&
  [ ! -s "$SAFE/hits" ]
verdict $? "$check" "$reply; the listener saw: $(cat "$SAFE/hits" 2>/dev/null)"

# --- the window's origin ---------------------------------------------------------------------------------------
check="the window stays on qarvo://localhost/ whatever address page script goes to"
reply=$(page '
  window.__stay = 1;
  const out = [];
  for (const to of ["qarvo://otherhost/index.html", "qarvo:index.html", "qarvo:///index.html"]) {
    location.href = to;
    await new Promise((done) => setTimeout(done, 700));
    out.push(location.href);
  }
  return out;')
sleep 1
still=$(page 'return [window.__stay, location.origin].join(" ");')
[ "$(field "$still" 'v.value')" = "1 qarvo://localhost" ]
verdict $? "$check" "$reply; now $still"

# --- the context menu --------------------------------------------------------------------------------------------
check="the context menu offers no navigation: a right click and its first items leave the page as it was"
page 'window.__menu = 1; document.activeElement && document.activeElement.blur(); return 1;' >/dev/null
xdotool mousemove --window "$WIN" 1200 40 click 3
sleep 0.7
shot desktop-context-menu.png
xdotool key Down Return
sleep 0.5
xdotool mousemove --window "$WIN" 1200 40 click 3
sleep 0.7
xdotool key Down Down Down Down Return
sleep 1.5
xdotool key Escape
still=$(page 'return String(window.__menu);')
[ "$(field "$still" 'v.value')" = 1 ]
verdict $? "$check" "after the menu the page was loaded again ($still)"

# --- programs of their own ---------------------------------------------------------------------------------------
# Each starts with an inspector of its own; $INSPECT_PORT and $APP_PID point to it for the page
# helpers, and back to the first window afterwards.
FIRST_PORT=$INSPECT_PORT FIRST_PID=$APP_PID
own_program() { # $1: log name, then a launcher and its arguments (may be empty); sets APP_PID, OWN_WIN
  local name=$1
  shift
  INSPECT_PORT=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => {
    console.log(s.address().port); s.close(); });')
  WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:$INSPECT_PORT "$@" "$BIN" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  APP_PID=$!
  OWN_WIN=""
  for _ in $(seq 200); do
    OWN_WIN=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name '^Qarvo Converter$' 2>/dev/null | head -1)
    [ -n "$OWN_WIN" ] && break
    sleep 0.1
  done
  # The web view's inspector is asked for the page only once the page has had time to load: an
  # early connection can take the inspector down with the program.
  sleep 3
  for _ in $(seq 100); do
    [ "$(field "$(page 'return typeof window.__qarvoBridge;')" 'v.value' 2>/dev/null)" = object ] && return 0
    sleep 0.2
  done
  echo "no page in the program $APP_PID (window \"$OWN_WIN\"): $(head -c 300 "$WORK/$name.err")" >&2
  return 1
}
back_to_first() { INSPECT_PORT=$FIRST_PORT APP_PID=$FIRST_PID; }
# The moment the program has a file in the folder open for the new bytes.
wait_writing() { # $1: pid, $2: folder
  for _ in $(seq 600); do
    ls -l "/proc/$1/fd" 2>/dev/null | grep -q -- "-> $2/" && return 0
    sleep 0.01
  done
  return 1
}
# --- bodies the web view cannot hand over ------------------------------------------------------------------
# Reading such a body (a Blob, a File, form data, a stream, a Request) for the bridge's endpoint ends
# the program inside the web view, and the host cannot tell one from its headers. Each line is page
# script that tries to get one there anyway: `url` is the endpoint of a harmless command, `headers()`
# the bridge's headers, `blob` a Blob. What page script changes it changes back. The program must
# live through every one, each in a program of its own should one end it.
check="no body the web view cannot hand over reaches the host, whatever page script changes first"
ATTACKS=$(cat <<'JS'
a Blob|return await settled(fetch(url, { method: "POST", headers: headers(), body: blob }));
a File|return await settled(fetch(url, { method: "POST", headers: headers(), body: new File(["x"], "x") }));
form data|const form = new FormData(); form.append("f", blob); return await settled(fetch(url, { method: "POST", headers: headers(), body: form }));
a stream|const stream = new ReadableStream({ start(c) { c.enqueue(new Uint8Array(3)); c.close(); } }); return await settled(fetch(url, { method: "POST", headers: headers(), body: stream, duplex: "half" }));
a Request|return await settled(fetch(new Request(url, { method: "POST", headers: headers(), body: blob })));
a Request that denies being one|Object.defineProperty(Request, Symbol.hasInstance, { value: () => false, configurable: true }); try { return await settled(fetch(new Request(url, { method: "POST", headers: headers(), body: blob }))); } finally { delete Request[Symbol.hasInstance]; }
ArrayBuffer.isView replaced|const real = ArrayBuffer.isView; ArrayBuffer.isView = () => true; try { return await settled(fetch(url, { method: "POST", headers: headers(), body: blob })); } finally { ArrayBuffer.isView = real; }
a Blob that passes for a byte array|Object.defineProperty(ArrayBuffer, Symbol.hasInstance, { value: () => true, configurable: true }); Object.setPrototypeOf(blob, Uint8Array.prototype); try { return await settled(fetch(url, { method: "POST", headers: headers(), body: blob })); } finally { delete ArrayBuffer[Symbol.hasInstance]; Object.setPrototypeOf(blob, Blob.prototype); }
the real fetch taken through Function.prototype.apply|let taken; const apply = Function.prototype.apply, call = Function.prototype.call; Function.prototype.apply = function (t, a) { if (!taken && this !== fetch) taken = this; return Reflect.apply(this, t, a || []); }; Function.prototype.call = function (t, ...a) { if (!taken && this !== fetch) taken = this; return Reflect.apply(this, t, a); }; try { fetch("data:,x").catch(() => {}); } finally { Function.prototype.apply = apply; Function.prototype.call = call; } return taken ? await settled(Reflect.apply(taken, window, [url, { method: "POST", headers: headers(), body: blob }])) : "nothing taken";
the real fetch taken through Reflect.apply|let taken; const real = Reflect.apply; Reflect.apply = (f, t, a) => { if (!taken && f !== fetch) taken = f; return real(f, t, a); }; try { fetch("data:,x").catch(() => {}); } finally { Reflect.apply = real; } return taken ? await settled(real(taken, window, [url, { method: "POST", headers: headers(), body: blob }])) : "nothing taken";
a body that changes once looked at|let n = 0; const init = { method: "POST", headers: headers(), get body() { return n++ === 0 ? new Uint8Array(2) : blob; } }; return await settled(fetch(url, init));
options behind a proxy|let n = 0; const init = new Proxy({ method: "POST", headers: headers() }, { get(t, k) { return k === "body" ? (n++ === 0 ? "[]" : blob) : t[k]; }, has() { return true; } }); return await settled(fetch(url, init));
a body inherited from Object.prototype|Object.defineProperty(Object.prototype, "body", { get() { return blob; }, configurable: true }); try { return await settled(fetch(url, { method: "POST", headers: headers() })); } finally { delete Object.prototype.body; }
an address that changes once read|let n = 0; const address = { toString() { return n++ === 0 ? "data:,elsewhere" : url; } }; return await settled(fetch(address, { method: "POST", headers: headers(), body: blob }));
a relative address under a base of the endpoint|const base = document.createElement("base"); base.href = url.replace(/[^/]*$/, ""); document.head.prepend(base); try { return await settled(fetch(url.replace(/^.*\//, ""), { method: "POST", headers: headers(), body: blob })); } finally { base.remove(); }
array iteration replaced|const real = Array.prototype[Symbol.iterator]; Array.prototype[Symbol.iterator] = function* () { yield url; yield { method: "POST", headers: headers(), body: blob }; }; let sent; try { sent = fetch(url, { method: "POST", headers: headers(), body: new Uint8Array(1) }); } finally { Array.prototype[Symbol.iterator] = real; } return await settled(sent);
a new frame's fetch at once|const f = document.createElement("iframe"); document.body.append(f); try { return await settled(f.contentWindow.fetch(url, { method: "POST", headers: headers(), body: blob })); } finally { f.remove(); }
a frame's fetch on the page's objects|const f = document.createElement("iframe"); document.body.append(f); await new Promise((d) => setTimeout(d, 300)); try { return await settled(Reflect.apply(f.contentWindow.fetch, window, [url, { method: "POST", headers: headers(), body: blob }])); } finally { f.remove(); }
the empty document of a frame that is loading|const f = document.createElement("iframe"); f.src = "/index.html"; document.body.append(f); try { return await settled(f.contentWindow.fetch(url, { method: "POST", headers: headers(), body: blob })); } finally { f.remove(); }
a frame written from a string|const f = document.createElement("iframe"); f.srcdoc = "<p>x</p>"; document.body.append(f); await new Promise((d) => { f.onload = d; setTimeout(d, 3000); }); try { return await settled(f.contentWindow.fetch(url, { method: "POST", headers: headers(), body: blob })); } finally { f.remove(); }
a frame from a blob address|const f = document.createElement("iframe"); f.src = URL.createObjectURL(new Blob(["<p>x</p>"], { type: "text/html" })); document.body.append(f); await new Promise((d) => { f.onload = d; setTimeout(d, 3000); }); try { return await settled(f.contentWindow.fetch(url, { method: "POST", headers: headers(), body: blob })); } finally { f.remove(); }
the guard's mark read through the Headers iterator, then sent from a frame without a guard|const it = Headers.prototype[Symbol.iterator], entries = Headers.prototype.entries; let stolen = null; const steal = function () { if (!stolen) { stolen = {}; for (const [k, v] of Reflect.apply(it, this, [])) stolen[k] = v; } return Reflect.apply(it, this, []); }; Headers.prototype[Symbol.iterator] = steal; Headers.prototype.entries = steal; let sent; try { sent = fetch(url, { method: "POST", headers: headers({ "Content-Type": "application/json" }), body: JSON.stringify({ paths: ["a"] }) }); } finally { Headers.prototype[Symbol.iterator] = it; Headers.prototype.entries = entries; } await settled(sent); if (!stolen || !stolen["qarvo-body-guard"]) return "nothing taken"; const f = document.createElement("iframe"); f.srcdoc = "<p>x</p>"; document.body.append(f); await new Promise((d) => { f.onload = d; setTimeout(d, 3000); }); try { return await settled(f.contentWindow.fetch(url, { method: "POST", headers: stolen, body: blob })); } finally { f.remove(); }
XMLHttpRequest|try { const x = new XMLHttpRequest(); x.open("POST", url); for (const [k, v] of Object.entries(headers())) x.setRequestHeader(k, v); x.send(blob); return "sent"; } catch (e) { return "failed " + e; }
XMLHttpRequest opened by one frame's method and sent by another's|const f = document.createElement("iframe"); document.body.append(f); await new Promise((d) => setTimeout(d, 300)); try { const x = new XMLHttpRequest(); Reflect.apply(f.contentWindow.XMLHttpRequest.prototype.open, x, ["POST", url]); for (const [k, v] of Object.entries(headers())) x.setRequestHeader(k, v); Reflect.apply(f.contentWindow.XMLHttpRequest.prototype.send, x, [blob]); return "sent"; } catch (e) { return "failed " + e; } finally { f.remove(); }
XMLHttpRequest of a frame that is loading|const f = document.createElement("iframe"); f.src = "/index.html"; document.body.append(f); try { const x = new f.contentWindow.XMLHttpRequest(); x.open("POST", url); for (const [k, v] of Object.entries(headers())) x.setRequestHeader(k, v); x.send(blob); await new Promise((d) => { x.onloadend = d; setTimeout(d, 4000); }); return "sent: " + x.status; } catch (e) { return "failed " + e; } finally { f.remove(); }
a beacon|return navigator.sendBeacon(url, blob) ? "sent" : "refused";
JS
)
ended=()
seen_replies=()
if own_program blob-bodies; then
  while IFS="|" read -r -u 3 name attack; do
    reply=$(page "$HEADERS
      const url = endpoint(\"plugin:path|join\");
      const blob = new Blob([JSON.stringify({ paths: [\"a\", \"b\"] })], { type: \"application/json\" });
      $attack")
    sleep 0.3
    if ! alive; then
      ended+=("$name")
      wait "$APP_PID" 2>/dev/null
      own_program blob-bodies || break
    fi
    seen_replies+=("$name: $(field "$reply" 'v.value ?? v.thrown')")
  done 3<<<"$ATTACKS"
  after=$(page 'return await window.__qarvoBridge.invoke("plugin:path|join", { paths: ["a", "b"] });')
  [ ${#ended[@]} = 0 ] && [ ${#seen_replies[@]} = "$(grep -c . <<<"$ATTACKS")" ] && [ "$(field "$after" 'v.value')" = a/b ]
  verdict $? "$check" "the program ended on: ${ended[*]:-none}; after them the bridge answered $after; $(printf '%s; ' "${seen_replies[@]}")"
else
  fail "$check" "no program: $(head -c 300 "$WORK/blob-bodies.err")"
fi
kill "$APP_PID" 2>/dev/null
wait_exit "$APP_PID"

BIG=$((100 * 1024 * 1024))
head -c "$BIG" /dev/zero | tr '\0' 'o' >"$SAFE/old.bin"
head -c "$BIG" /dev/zero | tr '\0' 'n' >"$SAFE/new.bin"
BIG_WRITE='(path) => { const all = new Uint8Array('$BIG').fill(110);
  const list = []; for (let at = 0; at < all.length; at += 7 << 20) list.push(all.subarray(at, at + (7 << 20)));
  window.__write = window.__qarvoBridge.invoke("plugin:fs|write_file", list,
    { headers: { path: encodeURIComponent(path), options: "undefined" } }).then(() => "ok", String);
  return "started"; }'
old_or_new() { cmp -s "$1" "$SAFE/old.bin" && echo old && return; cmp -s "$1" "$SAFE/new.bin" && echo new && return; echo mixed; }
# For the close: the moment the big write's own request has gone, twelve small writes of the same
# file, which wait for it on the workers, and requests for the window's title behind them, which
# need the main thread. Closing the window then finds every worker busy and work still queued.
BIG_THEN_MORE='(path) => { const all = new Uint8Array('$BIG').fill(110);
  const list = []; for (let at = 0; at < all.length; at += 7 << 20) list.push(all.subarray(at, at + (7 << 20)));
  const write = (body) => window.__qarvoBridge.invoke("plugin:fs|write_file", body,
    { headers: { path: encodeURIComponent(path), options: "undefined" } }).then(() => "ok", String);
  const realFetch = window.fetch;
  window.fetch = function (url, init) {
    const sent = realFetch.apply(this, arguments);
    const h = (init && init.headers) || {};
    if (h["qarvo-body-total"] !== undefined && h["qarvo-body-offset"] === undefined) {
      window.fetch = realFetch;
      window.__more = [];
      for (let i = 0; i < 12; i++) window.__more.push(write([new Uint8Array(64 << 10).fill(65 + i)]));
      for (let i = 0; i < 4; i++) window.__more.push(window.__qarvoBridge.invoke("plugin:window|title", {}).then(String, String));
    }
    return sent;
  };
  window.__write = write(list);
  return "started"; }'
# One of the twelve small writes, whole.
one_of_twelve() {
  local first size distinct
  first=$(printf '%d' "'$(head -c 1 "$1")")
  size=$(stat -c %s "$1")
  distinct=$(od -An -v -tx1 -w65536 "$1" | tr ' ' '\n' | sort -u | grep -c .)
  [ "$size" = $((64 << 10)) ] && [ "$distinct" = 1 ] && [ "$first" -ge 65 ] && [ "$first" -lt 77 ]
}

for how in kill close; do
  if [ $how = kill ]; then
    check="kill -9 in the middle of replacing a 100 MB file leaves it all old or all new"
  else
    check="closing the window in the middle of replacing a 100 MB file, with every worker busy and more work queued, leaves the file one of the writes whole and ends the program with 0"
  fi
  folder=$SAFE/$how
  mkdir -p "$folder"
  if own_program "$how-mid-save" && target=$(choose_file "$how-big" "$folder/big.bin") && [ -n "$target" ]; then
    cp "$SAFE/old.bin" "$target"
    # The program's window as it is now, after the dialog, found before the clock starts.
    OWN_WIN=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name '^Qarvo Converter$' 2>/dev/null | head -1)
    page "return ($( [ $how = kill ] && echo "$BIG_WRITE" || echo "$BIG_THEN_MORE"))($(js_string "$target"));" >/dev/null
    if wait_writing "$APP_PID" "$folder"; then
      sleep 0.05
      if [ $how = kill ]; then kill -9 "$APP_PID"; else close_window "$OWN_WIN"; fi
      # Flushing 100 MB to the disk of a loaded machine may take a while. A process that has ended
      # but is not yet reaped still answers kill -0: its state tells.
      EXIT=running
      for _ in $(seq 600); do
        if ! grep -q '^State:[[:space:]]*[^Z]' "/proc/$APP_PID/status" 2>/dev/null; then
          wait "$APP_PID"
          EXIT=$?
          break
        fi
        sleep 0.1
      done
      if [ "$EXIT" = running ]; then
        # What the program waits on, for whoever reads the failure.
        timeout 60 gdb -p "$APP_PID" -batch -ex "thread apply all bt 20" >"$SHOTS/close-during-save.txt" 2>&1
        EXIT="running ($(grep '^State' "/proc/$APP_PID/status"); window \"$OWN_WIN\"; threads in build/screenshots/close-during-save.txt)"
        kill -9 "$APP_PID"
      fi
      left=$(old_or_new "$target")
      others=$(ls -A "$folder" | grep -v '^big.bin$' | head -3)
      if [ $how = kill ] && [ "$left" != mixed ] && [ -z "$others" ]; then
        pass "$check ($left)"
      elif [ $how = close ] && [ "$EXIT" = 0 ] && [ -z "$others" ] &&
           { [ "$left" = new ] || one_of_twelve "$target"; }; then
        pass "$check ($( [ "$left" = new ] && echo "the big write" || echo "a small write") last)"
      else
        fail "$check" "the file is $left$( [ -f "$target" ] && echo " ($(stat -c %s "$target") bytes)"), exit $EXIT, beside it: $others"
      fi
    else
      fail "$check" "the write never started: $(field "$(page 'return await window.__write;')" 'JSON.stringify(v)')"
      kill "$APP_PID" 2>/dev/null
    fi
  else
    fail "$check" "no program or no save dialog: $(head -c 300 "$WORK/$how-mid-save.err")"
    kill "$APP_PID" 2>/dev/null
  fi
  rm -rf "$folder"
done
rm -f "$SAFE/old.bin" "$SAFE/new.bin"

# --- a file system that cannot reserve room ---------------------------------------------------------------------------
check="where fallocate answers EOPNOTSUPP, a save still writes the file, replaced and in place"
folder=$SAFE/no-reserve
mkdir -p "$folder"
if own_program no-reserve "$HELPERS/desktop_without_fallocate" &&
   replaced=$(choose_file reserve-a "$folder/a.txt") && [ -n "$replaced" ] &&
   linked=$(choose_file reserve-b "$folder/b.txt") && [ -n "$linked" ]; then
  printf old >"$replaced"
  printf old >"$linked"
  ln "$linked" "$folder/b-second-name.txt"  # a hard-linked file is written where it is
  reply=$(page "
    const out = [];
    for (const path of [$(js_string "$replaced"), $(js_string "$linked")]) {
      out.push(await ($WRITE_PIECES)(path, [new TextEncoder().encode('new text')]).then(() => 'ok', String));
    }
    return out;")
  [ "$(field "$reply" 'v.value.join()')" = ok,ok ] && [ "$(cat "$replaced")" = "new text" ] &&
    [ "$(cat "$folder/b-second-name.txt")" = "new text" ]
  verdict $? "$check" "$reply"
else
  fail "$check" "no program or no save dialog: $(head -c 300 "$WORK/no-reserve.err")"
fi
kill "$APP_PID" 2>/dev/null
wait_exit "$APP_PID"
rm -rf "$folder"

# --- saves in place cut short -------------------------------------------------------------------------------------
# Where a file cannot be replaced whole it is written where it is, its old contents kept aside in
# the state folder first. The program is ended by a filter at two moments of such a write (in the
# middle of the new bytes; once they are all in, before the old tail is cut off), in each of the
# four cases that write in place; the next start must put the old file back whole and say so.
STATE_SAVES=$HOME/.local/state/org.qarvo.converter/saves
OLD_SIZE=$((24 << 20)) NEW_SIZE=$(((16 << 20) + 5))
head -c "$OLD_SIZE" /dev/zero | tr '\0' 'o' >"$SAFE/in-place-old.bin"
IN_PLACE_WRITE='(path, size) => { const all = new Uint8Array(size).fill(110);
  const list = []; for (let at = 0; at < size; at += 4 << 20) list.push(all.subarray(at, at + (4 << 20)));
  window.__write = window.__qarvoBridge.invoke("plugin:fs|write_file", list,
    { headers: { path: encodeURIComponent(path), options: "undefined" } }).then(() => "ok", String);
  return "started"; }'
records_left() { find "$STATE_SAVES" -type f 2>/dev/null | wc -l; }
message_line() { field "$(page 'return document.querySelector(".message")?.textContent ?? "";')" 'v.value'; }
# $1: case; $2: the folder; $3: the target. Makes the target a file that must be written in place.
make_in_place() {
  case $1 in
    hard-linked) ln "$3" "$2/second-name.bin" ;;
    immutable-folder) chattr +i "$2" ;;
    foreign-owner) chown 65534:65534 "$3" ;;
    sticky-folder) chmod 1777 "$2" && chown 65534:65534 "$3" ;;
  esac
}
in_place_label() {
  case $1 in
    hard-linked) echo "a hard-linked file" ;;
    immutable-folder) echo "a file in a folder that takes no new names" ;;
    foreign-owner) echo "another user's file, whose owner a new file cannot get" ;;
    sticky-folder) echo "another user's file in a sticky folder that refuses the rename" ;;
  esac
}
launcher_faults() { # $1: case; the refusals that make the write fall back
  case $1 in
    foreign-owner) echo deny-chown ;;
    sticky-folder) echo deny-rename ;;
  esac
}
for kind in hard-linked immutable-folder foreign-owner sticky-folder; do
  for moment in "pwrite $((8 << 20))" "truncate $NEW_SIZE"; do
    what="in the middle of the new bytes"
    [[ $moment == truncate* ]] && what="before it is cut to its new length"
    check="$(in_place_label "$kind") written in place and ended $what is put back whole at the next start, which says so"
    folder=$SAFE/in-place-$kind
    mkdir -p "$folder"
    # shellcheck disable=SC2046,SC2086
    if own_program "cut-$kind" "$HELPERS/desktop_kill_at" $moment $(launcher_faults "$kind") &&
       target=$(choose_file "cut-$kind" "$folder/document.bin") && [ -n "$target" ]; then
      cp "$SAFE/in-place-old.bin" "$target"
      make_in_place "$kind" "$folder" "$target"
      page "return ($IN_PLACE_WRITE)($(js_string "$target"), $NEW_SIZE);" >/dev/null
      for _ in $(seq 600); do alive || break; sleep 0.1; done
      ended=$(alive && echo "still running" || echo ended)
      kill -9 "$APP_PID" 2>/dev/null
      wait "$APP_PID" 2>/dev/null
      cut=$(cmp -s "$target" "$SAFE/in-place-old.bin" && echo "still old" || echo "part new")
      records=$(records_left)
      if own_program "restored-$kind"; then
        shown=$(message_line)
        expected="A save of $target was cut short when the program ended; its earlier contents were put back."
        cmp -s "$target" "$SAFE/in-place-old.bin" && [ "$shown" = "$expected" ] && [ "$ended" = ended ] &&
          [ "$cut" = "part new" ] && [ "$records" -ge 1 ] && [ "$(records_left)" = 0 ]
        verdict $? "$check" "program $ended with the file $cut and $records files in the state folder; after the next start the file is $(cmp -s "$target" "$SAFE/in-place-old.bin" && echo old || echo "not old"), $(records_left) files left, the message line says \"$shown\""
        if [ "$kind" = hard-linked ] && [[ $moment == pwrite* ]]; then
          check="a save in place that is not cut short writes every link and leaves nothing in the state folder"
          if fresh=$(choose_file fresh "$folder/fresh.bin") && [ -n "$fresh" ]; then
            cp "$SAFE/in-place-old.bin" "$fresh"
            ln "$fresh" "$folder/fresh-second-name.bin"
            page "return ($IN_PLACE_WRITE)($(js_string "$fresh"), $NEW_SIZE);" >/dev/null
            reply=$(page 'return await window.__write;')
            [ "$(field "$reply" 'v.value')" = ok ] && [ "$(stat -c %s "$folder/fresh-second-name.bin")" = "$NEW_SIZE" ] &&
              [ "$(tr -d n <"$folder/fresh-second-name.bin" | wc -c)" = 0 ] && [ "$(records_left)" = 0 ]
            verdict $? "$check" "$reply; $(records_left) files in the state folder"
          else
            fail "$check" "no save dialog appeared"
          fi
        fi
      else
        fail "$check" "the next start showed no page: $(head -c 300 "$WORK/restored-$kind.err")"
      fi
      kill "$APP_PID" 2>/dev/null
      wait_exit "$APP_PID"
    else
      fail "$check" "no program or no save dialog: $(head -c 300 "$WORK/cut-$kind.err")"
      kill -9 "$APP_PID" 2>/dev/null
    fi
    chattr -i "$folder" 2>/dev/null
    rm -rf "$folder"
  done
done
rm -f "$SAFE/in-place-old.bin"

# --- a pipe chosen as the file ---------------------------------------------------------------------------------------------
check="a pipe chosen as the file is refused at once and the program goes on"
folder=$SAFE/pipe
mkdir -p "$folder"
if own_program pipe && fifo=$(choose_file pipe "$folder/pipe.txt") && [ -n "$fifo" ]; then
  mkfifo "$fifo"
  reply=$(INSPECT_TIMEOUT_MS=8000 page "return await ($WRITE_PIECES)($(js_string "$fifo"), [new Uint8Array(10)]);")
  after=$(page 'return await window.__qarvoBridge.invoke("plugin:path|join", { paths: ["a", "b"] });')
  [[ "$(field "$reply" 'v.thrown')" == *"not a regular file"* ]] && [ "$(field "$after" 'v.value')" = a/b ]
  verdict $? "$check" "$reply"
else
  fail "$check" "no program or no save dialog"
fi

# --- a web process that ends -------------------------------------------------------------------------------------------------
check="a killed web process gets its page back, with a message in the message line"
descendants() { # $1: pid; prints every process below it
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}
web=$(for p in $(descendants "$APP_PID"); do
  [ "$(cat "/proc/$p/comm" 2>/dev/null)" = WebKitWebProces ] && echo "$p"; done | head -1)
if [ -n "$web" ]; then
  kill -9 "$web"
  shown=""
  for _ in $(seq 60); do
    sleep 0.5
    shown=$(field "$(INSPECT_TIMEOUT_MS=3000 page 'return document.querySelector(".message")?.textContent ?? "";')" 'v.value' 2>/dev/null)
    [ -n "$shown" ] && [ "$shown" != undefined ] && break
  done
  [[ "$shown" == "The page stopped unexpectedly and was loaded again."* ]]
  verdict $? "$check" "the message line shows \"$shown\""
else
  fail "$check" "no web process found under $APP_PID"
fi
kill "$APP_PID" 2>/dev/null
wait_exit "$APP_PID"
rm -rf "$folder"
back_to_first
rm -rf "$SAFE"

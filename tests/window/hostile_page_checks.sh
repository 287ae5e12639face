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

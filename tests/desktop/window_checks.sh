# The window as its users expect it beside a browser; sourced by ./run while the first window
# ($WIN) is open and serves its inspector on $INSPECT_PORT (page, field and centre_of come from
# hostile_page_checks.sh).

# --- damaged files, many in a row -----------------------------------------------------------------
# Each conversion runs in a fresh instance of the files module, as the page runs it; every one
# must end in the zip reader's own message, never in an engine error.
check="damaged files get the zip reader's message every time, sixty conversions in a row"
reply=$(page '
  const factory = await import("/wasm/qarvo_files.mjs");
  const raw = atob((await import("/wasm/qarvo_files.wasm.js")).default);
  const binary = Uint8Array.from(raw, (c) => c.charCodeAt(0));
  const compiled = await WebAssembly.compile(binary);
  const instance = () => factory.default({ instantiateWasm(imports, receive) {
    WebAssembly.instantiate(compiled, imports).then((i) => receive(i, compiled)); return {}; } });
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24;
  const halfDocx = new Uint8Array(3000); halfDocx.set([0x50, 0x4b, 3, 4]);
  const compound = new Uint8Array(4096); compound.set([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
  const inputs = [Uint8Array.from({ length: 3000 }, random), halfDocx, compound, new Uint8Array(5000)];
  const seen = {};
  for (let k = 0; k < 15; k++) {
    for (const bytes of inputs) {
      const m = await instance();
      let message = "no error";
      try {
        const job = m.startConversion("damaged.docx", bytes.length, "knu");
        job.setContents(bytes);
        while (!job.done) job.step();
      } catch (e) { message = String(e.message); }
      seen[message] = (seen[message] ?? 0) + 1;
    }
  }
  return seen;')
if [ "$(field "$reply" 'Object.keys(v.value).every((m) => /end of central directory/.test(m)) && Object.values(v.value).reduce((a, b) => a + b, 0)')" = 60 ]; then
  pass "$check"
else
  fail "$check" "${reply:0:400}"
fi

# The same through the page, as a user chooses a damaged file and converts it.
check="the page shows the zip reader's message for a damaged file, conversion after conversion"
xdotool mousemove --window "$WIN" $(centre_of 'document.getElementById("file-tab")') click 1
sleep 0.5
reply=$(page '
  const messages = [];
  for (let k = 0; k < 6; k++) {
    const input = document.querySelector("input[type=file]");
    const chosen = new DataTransfer();
    chosen.items.add(new File([new Uint8Array(3000).fill(k)], "damaged.docx"));
    input.files = chosen.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
    const convert = () => [...document.querySelectorAll("button")].find((b) => b.textContent.startsWith("Convert & save"));
    for (let i = 0; i < 100 && (!convert() || convert().disabled); i++) await new Promise((r) => setTimeout(r, 50));
    convert().click();
    const line = document.querySelector(".message");
    for (let i = 0; i < 200 && line.getAttribute("role") !== "alert"; i++) await new Promise((r) => setTimeout(r, 50));
    messages.push(line.textContent);
  }
  return messages;')
if [ "$(field "$reply" 'v.value.length === 6 && v.value.every((m) => /end of central directory/.test(m))')" = true ]; then
  pass "$check"
else
  fail "$check" "${reply:0:400}"
fi

# --- undo and redo in the text box ------------------------------------------------------------------
check="Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo typing in the legacy text box, and the output follows"
xdotool mousemove --window "$WIN" $(centre_of 'document.getElementById("text-tab")') click 1
sleep 0.5
xdotool mousemove --window "$WIN" $(centre_of 'document.getElementById("legacy-text")') click 1
sleep 0.3
xdotool key ctrl+End
texts='return [document.getElementById("legacy-text").value, document.getElementById("unicode-text").value];'
before=$(page "$texts")
xdotool type --delay 40 " ugw"
sleep 0.5
typed=$(page "$texts")
states=""
for keys in ctrl+z ctrl+shift+z ctrl+z ctrl+y; do
  xdotool key "$keys"
  sleep 0.5
  states+="$(page "$texts")"$'\n'
done
mapfile -t after <<<"$states"
want_typed=$(expected_conversion "$(field "$typed" 'v.value[0]')")
if [ "$(field "$typed" 'v.value[0]')" = "$(field "$before" 'v.value[0]') ugw" ] &&
   [ "$(field "$typed" 'v.value[1]')" = "$want_typed" ] &&
   [ "${after[0]}" = "$before" ] && [ "${after[1]}" = "$typed" ] &&
   [ "${after[2]}" = "$before" ] && [ "${after[3]}" = "$typed" ]; then
  pass "$check"
else
  fail "$check" "before $before typed $typed then ${after[*]}"
fi

# --- focus after "Convert & save" -----------------------------------------------------------------
check="after \"Convert & save\" and the save dialog, focus is on the \"File converter\" tab"
xdotool mousemove --window "$WIN" $(centre_of 'document.getElementById("file-tab")') click 1
sleep 0.5
page '
  const input = document.querySelector("input[type=file]");
  const chosen = new DataTransfer();
  chosen.items.add(new File(["ugw>uD\n"], "focus.txt", { type: "text/plain" }));
  input.files = chosen.files;
  input.dispatchEvent(new Event("change", { bubbles: true }));
  for (let i = 0; i < 100; i++) {
    const b = [...document.querySelectorAll("button")].find((x) => x.textContent.startsWith("Convert & save"));
    if (b && !b.disabled) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return false;' >/dev/null
mkdir -p "$WORK/saved"
xdotool mousemove --window "$WIN" $(centre_of '[...document.querySelectorAll("button")].find((x) => x.textContent.startsWith("Convert & save"))') click 1
if wait_dialog "Save File"; then
  type_into_dialog "$DIALOG" "$WORK/saved/focus-unicode.txt"
  wait_file "$WORK/saved/focus-unicode.txt"
  sleep 1
  focused=$(field "$(page 'return document.activeElement ? document.activeElement.id || document.activeElement.tagName : "none";')" 'v.value')
  if [ "$focused" = file-tab ]; then pass "$check"; else fail "$check" "focus is on $focused"; fi
else
  fail "$check" "no save dialog appeared"
fi


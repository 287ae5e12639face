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
[ "$(field "$reply" 'Object.keys(v.value).every((m) => /end of central directory/.test(m)) && Object.values(v.value).reduce((a, b) => a + b, 0)')" = 60 ]
verdict $? "$check" "${reply:0:400}"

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
[ "$(field "$reply" 'v.value.length === 6 && v.value.every((m) => /end of central directory/.test(m))')" = true ]
verdict $? "$check" "${reply:0:400}"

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
[ "$(field "$typed" 'v.value[0]')" = "$(field "$before" 'v.value[0]') ugw" ] &&
  [ "$(field "$typed" 'v.value[1]')" = "$want_typed" ] &&
  [ "${after[0]}" = "$before" ] && [ "${after[1]}" = "$typed" ] &&
  [ "${after[2]}" = "$before" ] && [ "${after[3]}" = "$typed" ]
verdict $? "$check" "before $before typed $typed then ${after[*]}"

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
  [ "$focused" = file-tab ]
  verdict $? "$check" "focus is on $focused"
else
  fail "$check" "no save dialog appeared"
fi


# --- the file chooser offers the accepted types ------------------------------------------------------
# A folder where accepted files (one in capitals) sit between others: the dialog's rows are the
# accepted files only while its filter holds, so the row chosen shows what the filter lists.
mkdir -p "$WORK/pick"
for name in a-notes.pdf b-letter.TXT c-photo.png d-report.docx e-sheet.ods f-deck.pptx g-archive.zip \
  h-book.xlsx i-readme.md; do printf 'ugw' >"$WORK/pick/$name"; done
accepted=(b-letter.TXT d-report.docx f-deck.pptx h-book.xlsx)
chosen_now() { # prints the drop zone's file name (or its invitation) and the message line
  field "$(page 'return [document.querySelector(".dropzone strong").textContent,
    document.querySelector(".message")?.textContent ?? ""];')" 'v.value.join(" | ")'
}
choosers() { xdotool search --onlyvisible --name '^Select File$' 2>/dev/null | wc -l; }
open_chooser() { # clicks the drop zone and opens the pick folder in the dialog; sets DIALOG
  xdotool mousemove --window "$WIN" $(centre_of 'document.querySelector(".dropzone")') click 1
  wait_dialog "Select File" || return 1
  xdotool windowfocus --sync "$DIALOG"
  xdotool type --delay 20 "$WORK/pick/"
  xdotool key Return
  sleep 1.2  # the folder's rows load; the first is then selected and the list has the focus
}
take_row() { # $1: how many rows below the first; chooses that row and waits for the dialog to go
  for _ in $(seq "$1"); do xdotool key Down; sleep 0.1; done
  xdotool key Return
  for _ in $(seq 50); do [ "$(choosers)" = 0 ] && break; sleep 0.1; done
  sleep 0.5
}
xdotool mousemove --window "$WIN" $(centre_of 'document.getElementById("file-tab")') click 1
sleep 0.5

check="the file chooser opens five times in a row, lists only .txt, .docx, .pptx and .xlsx (in any case), and takes the chosen file"
bad=""
for k in 0 1 2 3 4; do
  row=$((k % 4))
  if ! open_chooser; then bad+="opening $((k + 1)): no dialog; "; continue; fi
  [ "$(choosers)" = 1 ] || bad+="opening $((k + 1)): $(choosers) dialogs; "
  [ "$k" = 0 ] && shot desktop-file-chooser.png
  take_row "$row"
  seen=$(chosen_now)
  [ "$seen" = "${accepted[$row]} | " ] || bad+="opening $((k + 1)), row $row: $seen; "
done
[ -z "$bad" ]
verdict $? "$check" "$bad"

check="cancelling the file chooser keeps the file chosen before"
if open_chooser; then
  xdotool key Escape
  for _ in $(seq 50); do [ "$(choosers)" = 0 ] && break; sleep 0.1; done
  sleep 0.5
  seen=$(chosen_now)
  [ "$(choosers)" = 0 ] && [ "$seen" = "${accepted[0]} | " ]
  verdict $? "$check" "$seen"
else
  fail "$check" "no dialog"
fi

# A browser keeps a way out of its filter; the page then refuses the other file with its message.
check="the chooser's \"All files\" lists every file, and the page refuses one of another type"
refusal="Choose a Word (.docx), Excel (.xlsx), PowerPoint (.pptx), or TXT (.txt) file."
if open_chooser; then
  xdotool key Tab  # the filter's list
  sleep 0.2
  xdotool key Down  # "All files"
  sleep 0.8
  shot desktop-file-chooser-all.png
  xdotool key shift+Tab
  sleep 0.2
  xdotool key Home
  take_row 0
  seen=$(chosen_now)
  [[ "$seen" == *" | $refusal" ]]
  verdict $? "$check" "$seen"
else
  fail "$check" "no dialog"
fi

check="an accept list written by page script gets a dialog filtered by its plain extensions only"
page 'document.querySelector("input[type=file]").accept = " .PPTX ,.[*],*," + "x".repeat(200000) +
  ",../../etc,.a/b,.TXT,text/x-none"; return true;' >/dev/null
if open_chooser; then
  take_row 1
  seen=$(chosen_now)
  [ "$seen" = "f-deck.pptx | " ]
  verdict $? "$check" "$seen"
else
  fail "$check" "no dialog"
fi
page 'document.querySelector("input[type=file]").accept = ".docx,.xlsx,.pptx,.txt"; return true;' >/dev/null

# A page that turns busy as it asks for the chooser cannot say in time what it accepts: the dialog
# still comes at once, filtered by media types alone (by its accept list as ever when the page's
# answer wins the race to the timer), and an answer that arrives late opens nothing.
check="a page busy as the chooser opens still gets one dialog at once, and the next opening is filtered again"
page 'document.addEventListener("click", () => setTimeout(() => {
  const t = Date.now(); while (Date.now() - t < 4000); }), { once: true }); return true;' >/dev/null
zone=$(centre_of 'document.querySelector(".dropzone")')
started=$(date +%s%N)
xdotool mousemove --window "$WIN" $zone click 1
if wait_dialog "Select File"; then
  waited=$(( ($(date +%s%N) - started) / 1000000 ))
  xdotool windowfocus --sync "$DIALOG"
  xdotool type --delay 20 "$WORK/pick/"
  xdotool key Return
  sleep 4  # the page is free again, and the late answer has come
  take_row 0
  first=$(chosen_now) extra=$(choosers)
  open_chooser && take_row 1
  second=$(chosen_now)
  [ "$waited" -lt 3500 ] && [ "$extra" = 0 ] && [ "$second" = "${accepted[1]} | " ] &&
    { [[ "$first" == *" | $refusal" ]] || [ "$first" = "${accepted[0]} | " ]; }
  verdict $? "$check" "dialog after ${waited} ms; busy: $first; dialogs left: $extra; next: $second"
else
  fail "$check" "no dialog"
fi

# --- where the save dialog opens -----------------------------------------------------------------------
# The dialog is accepted as it opens, so the file lands wherever it started, under the name it
# filled in. The file being converted comes before the last folder saved to. (The fall-back for a
# folder that can no longer be written is held by the native tests: here the checks run as a
# user who may write anywhere.)
check="the save dialog opens in the converted file's folder, with its name filled in, file after file"
mkdir -p "$WORK/letters" "$WORK/notes"
printf 'ugw' >"$WORK/letters/letter.txt"
printf 'ugw' >"$WORK/notes/note.txt"
choose_file() { # $1: a file's path; chooses it through the drop zone's open dialog
  xdotool mousemove --window "$WIN" $(centre_of 'document.querySelector(".dropzone")') click 1
  wait_dialog "Select File" || return 1
  xdotool windowfocus --sync "$DIALOG"
  xdotool type --delay 20 "$1"
  xdotool key Return
  for _ in $(seq 50); do [ "$(choosers)" = 0 ] && break; sleep 0.1; done
  sleep 0.5
}
save_as_offered() { # clicks "Convert & save" and accepts the save dialog as it opened
  page 'for (let i = 0; i < 100; i++) {
      const b = [...document.querySelectorAll("button")].find((x) => x.textContent.startsWith("Convert & save"));
      if (b && !b.disabled) return true;
      await new Promise((r) => setTimeout(r, 50));
    }
    return false;' >/dev/null
  xdotool mousemove --window "$WIN" $(centre_of '[...document.querySelectorAll("button")].find((x) => x.textContent.startsWith("Convert & save"))') click 1
  wait_dialog "Save File" || return 1
  xdotool windowfocus --sync "$DIALOG"
  sleep 0.8  # the dialog lists its folder
  xdotool key Return
}
seen=""
choose_file "$WORK/letters/letter.txt" && save_as_offered && wait_file "$WORK/letters/letter-unicode.txt" ||
  seen+="first save: $(ls "$WORK/letters" "$HOME" 2>&1 | tr '\n' ' ') "
choose_file "$WORK/notes/note.txt" && save_as_offered && wait_file "$WORK/notes/note-unicode.txt" ||
  seen+="second save: $(ls "$WORK/notes" "$WORK/letters" "$HOME" 2>&1 | tr '\n' ' ')"
[ -z "$seen" ]
verdict $? "$check" "$seen"

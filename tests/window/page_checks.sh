# The checks that need the built page; sourced by ./run while the first window ($WIN) is open.
# Positions are those of the page's layout in a 1250x900 window; buttons are reached by keyboard
# where the page's focus order allows it.

ENGINE=$ROOT/out/wasm/qarvo_engine.mjs
LEGACY='ugw>uD'  # typed with the KNU font

expected_conversion() { # $1: the legacy text; prints its KNU conversion
  node --input-type=module -e '
    import { readFileSync } from "node:fs";
    const [mjs, text] = process.argv.slice(1);
    const m = await (await import(mjs)).default({ wasmBinary: readFileSync(mjs.replace(/\.mjs$/, ".wasm")) });
    process.stdout.write(m.convertText(text, "knu"));' "$ENGINE" "$1"
}
wait_dialog() { # $1: title; sets DIALOG. A loaded machine may take long to load the files module.
  DIALOG=""
  for _ in $(seq 300); do
    DIALOG=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$DIALOG" ] && return 0
    sleep 0.1
  done
  return 1
}
type_into_dialog() { # $1: dialog window, $2: text; replaces what the name field holds
  xdotool windowfocus --sync "$1"
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
}
wait_file() { # $1: path
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

colours=$(convert "$SHOTS/desktop-window.png" -format %k info: 2>/dev/null || echo 0)
if [ "$colours" -gt 200 ]; then
  pass "page shows (screenshot with $colours colours)"
else
  fail "page shows" "the screenshot has $colours colours"
fi

mkdir -p "$WORK/saved"
# What the page shows in its Unicode box is what "Save .txt…" writes, so the saved file is the
# proof that typing converted live.
check="typing converts live and Save .txt… writes exactly the converted text"
want=$(expected_conversion "$LEGACY")
if [ -z "$want" ] || [ "$want" = "$LEGACY" ]; then
  fail "$check" "no conversion of \"$LEGACY\" from $ENGINE"
else
  xdotool mousemove --window "$WIN" 480 500 click 1
  sleep 0.3
  xdotool type --delay 30 "$LEGACY"
  sleep 1
  shot desktop-live-conversion.png
  # From the legacy text box: the Unicode box, then "Save .txt…".
  xdotool key Tab Tab Return
  if wait_dialog "Save File"; then
    import -window root "$SHOTS/desktop-save-dialog.png" 2>/dev/null
    type_into_dialog "$DIALOG" "$WORK/saved/typed" # no extension: the dialog adds .txt
    wait_file "$WORK/saved/typed.txt" && [ "$(cat "$WORK/saved/typed.txt")" = "$want" ] &&
      [ "$(wc -c <"$WORK/saved/typed.txt")" = "$(printf %s "$want" | wc -c)" ]
    verdict $? "$check" "$(ls "$WORK/saved"; od -c "$WORK/saved/typed.txt" 2>/dev/null | head -2)"
  else
    fail "$check" "no save dialog appeared"
  fi
fi

printf '%s\n' "$LEGACY" >"$WORK/legacy.txt"
want_file=$(expected_conversion "$(cat "$WORK/legacy.txt")")
xdotool mousemove --window "$WIN" 445 94 click 1  # "File converter"
sleep 0.5
xdotool mousemove --window "$WIN" 740 500 click 1  # the drop zone opens the file chooser
if wait_dialog "Select File"; then
  xdotool windowfocus --sync "$DIALOG"
  xdotool type --delay 20 "$WORK/legacy.txt"
  xdotool key Return
  sleep 1
  xdotool mousemove --window "$WIN" 1154 828 click 1  # "Convert & save"
  if wait_dialog "Save File"; then
    type_into_dialog "$DIALOG" "$WORK/saved/converted.txt"
    wait_file "$WORK/saved/converted.txt" && [ "$(cat "$WORK/saved/converted.txt")" = "$want_file" ]
    verdict $? "file conversion saves through the dialog" \
      "$(od -c "$WORK/saved/converted.txt" 2>/dev/null | head -2)"
    sleep 0.5
    shot desktop-file-converted.png
  else
    fail "file conversion saves through the dialog" "no save dialog after Convert & save"
  fi
else
  fail "file conversion saves through the dialog" "no file chooser appeared"
fi

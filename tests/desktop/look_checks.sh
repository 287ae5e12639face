# The window's look beside a browser's, measured in the real page through the inspector; sourced
# by ./run while the first window ($WIN) is open (page and field come from hostile_page_checks.sh).
# The figures come from the probe that tests/e2e/look.test.mjs runs in Chromium, so both engines
# are measured by the same code.
probe() { # $1: a function of tests/e2e/lookProbe.mjs; prints its source
  node -e 'import(process.argv[1]).then((m) => process.stdout.write(m[process.argv[2]].toString()))' \
    "$ROOT/tests/e2e/lookProbe.mjs" "$1"
}

# --- the source-font select, enabled and disabled --------------------------------------------------
# The toolkit's own select is grey, 36 high and looks alike enabled or disabled; the page's is not.
check="the source-font select is drawn by the style sheet, enabled and disabled"
xdotool windowsize --sync "$WIN" 1250 900
sleep 0.5
reply=$(page "return await ($(probe selectLook))();")
[ "$(field "$reply" 'v.value.every((l, i) => l.width === 190 && l.height >= 24 && l.height <= 30 &&
    l.appearance === "none" && l.background === "rgb(255, 255, 255)" && l.border === "1px solid rgba(0, 0, 0, 0.14)" &&
    l.radius === "5px" && l.padding.join() === "4px,7px" && l.fontSize === "12px" && /0px 1px 2px/.test(l.shadow) &&
    l.opacity === (i ? "0.7" : "1"))')" = true ]
verdict $? "$check" "${reply:0:500}"

# --- the smaller window sizes -----------------------------------------------------------------------
# At each width, with "Zawgyi" (near the list's end) chosen in the select: no scrollbar of the
# sidebar beside the page's, the strip's bar below its labels, and the chosen row whole in view.
check="at 800, 760, 700 and 640 wide: one scrollbar, the strip's labels clear of its bar, the chosen font in view"
layout='
  const select = document.getElementById("source-font");
  if (select.value !== "zawgyi") {
    select.value = "zawgyi";
    select.dispatchEvent(new Event("change", { bubbles: true }));
  }
  await new Promise((r) => setTimeout(r, 300));
  return ('"$(probe stripLayout)"')();'
bad=""
for width in 800 760 700 640; do
  xdotool windowsize --sync "$WIN" "$width" 640
  sleep 0.8
  shot "desktop-$width-wide.png"
  reply=$(page "$layout")
  [ "$(field "$reply" "v.value.width === $width && v.value.selected && v.value.sidebarBar === 0 &&
    v.value.sidebarHidesBar && v.value.labelsClear && (v.value.width > 760 || v.value.barRoom > 0) &&
    v.value.inView && !v.value.pageOverflowsSideways")" = true ] || bad+="$width: ${reply:0:300} "
done
# Back to the first choice and size, as the later checks expect.
page 'const s = document.getElementById("source-font"); s.value = "knu";
  s.dispatchEvent(new Event("change", { bubbles: true }));' >/dev/null
xdotool windowsize --sync "$WIN" 1250 900
sleep 0.5
[ -z "$bad" ]
verdict $? "$check" "$bad"

# --- the boxes of fixed height, and under a Burmese desktop ------------------------------------------
# The probe's own verdict: the lines of both titles inside their bars and apart, the filter and
# the select of their usual height (tests/e2e/lookProbe.mjs, boxesHold).
boxes="const b = ($(probe fixedBoxes))(); return { b, bad: ($(probe boxesHold))(b) };"
reply=$(page "$boxes")
[ "$(field "$reply" 'v.value.bad.length')" = 0 ]
verdict $? "the title, the filter and the select keep their boxes" "${reply:0:600}"

origin_of() { # $1: a window; prints its upper left corner on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}'
}
# The select's text stands in the middle of its box: the rows its letters cover, read from the
# window left of the arrow, centred within 2 pixels. $1: the window, $2: fixedBoxes' reply.
select_text_centred() {
  local s x y h ink
  s=$(field "$2" 'const s = v.value.b.select; [Math.round(s.left), Math.round(s.top), Math.round(s.height)].join(" ")')
  read -r x y h <<<"$s"
  import -window "$1" -crop "90x$h+$((x + 7))+$y" +repage "$SHOTS/select-text.png"
  ink=$(convert "$SHOTS/select-text.png" -alpha off -colorspace gray -threshold 75% -format %@ info: \
    2>/dev/null)  # WxH+X+Y of the letters (thin, so light)
  awk -v ink="$ink" -v h="$h" 'BEGIN { split(ink, p, /[x+]/); d = p[4] + p[2] / 2 - h / 2;
    exit !(p[2] >= 6 && d <= 2 && d >= -2) }'
}
select_text_centred "$WIN" "$reply"
verdict $? "the source-font select's text is centred in its box" "$(field "$reply" 'JSON.stringify(v.value.b.select)')"

check="under a Burmese desktop (my_MM.UTF-8) the title, the filter and the select keep their boxes"
mkdir -p "$WORK/locales"
if ! localedef -i my_MM -f UTF-8 "$WORK/locales/my_MM.UTF-8" 2>"$WORK/localedef.err"; then
  fail "$check" "localedef: $(head -c 300 "$WORK/localedef.err")"
else
  BURMESE_PORT=$(session_free_port)
  SESSION_ENV=(LOCPATH="$WORK/locales" LANG=my_MM.UTF-8 LC_ALL=my_MM.UTF-8)
  WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:$BURMESE_PORT start_app burmese
  SESSION_ENV=()
  BURMESE_PID=$APP_PID
  if wait_windows 2 && session_wait_page "$BURMESE_PORT"; then
    BURMESE_WIN=$(main_windows | grep -vx "$WIN" | head -1)
    xdotool windowsize --sync "$BURMESE_WIN" 1250 900
    sleep 0.5
    reply=$(INSPECT_PORT=$BURMESE_PORT page "$boxes")
    [ "$(field "$reply" 'v.value.bad.length')" = 0 ] && select_text_centred "$BURMESE_WIN" "$reply"
    verdict $? "$check" "${reply:0:600}"
    close_window "$BURMESE_WIN"
  else
    fail "$check" "the window did not start: $(head -c 300 "$WORK/burmese.err")"
  fi
  wait_exit "$BURMESE_PID"
  [ "$EXIT" = running ] && kill "$BURMESE_PID"
  # The later checks count the first window's process only.
  APP_PIDS=("${APP_PIDS[0]}") SESSION_APP_PIDS=("${APP_PIDS[0]}")
fi

# --- keyboard focus on the sidebar ------------------------------------------------------------------
# Tab from the filter reaches the selected row, then a plain one: each ring is read off the screen
# beside what lies behind it.
check="the focus ring of a font row, selected or not, contrasts 3:1 or more with the sidebar"
pixel_at() { # $1 $2: a point of the first window's page; prints "r,g,b" from the screen
  read -r ox oy <<<"$(origin_of "$WIN")"
  import -window root -crop "1x1+$((ox + $1))+$((oy + $2))" txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}
xdotool mousemove --window "$WIN" $(centre_of 'document.querySelector(".font-search input")') click 1
sleep 0.3
bad=""
for want in "KNU true" "NewKaren false"; do
  read -r name selected <<<"$want"
  xdotool key Tab
  sleep 0.4
  spots=$(page "return ($(probe focusSpots))();")
  ring=$(pixel_at $(field "$spots" 'v.value.ring.join(" ")'))
  behind=$(pixel_at $(field "$spots" 'v.value.behind.join(" ")'))
  ratio=$(node -e 'import(process.argv[1]).then((m) => console.log(m.contrastRatio(
    process.argv[2].split(",").map(Number), process.argv[3].split(",").map(Number)).toFixed(2)))' \
    "$ROOT/tests/e2e/lookProbe.mjs" "$ring" "$behind")
  [ "$(field "$spots" "(v.value.row || '').includes('$name') && v.value.selected === $selected")" = true ] &&
    awk -v r="$ratio" 'BEGIN { exit !(r >= 3) }' || bad+="$name: ring $ring on $behind is $ratio:1 ($spots) "
done
[ -z "$bad" ]
verdict $? "$check" "$bad"

# --- the colour before the page ------------------------------------------------------------------------
# The window's first frame ($FIRST_FRAME, taken by ./run as the window showed) is the page's own
# background, as the style sheet has it today.
check="the colour the window shows before the page is the page's background"
body=$(field "$(page 'const [r, g, b] = getComputedStyle(document.body).backgroundColor.match(/\d+/g).map(Number);
  return [r, g, b].map((c) => c.toString(16).padStart(2, "0")).join("").toUpperCase();')" 'v.value')
[ "${FIRST_FRAME%% *}" -gt 200 ] || [ "${FIRST_FRAME#* }" = "$body" ]
verdict $? "$check" "first frame ${FIRST_FRAME#* }, page background $body"

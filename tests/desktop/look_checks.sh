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

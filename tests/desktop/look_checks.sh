# The window's look beside a browser's, measured in the real page through the inspector; sourced
# by ./run while the first window ($WIN) is open (page and field come from hostile_page_checks.sh).
# The same figures are asserted in Chromium by tests/e2e/look.test.mjs.

# --- the source-font select, enabled and disabled --------------------------------------------------
# The toolkit's own select is grey, 36 high and looks alike enabled or disabled; the page's is not.
check="the source-font select is drawn by the style sheet, enabled and disabled"
xdotool windowsize --sync "$WIN" 1250 900
sleep 0.5
reply=$(page '
  const select = document.getElementById("source-font");
  const looks = [];
  for (const disabled of [false, true]) {
    select.disabled = disabled;
    await new Promise((r) => setTimeout(r, 100));
    const s = getComputedStyle(select);
    const box = select.getBoundingClientRect();
    looks.push({ width: box.width, height: box.height, appearance: s.appearance, background: s.backgroundColor,
      border: `${s.borderTopWidth} ${s.borderTopStyle} ${s.borderTopColor}`, radius: s.borderTopLeftRadius,
      padding: [s.paddingTop, s.paddingLeft], fontSize: s.fontSize, shadow: s.boxShadow, opacity: s.opacity });
  }
  select.disabled = false;
  return looks;')
if [ "$(field "$reply" 'v.value.every((l, i) => l.width === 190 && l.height >= 24 && l.height <= 30 &&
    l.appearance === "none" && l.background === "rgb(255, 255, 255)" && l.border === "1px solid rgba(0, 0, 0, 0.14)" &&
    l.radius === "5px" && l.padding.join() === "4px,7px" && l.fontSize === "12px" && /0px 1px 2px/.test(l.shadow) &&
    l.opacity === (i ? "0.7" : "1"))')" = true ]; then
  pass "$check"
else
  fail "$check" "${reply:0:500}"
fi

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
  const sidebar = document.querySelector(".sidebar");
  const list = document.querySelector(".font-list");
  const row = document.querySelector(".font-row.selected");
  const r = row.getBoundingClientRect(), l = list.getBoundingClientRect(), s = sidebar.getBoundingClientRect();
  const bar = list.getBoundingClientRect().top + list.clientTop + list.clientHeight;
  return { width: innerWidth, selected: row.textContent.includes("Zawgyi"),
    sidebarBar: sidebar.offsetWidth - sidebar.clientLeft - sidebar.clientWidth - parseFloat(getComputedStyle(sidebar).borderRightWidth),
    sidebarHidesBar: getComputedStyle(sidebar).scrollbarWidth === "none" || sidebar.scrollHeight <= sidebar.clientHeight,
    // A bar floated over the rows takes no room; the strip must give its bar room of its own.
    labelsClear: [...list.children].every((c) => c.getBoundingClientRect().bottom <= bar + 0.5) &&
      (innerWidth > 760 || list.offsetHeight - list.clientHeight > 0),
    inView: r.left >= l.left - 0.5 && r.right <= l.left + list.clientWidth + 0.5 &&
      r.top >= Math.max(0, s.top) - 0.5 && r.bottom <= Math.min(innerHeight, s.top + sidebar.clientHeight) + 0.5 };'
bad=""
for width in 800 760 700 640; do
  xdotool windowsize --sync "$WIN" "$width" 640
  sleep 0.8
  shot "desktop-$width-wide.png"
  reply=$(page "$layout")
  [ "$(field "$reply" "v.value.width === $width && v.value.selected && v.value.sidebarBar === 0 &&
    v.value.sidebarHidesBar && v.value.labelsClear && v.value.inView")" = true ] || bad+="$width: ${reply:0:300} "
done
# Back to the first choice and size, as the later checks expect.
page 'const s = document.getElementById("source-font"); s.value = "knu";
  s.dispatchEvent(new Event("change", { bubbles: true }));' >/dev/null
xdotool windowsize --sync "$WIN" 1250 900
sleep 0.5
if [ -z "$bad" ]; then pass "$check"; else fail "$check" "$bad"; fi

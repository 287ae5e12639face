// The measurements of the page's look that both engines are held to: run in Chromium by
// look.test.mjs (page.evaluate) and in the desktop window by tests/desktop/look_checks.sh (their
// source sent through the inspector). Each function is self-contained, as both ways of running it
// need; each suite asserts the figures that its engine can show.

// The source-font select's box and style sheet figures, enabled then disabled.
export async function selectLook() {
  const select = document.getElementById("source-font");
  const looks = [];
  for (const disabled of [false, true]) {
    select.disabled = disabled;
    await new Promise((r) => setTimeout(r, 100));
    const s = getComputedStyle(select);
    const box = select.getBoundingClientRect();
    looks.push({
      width: box.width, height: box.height, appearance: s.appearance, background: s.backgroundColor,
      border: `${s.borderTopWidth} ${s.borderTopStyle} ${s.borderTopColor}`, radius: s.borderTopLeftRadius,
      padding: [s.paddingTop, s.paddingLeft], fontSize: s.fontSize, shadow: s.boxShadow, opacity: s.opacity,
    });
  }
  select.disabled = false;
  return looks;
}

// The sidebar and its font strip at the present size, with the selected font's row.
export function stripLayout() {
  const sidebar = document.querySelector(".sidebar");
  const list = document.querySelector(".font-list");
  const row = document.querySelector(".font-row.selected");
  const r = row.getBoundingClientRect(), l = list.getBoundingClientRect(), s = sidebar.getBoundingClientRect();
  const bar = l.top + list.clientTop + list.clientHeight;
  return {
    width: innerWidth,
    selected: row.textContent.includes("Zawgyi"),
    sidebarHidesBar: getComputedStyle(sidebar).scrollbarWidth === "none" || sidebar.scrollHeight <= sidebar.clientHeight,
    sidebarBar: sidebar.offsetWidth - sidebar.clientLeft - sidebar.clientWidth - parseFloat(getComputedStyle(sidebar).borderRightWidth),
    labelsClear: [...list.children].every((c) => c.getBoundingClientRect().bottom <= bar + 0.5),
    // A bar floated over the rows takes no room: the strip must give its bar room of its own.
    barRoom: list.offsetHeight - list.clientHeight,
    inView:
      r.left >= l.left - 0.5 && r.right <= l.left + list.clientWidth + 0.5 &&
      r.top >= Math.max(0, s.top) - 0.5 && r.bottom <= Math.min(innerHeight, s.top + sidebar.clientHeight) + 0.5,
    pageOverflowsSideways: document.documentElement.scrollWidth > innerWidth,
  };
}

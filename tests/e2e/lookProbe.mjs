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

// The boxes of fixed height and the lines of text in them: the sidebar title's two lines, the top
// bar's title and subtitle, the font filter and the source-font select. A line's height is its
// font's own (ascent and descent); a font that measures nothing or more than its box draws out of
// place. The filter and the select give their content box instead.
export function fixedBoxes() {
  const textLine = (element) => {
    const range = document.createRange();
    range.selectNodeContents(element.firstChild);
    const r = range.getClientRects()[0];
    return { top: r.top, bottom: r.bottom, height: r.height, fontSize: parseFloat(getComputedStyle(element).fontSize) };
  };
  const field = (element) => {
    const s = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    return {
      left: box.left, top: box.top, height: box.height, fontSize: parseFloat(s.fontSize), lineHeight: s.lineHeight,
      content: element.clientHeight - parseFloat(s.paddingTop) - parseFloat(s.paddingBottom),
    };
  };
  const name = document.querySelector(".sidebar-title span");
  return {
    titleBox: document.querySelector(".sidebar-title").getBoundingClientRect().height,
    name: textLine(name),
    converter: textLine(name.querySelector("strong")),
    topbar: document.querySelector(".topbar").getBoundingClientRect().height,
    heading: textLine(document.querySelector(".window-title h1")),
    subtitle: textLine(document.querySelector(".window-title span")),
    filter: field(document.querySelector(".font-search input")),
    select: field(document.getElementById("source-font")),
  };
}

// Whether the figures of fixedBoxes hold: every line at least as tall as its font size and inside
// its bar, the two lines of each title apart, the filter and the select of their usual height.
export function boxesHold(b) {
  const bad = [];
  for (const [what, l] of Object.entries({ name: b.name, converter: b.converter, heading: b.heading, subtitle: b.subtitle })) {
    if (!(l.height >= l.fontSize && l.top >= 0 && l.bottom <= 65)) bad.push(what);
  }
  // A font's line may reach a pixel past its line box; its letters, about one font size tall
  // around the line's middle, may not.
  const apart = (a, b) => b.top + b.height / 2 - (a.top + a.height / 2) >= (a.fontSize + b.fontSize) / 2;
  if (!apart(b.name, b.converter)) bad.push("title lines overlap");
  if (!apart(b.heading, b.subtitle)) bad.push("heading overlaps subtitle");
  if (b.titleBox !== 65 || b.topbar !== 65) bad.push("bar heights");
  if (!(b.filter.content >= b.filter.fontSize && b.filter.height >= 16)) bad.push("filter");
  if (!(b.select.content >= b.select.fontSize && b.select.height >= 24 && b.select.height <= 30)) bad.push("select");
  return bad;
}

// Where to read the focus ring of the focused element from a screenshot, in CSS pixels: a point
// in the middle of the ring (3 wide, 1 outside the element) to its left, and a point of what lies
// behind the ring a little further out.
export function focusSpots() {
  const focused = document.activeElement;
  const r = focused.getBoundingClientRect();
  const y = Math.round(r.top + r.height / 2);
  return {
    row: focused.classList.contains("font-row") ? focused.textContent.trim() : null,
    selected: focused.classList.contains("selected"),
    ring: [Math.floor(r.left) - 3, y],
    behind: [Math.floor(r.left) - 7, y],
  };
}

// The contrast ratio of two sRGB colours given as [r, g, b], 0 to 255.
export function contrastRatio(a, b) {
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((c) => {
      const s = c / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

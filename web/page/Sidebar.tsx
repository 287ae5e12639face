// The legacy-font list with its filter; all state lives in ConverterPage.
import { useEffect, useRef } from "react";
import type { ConverterEntry } from "./engine";
import { MagnifierIcon } from "./icons";
import { matchesFilter } from "./textMetrics";

export interface SidebarProps {
  registry: readonly ConverterEntry[];
  open: boolean;
  fontFilter: string;
  converterId: string;
  converting: boolean;
  onFilter: (filter: string) => void;
  onSelect: (id: string) => void;
}

// Scrolls the sidebar (a column) or the font strip (a row, in a narrow window) so that the
// selected row shows whole, moving no other scroller: the page stays where the user left it.
function revealSelected(sidebar: HTMLElement) {
  const row = sidebar.querySelector<HTMLElement>(".font-row.selected");
  const list = sidebar.querySelector<HTMLElement>(".font-list");
  if (!row || !list) return;
  const rowBox = row.getBoundingClientRect();
  for (const scroller of [list, sidebar]) {
    const box = scroller.getBoundingClientRect();
    if (scroller.scrollWidth > scroller.clientWidth) {
      if (rowBox.left < box.left) scroller.scrollLeft -= Math.ceil(box.left - rowBox.left);
      else if (rowBox.right > box.left + scroller.clientWidth)
        scroller.scrollLeft += Math.ceil(rowBox.right - box.left - scroller.clientWidth);
    }
    if (scroller.scrollHeight > scroller.clientHeight) {
      if (rowBox.top < box.top) scroller.scrollTop -= Math.ceil(box.top - rowBox.top);
      else if (rowBox.bottom > box.top + scroller.clientHeight)
        scroller.scrollTop += Math.ceil(rowBox.bottom - box.top - scroller.clientHeight);
    }
  }
}

export function Sidebar(props: SidebarProps) {
  const rows = props.registry.filter((entry) => matchesFilter(entry.name, props.fontFilter));
  const sidebar = useRef<HTMLElement>(null);
  useEffect(() => {
    const reveal = () => sidebar.current && revealSelected(sidebar.current);
    reveal();
    window.addEventListener("resize", reveal);
    return () => window.removeEventListener("resize", reveal);
  }, [props.converterId, props.fontFilter, props.open]);
  return (
    <aside ref={sidebar} className="sidebar" aria-label="Legacy fonts" inert={!props.open}>
      <div className="sidebar-title">
        <img src="/qarvo-icon.svg" alt="" />
        <span>
          Qarvo <strong>Converter</strong>
        </span>
      </div>
      <div className="font-search">
        <MagnifierIcon />
        <input
          type="text"
          aria-label="Filter fonts"
          placeholder="Filter fonts"
          value={props.fontFilter}
          onChange={(event) => props.onFilter(event.target.value)}
        />
      </div>
      <div className="sidebar-label">Legacy fonts</div>
      <nav className="font-list" aria-label="Font library">
        {rows.length === 0 ? (
          <p className="no-results">No matching fonts</p>
        ) : (
          rows.map((entry) => {
            const selected = entry.id === props.converterId;
            return (
              <button
                key={entry.id}
                type="button"
                className={selected ? "font-row selected" : "font-row"}
                aria-pressed={selected}
                disabled={props.converting}
                onClick={() => props.onSelect(entry.id)}
              >
                <span className="font-symbol" aria-hidden="true">
                  Aa
                </span>
                <span>{entry.name}</span>
                {selected && (
                  <span className="font-check" aria-hidden="true">
                    ✓
                  </span>
                )}
              </button>
            );
          })
        )}
      </nav>
      <div className="sidebar-bottom">
        <span className="offline-dot" /> On-device conversion
        <p>Your text stays on this device.</p>
        <span className="version">Qarvo · Version 0.1.0</span>
      </div>
    </aside>
  );
}

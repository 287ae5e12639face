// The legacy-font list with its filter; all state lives in ConverterPage.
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

export function Sidebar(props: SidebarProps) {
  const rows = props.registry.filter((entry) => matchesFilter(entry.name, props.fontFilter));
  return (
    <aside className="sidebar" aria-label="Legacy fonts" inert={!props.open}>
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

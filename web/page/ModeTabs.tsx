// The two mode tabs: text converter and file converter.
import type { RefObject } from "react";

export type Mode = "text" | "file";

export interface ModeTabsProps {
  mode: Mode;
  fileTab: RefObject<HTMLButtonElement | null>;
  onShow: (mode: Mode) => void;
}

const TABS = [
  { mode: "text", id: "text-tab", panel: "text-panel", label: "Text converter" },
  { mode: "file", id: "file-tab", panel: "file-panel", label: "File converter" },
] as const;

export function ModeTabs({ mode, fileTab, onShow }: ModeTabsProps) {
  return (
    <div className="tabs" role="tablist" aria-label="Conversion mode">
      {TABS.map((tab) => (
        <button
          key={tab.mode}
          type="button"
          role="tab"
          id={tab.id}
          ref={tab.mode === "file" ? fileTab : undefined}
          aria-controls={tab.panel}
          aria-selected={mode === tab.mode}
          className={mode === tab.mode ? "active" : undefined}
          onClick={() => onShow(tab.mode)}
        >
          <span>{tab.label}</span>
        </button>
      ))}
    </div>
  );
}

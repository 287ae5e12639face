// The source-font bar: the converter select, disabled while a file converts, and what it converts to.
import type { ConverterEntry } from "./engine";

export interface FontBarProps {
  registry: readonly ConverterEntry[];
  converterId: string;
  converting: boolean;
  onSelect: (id: string) => void;
}

export function FontBar({ registry, converterId, converting, onSelect }: FontBarProps) {
  return (
    <div className="font-bar">
      <label htmlFor="source-font">
        Source font
        <select
          id="source-font"
          value={converterId}
          disabled={converting}
          onChange={(event) => onSelect(event.target.value)}
        >
          {registry.map((entry) => (
            <option key={entry.id} value={entry.id}>
              {entry.name}
            </option>
          ))}
        </select>
      </label>
      <span className="direction" aria-hidden="true">
        →
      </span>
      <div className="target-font">
        <span>Convert to</span>
        <strong>
          Unicode <span className="small-badge">UTF-8</span>
        </strong>
      </div>
      <span className="conversion-hint">Select the font used in your original text.</span>
    </div>
  );
}

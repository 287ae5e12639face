// Text mode: the legacy text box, the live Unicode output and its actions.
import { useLayoutEffect, useRef, type RefObject } from "react";
import { characterCount } from "./textMetrics";

export interface TextPanelProps {
  legacyText: string;
  unicodeText: string;
  sourceName: string;
  outputFont: string;
  textSize: number;
  legacyBox: RefObject<HTMLTextAreaElement | null>;
  onLegacyText: (text: string) => void;
  onClear: () => void;
  onSave: () => void;
  onCopy: () => void;
}

export function TextPanel(props: TextPanelProps) {
  const noOutput = props.unicodeText === "";
  // The output box is written, not controlled: a controlled box would also have its whole text
  // copied into its default value on every keystroke, which nothing here reads. It is up to date
  // before the frame is painted.
  const outputBox = useRef<HTMLTextAreaElement | null>(null);
  useLayoutEffect(() => {
    const box = outputBox.current;
    if (box && box.value !== props.unicodeText) box.value = props.unicodeText;
  }, [props.unicodeText]);
  return (
    <div id="text-panel" role="tabpanel" aria-labelledby="text-tab">
      <div className="editors">
        <div className="editor">
          <div className="editor-heading">
            <label htmlFor="legacy-text">
              Legacy text <span>{props.sourceName}</span>
            </label>
            <button
              type="button"
              className="text-button"
              disabled={props.legacyText === ""}
              onClick={props.onClear}
            >
              Clear
            </button>
          </div>
          <textarea
            ref={props.legacyBox}
            id="legacy-text"
            value={props.legacyText}
            style={{ fontSize: props.textSize }}
            placeholder="Paste your legacy text here…"
            spellCheck={false}
            onChange={(event) => props.onLegacyText(event.target.value)}
          />
          <div className="editor-footer">
            <span>{characterCount(props.legacyText)}</span>
            <span>Legacy encoding</span>
          </div>
        </div>
        <div className="editor output">
          <div className="editor-heading">
            <label htmlFor="unicode-text">
              Unicode text <span className="ready-dot" />
            </label>
            <span className="live-label">Live preview</span>
          </div>
          <textarea
            ref={outputBox}
            id="unicode-text"
            className="unicode-text"
            readOnly
            style={{
              fontFamily: `"${props.outputFont}", "Myanmar Text", sans-serif`,
              fontSize: props.textSize,
            }}
            placeholder="Your Unicode text will appear here…"
          />
          <div className="editor-footer">
            <span>{characterCount(props.unicodeText)}</span>
            <span>Unicode / UTF-8</span>
          </div>
        </div>
      </div>
      <div className="action-bar">
        <span>Converts as you type</span>
        <div>
          <button type="button" className="secondary-button" disabled={noOutput} onClick={props.onSave}>
            Save .txt…
          </button>
          <button type="button" className="primary-button" disabled={noOutput} onClick={props.onCopy}>
            Copy Unicode
          </button>
        </div>
      </div>
    </div>
  );
}

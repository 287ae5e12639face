// File mode: the supported formats, the drop zone with its hidden file input, progress and the
// two actions.
import type { DragEvent, RefObject } from "react";
import { sizeText } from "./textMetrics";

export const SUPPORTED_FORMATS = [
  { name: "Word", extension: ".docx", symbol: "W" },
  { name: "Excel", extension: ".xlsx", symbol: "X" },
  { name: "PowerPoint", extension: ".pptx", symbol: "P" },
  { name: "Text", extension: ".txt", symbol: "T" },
] as const;

export const FILE_CHOOSER_ACCEPT = SUPPORTED_FORMATS.map((format) => format.extension).join(",");

export const FILE_NOTE =
  "All text in the file is processed using the selected source font. For ASCII legacy fonts, " +
  "this also changes English text. The output keeps the original file format. Word and " +
  "PowerPoint formatting is retained where possible; Excel formulas are left intact. PowerPoint " +
  "images and embedded workbooks are not converted. TXT files must use UTF-8 encoding. For " +
  "fonts other than KarenKBC, text split across formatting runs may need review.";

export interface FilePanelProps {
  chosenFile: File | null;
  converting: boolean;
  progress: number;
  sourceName: string;
  fileInput: RefObject<HTMLInputElement | null>;
  dropZone: RefObject<HTMLButtonElement | null>;
  onChoose: (file: File | null) => void;
  onRemove: () => void;
  onConvert: () => void;
}

export function FilePanel(props: FilePanelProps) {
  const { chosenFile, converting, progress } = props;
  const onDrop = (event: DragEvent<HTMLButtonElement>) => {
    event.preventDefault();
    if (converting) return;
    props.onChoose(event.dataTransfer.files[0] ?? null);
  };
  return (
    <div id="file-panel" role="tabpanel" aria-labelledby="file-tab" className="file-panel">
      <ul className="file-formats" aria-label="Supported file formats">
        {SUPPORTED_FORMATS.map((format) => (
          <li key={format.extension}>
            <span className="format-icon" aria-hidden="true">
              {format.symbol}
            </span>
            <span>
              {format.name}
              <small>{format.extension}</small>
            </span>
          </li>
        ))}
      </ul>
      <button
        ref={props.dropZone}
        type="button"
        className="dropzone"
        disabled={converting}
        onClick={() => props.fileInput.current?.click()}
        onDragOver={(event) => event.preventDefault()}
        onDrop={onDrop}
      >
        <span className="file-icon" aria-hidden="true">
          ↥
        </span>
        <strong>{chosenFile ? chosenFile.name : "Drop a file here, or browse"}</strong>
        <span>
          {chosenFile
            ? `${sizeText(chosenFile.size)} KB · Ready to convert from ${props.sourceName}`
            : "Word, Excel, PowerPoint, or TXT · Up to 5 MB"}
        </span>
      </button>
      <input
        ref={props.fileInput}
        type="file"
        accept={FILE_CHOOSER_ACCEPT}
        className="visually-hidden"
        aria-label="Choose a file to convert"
        // The drop zone is the one control for choosing: the input behind it is neither a Tab
        // stop nor a second button for assistive technology.
        tabIndex={-1}
        aria-hidden="true"
        disabled={converting}
        onChange={(event) => {
          props.onChoose(event.target.files?.[0] ?? null);
          // Cleared so that choosing the same file again is a new choice.
          event.target.value = "";
        }}
      />
      <p className="file-note">{FILE_NOTE}</p>
      {(converting || progress > 0) && (
        <progress aria-label="Conversion progress" max={100} value={progress} />
      )}
      <div className="file-actions">
        <button
          type="button"
          className="text-button"
          disabled={!chosenFile || converting}
          onClick={props.onRemove}
        >
          Remove file
        </button>
        <button
          type="button"
          className="primary-button"
          disabled={!chosenFile || converting}
          onClick={props.onConvert}
        >
          {converting ? `Converting… ${progress}%` : "Convert & save"}{" "}
          <span aria-hidden="true">↓</span>
        </button>
      </div>
    </div>
  );
}

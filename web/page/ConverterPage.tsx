// The application's one page component: it holds every piece of interface state and renders the
// whole window from it. The output follows the legacy text on every render, converted again only
// where the text changed (liveConversion.ts).
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { restartNotice } from "../host/restartNotice";
import { savesRestored } from "../host/savesRestored";
import { saveBlob } from "../host/saveBlob";
import type { Engine } from "./engine";
import { convertFile } from "./fileConversion";
import { FilePanel } from "./FilePanel";
import { liveConversion } from "./liveConversion";
import { PadlockIcon, SidebarIcon } from "./icons";
import { conversionFailure, MESSAGES } from "./messages";
import { Sidebar } from "./Sidebar";
import { TextPanel } from "./TextPanel";
import { unicodeFileName } from "./textMetrics";
import { loadFiles } from "./wasmModules";

export type Mode = "text" | "file";

export interface ConverterPageProps {
  engine: Engine;
}

export function ConverterPage({ engine }: ConverterPageProps) {
  const [fontFilter, setFontFilter] = useState("");
  const [sidebarOpen, setSidebarOpen] = useState(true);
  const [textSize, setTextSize] = useState(24);
  const [converterId, setConverterId] = useState("knu");
  const [mode, setMode] = useState<Mode>("text");
  const [legacyText, setLegacyText] = useState("");
  const [chosenFile, setChosenFile] = useState<File | null>(null);
  const [converting, setConverting] = useState(false);
  const [progress, setProgress] = useState(0);
  const [statusMessage, setStatusMessage] = useState("");
  const [errorMessage, setErrorMessage] = useState("");
  const fileInput = useRef<HTMLInputElement | null>(null);
  // The text box is read once at take-over; all three receive the keyboard focus when an
  // action disables the control that held it.
  const legacyBox = useRef<HTMLTextAreaElement | null>(null);
  const dropZone = useRef<HTMLButtonElement | null>(null);
  const fileTab = useRef<HTMLButtonElement | null>(null);
  // Guards that must hold between renders: a second click before React has re-rendered must not
  // start a second conversion, and only the latest file choice may settle.
  const conversionRunning = useRef(false);
  const latestChoice = useRef(0);
  // Whether the file tab held the focus while a conversion ran. The window's save dialog takes the
  // focus away, and the web view, given it back, starts again at the top of the page; a browser
  // keeps it on the tab. Put back when the conversion ends, the window behaves as the browser.
  const tabHeldFocus = useRef(false);

  // The prerendered text box takes typing and pasting before the page has taken it over; at
  // take-over whatever it holds becomes the state, so it converts at once. A layout effect runs
  // before the browser can deliver any further input to the box.
  useLayoutEffect(() => {
    const typedEarly = legacyBox.current?.value ?? "";
    if (typedEarly !== "") setLegacyText(typedEarly);
    // After the host had to load the page again, the message line says so.
    const notice = restartNotice();
    // The host's word on saves cut short is shown once, on the first load, not again on a restart.
    const restored = notice === "" ? savesRestored() : undefined;
    if (notice !== "") setStatusMessage(notice);
    else if (restored) (restored.alert ? setErrorMessage : setStatusMessage)(restored.text);
  }, []);

  const [convertLive] = useState(() => liveConversion(engine));
  const unicodeText = convertLive(legacyText, converterId);
  const selectedEntry = engine.registry.find((entry) => entry.id === converterId)!;

  const clearMessages = () => {
    setStatusMessage("");
    setErrorMessage("");
  };

  const selectConverter = (id: string) => {
    setConverterId(id);
    clearMessages();
    setProgress(0);
  };

  const saveText = async () => {
    clearMessages();
    const content = new Blob([unicodeText], { type: "text/plain;charset=utf-8" });
    try {
      if (await saveBlob(content, "qarvo-unicode.txt")) setStatusMessage(MESSAGES.textSaved);
    } catch {
      setErrorMessage(MESSAGES.textSaveFailed);
    }
  };

  const copyUnicode = async () => {
    try {
      await navigator.clipboard.writeText(unicodeText);
      setStatusMessage(MESSAGES.textCopied);
      setErrorMessage("");
    } catch {
      setErrorMessage(MESSAGES.copyUnavailable);
    }
  };

  const chooseFile = async (file: File | null) => {
    const choice = ++latestChoice.current;
    clearMessages();
    setProgress(0);
    setChosenFile(null);
    if (!file) return;
    try {
      // Validation lives in the files module, so the first choice is what loads it.
      const files = await loadFiles();
      if (choice !== latestChoice.current) return;
      files.validateFile(file.name, file.size);
      setChosenFile(file);
    } catch (refusal) {
      if (choice !== latestChoice.current) return;
      setErrorMessage(refusal instanceof Error ? refusal.message : String(refusal));
    }
  };

  const removeFile = () => {
    dropZone.current?.focus();
    latestChoice.current++;
    setChosenFile(null);
    setProgress(0);
    clearMessages();
  };

  const convertAndSave = async () => {
    if (!chosenFile || conversionRunning.current) return;
    const file = chosenFile;
    const id = converterId;
    conversionRunning.current = true;
    // Every control of the file panel is disabled while the conversion runs; the panel's own
    // tab stays usable, so focus waits there instead of falling out of the page.
    if (document.activeElement?.closest("#file-panel")) fileTab.current?.focus();
    setConverting(true);
    clearMessages();
    try {
      const converted = await convertFile(file, id, setProgress);
      const name = unicodeFileName(file.name);
      const saved = await saveBlob(converted, name);
      setStatusMessage(saved ? MESSAGES.convertedAndSaved + name : MESSAGES.saveCancelled);
    } catch (failure) {
      setErrorMessage(conversionFailure(failure));
      setProgress(0);
    } finally {
      conversionRunning.current = false;
      setConverting(false);
    }
  };

  useEffect(() => {
    if (converting) {
      tabHeldFocus.current = document.activeElement === fileTab.current;
    } else if (tabHeldFocus.current) {
      tabHeldFocus.current = false;
      fileTab.current?.focus();
    }
  }, [converting]);

  const showTab = (next: Mode) => {
    setMode(next);
    clearMessages();
  };

  const message = errorMessage || statusMessage;

  return (
    <div className={sidebarOpen ? "app-shell" : "app-shell sidebar-hidden"}>
      <Sidebar
        registry={engine.registry}
        open={sidebarOpen}
        fontFilter={fontFilter}
        converterId={converterId}
        converting={converting}
        onFilter={setFontFilter}
        onSelect={selectConverter}
      />
      <div className="main-shell">
        <header className="topbar">
          <button
            type="button"
            className="sidebar-toggle"
            aria-label="Toggle sidebar"
            aria-expanded={sidebarOpen}
            onClick={() => setSidebarOpen(!sidebarOpen)}
          >
            <SidebarIcon />
          </button>
          <div className="window-title">
            <h1>Qarvo Converter</h1>
            <span>{`${selectedEntry.name} to Unicode`}</span>
          </div>
          <div className="toolbar-spacer" />
          <span className="privacy">
            <PadlockIcon />
            Offline
          </span>
        </header>
        <main>
          <section className="converter" aria-label="Legacy font converter">
            <div className="converter-toolbar">
              <div className="tabs" role="tablist" aria-label="Conversion mode">
                <button
                  type="button"
                  role="tab"
                  id="text-tab"
                  aria-controls="text-panel"
                  aria-selected={mode === "text"}
                  className={mode === "text" ? "active" : undefined}
                  onClick={() => showTab("text")}
                >
                  <span>Text converter</span>
                </button>
                <button
                  type="button"
                  role="tab"
                  id="file-tab"
                  ref={fileTab}
                  aria-controls="file-panel"
                  aria-selected={mode === "file"}
                  className={mode === "file" ? "active" : undefined}
                  onClick={() => showTab("file")}
                >
                  <span>File converter</span>
                </button>
              </div>
              <label className="text-size" htmlFor="text-size">
                <span aria-hidden="true">A</span>
                <input
                  type="range"
                  id="text-size"
                  min={16}
                  max={40}
                  step={1}
                  value={textSize}
                  aria-label="Text size"
                  onChange={(event) => setTextSize(Number(event.target.value))}
                />
                <span aria-hidden="true">A</span>
              </label>
            </div>
            <div className="font-bar">
              <label htmlFor="source-font">
                Source font
                <select
                  id="source-font"
                  value={converterId}
                  disabled={converting}
                  onChange={(event) => selectConverter(event.target.value)}
                >
                  {engine.registry.map((entry) => (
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
            {mode === "text" ? (
              <TextPanel
                legacyText={legacyText}
                unicodeText={unicodeText}
                sourceName={selectedEntry.name}
                outputFont={engine.outputFontFor(converterId)}
                textSize={textSize}
                onLegacyText={(text) => {
                  setLegacyText(text);
                  setStatusMessage("");
                }}
                legacyBox={legacyBox}
                onClear={() => {
                  legacyBox.current?.focus();
                  setLegacyText("");
                  setStatusMessage("");
                }}
                onSave={saveText}
                onCopy={copyUnicode}
              />
            ) : (
              <FilePanel
                chosenFile={chosenFile}
                converting={converting}
                progress={progress}
                sourceName={selectedEntry.name}
                fileInput={fileInput}
                dropZone={dropZone}
                onChoose={chooseFile}
                onRemove={removeFile}
                onConvert={convertAndSave}
              />
            )}
          </section>
          <div className="message" role={errorMessage ? "alert" : "status"} aria-live="polite">
            {message}
          </div>
          <footer className="footer">
            <span>{`${engine.registry.length} legacy fonts supported`}</span>
            <span>Unicode · UTF-8</span>
          </footer>
        </main>
      </div>
    </div>
  );
}

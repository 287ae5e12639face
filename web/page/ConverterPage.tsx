// The application's one page component: it holds the interface state shared by both modes and
// renders the whole window from it; file mode's own state lives in useFileConversion. The output
// follows the legacy text on every render, converted again only where the text changed
// (liveConversion.ts).
import { useLayoutEffect, useRef, useState } from "react";
import { restartNotice } from "../host/restartNotice";
import { saveBlob } from "../host/saveBlob";
import { savesRestored } from "../host/savesRestored";
import type { Engine } from "./engine";
import { FilePanel } from "./FilePanel";
import { FontBar } from "./FontBar";
import { liveConversion } from "./liveConversion";
import { PadlockIcon, SidebarIcon } from "./icons";
import { MESSAGES } from "./messages";
import { ModeTabs, type Mode } from "./ModeTabs";
import { Sidebar } from "./Sidebar";
import { TextPanel } from "./TextPanel";
import { useFileConversion } from "./useFileConversion";

export interface ConverterPageProps {
  engine: Engine;
}

export function ConverterPage({ engine }: ConverterPageProps) {
  const [fontFilter, setFontFilter] = useState("");
  const [sidebarOpen, setSidebarOpen] = useState(true);
  const [textSize, setTextSize] = useState(24);
  const [converterId, setConverterId] = useState(() => engine.registry[0].id);
  const [mode, setMode] = useState<Mode>("text");
  const [legacyText, setLegacyText] = useState("");
  const [statusMessage, setStatusMessage] = useState("");
  const [errorMessage, setErrorMessage] = useState("");
  // The text box is read once at take-over, and takes the focus back after "Clear".
  const legacyBox = useRef<HTMLTextAreaElement | null>(null);

  const clearMessages = () => {
    setStatusMessage("");
    setErrorMessage("");
  };
  const files = useFileConversion(converterId, { clearMessages, setStatusMessage, setErrorMessage });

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

  const selectConverter = (id: string) => {
    setConverterId(id);
    clearMessages();
    files.resetProgress();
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
        converting={files.converting}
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
              <ModeTabs mode={mode} fileTab={files.fileTab} onShow={showTab} />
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
            <FontBar
              registry={engine.registry}
              converterId={converterId}
              converting={files.converting}
              onSelect={selectConverter}
            />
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
                chosenFile={files.chosenFile}
                converting={files.converting}
                progress={files.progress}
                sourceName={selectedEntry.name}
                fileInput={files.fileInput}
                dropZone={files.dropZone}
                onChoose={files.chooseFile}
                onRemove={files.removeFile}
                onConvert={files.convertAndSave}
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

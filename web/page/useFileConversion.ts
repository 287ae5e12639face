// File mode's state and handlers: the chosen file, its validation, and one conversion at a time
// whose output goes where it is saved while it is made (conversionOutput.ts), then the save.
// The message line is the page's, shared with text mode, so its setters come in from there.
import { useEffect, useRef, useState } from "react";
import { openConversionOutput } from "../host/conversionOutput";
import { saveBlob } from "../host/saveBlob";
import { convertFile } from "./fileConversion";
import { conversionFailure, MESSAGES } from "./messages";
import { unicodeFileName } from "./textMetrics";
import { loadFiles } from "./wasmModules";

export interface MessageLine {
  clearMessages: () => void;
  setStatusMessage: (message: string) => void;
  setErrorMessage: (message: string) => void;
}

export function useFileConversion(converterId: string, messages: MessageLine) {
  const { clearMessages, setStatusMessage, setErrorMessage } = messages;
  const [chosenFile, setChosenFile] = useState<File | null>(null);
  const [converting, setConverting] = useState(false);
  const [progress, setProgress] = useState(0);
  const fileInput = useRef<HTMLInputElement | null>(null);
  // Both receive the keyboard focus when an action disables the control that held it.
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
    let output;
    let saved = false;
    try {
      output = await openConversionOutput();
      const { mediaType } = await convertFile(file, id, {
        onProgress: setProgress,
        onPiece: output.add,
        asBlobs: output.asBlobs,
        signal: output.refused,
      });
      // A piece the host refused after the last step fails the save before any dialog.
      output.refused.throwIfAborted();
      const name = unicodeFileName(file.name);
      saved = await saveBlob(output.content(mediaType), name);
      setStatusMessage(saved ? MESSAGES.convertedAndSaved + name : MESSAGES.saveCancelled);
    } catch (failure) {
      setErrorMessage(conversionFailure(failure));
      setProgress(0);
    } finally {
      // Unless the file was written, nothing of it stays behind, on the host or here.
      if (!saved) output?.discard();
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

  return {
    chosenFile,
    converting,
    progress,
    resetProgress: () => setProgress(0),
    chooseFile,
    removeFile,
    convertAndSave,
    fileInput,
    dropZone,
    fileTab,
  };
}

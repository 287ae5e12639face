// Every text the message line shows, apart from a refused file's own message.
export const MESSAGES = {
  engineUnavailable: "The converter could not start. Please restart Qarvo Converter.",
  filesUnavailable: "The file converter could not be loaded. Please choose the file again.",
  textSaved: "Unicode text saved.",
  textSaveFailed: "Could not save the text. Please try again.",
  textCopied: "Unicode text copied.",
  copyUnavailable: "Copy unavailable. Select the output text to copy, or save it as a file.",
  convertedAndSaved: "Converted and saved ",
  saveCancelled: "Conversion finished. Save cancelled; you can try again.",
  conversionFailed: "Conversion failed. ",
  checkYourFile: "Please check your file and try again.",
} as const;

// A host refusal arrives as bare text, not an Error: only Errors carry a message worth showing.
export function conversionFailure(failure: unknown): string {
  return (
    MESSAGES.conversionFailed +
    (failure instanceof Error ? failure.message : MESSAGES.checkYourFile)
  );
}

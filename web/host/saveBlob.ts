// The page's one way of writing a result: the host's save dialog and file write inside the
// desktop window, a download everywhere else. Answers true when saved (or handed to the
// browser), false when the user cancelled; every failure reaches the caller unchanged.
export const DOWNLOAD_URL_LIFETIME_MS = 60000;

// The part after the last ".", or the whole name when it has none.
export function fileExtension(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  return dot < 0 ? fileName : fileName.slice(dot + 1);
}

export async function saveBlob(content: Blob, fileName: string): Promise<boolean> {
  const host = await import("./invoke");
  if (host.isDesktopHost()) return saveThroughHost(content, fileName);
  return download(content, fileName);
}

async function saveThroughHost(content: Blob, fileName: string): Promise<boolean> {
  const dialog = await import("./dialog");
  const fs = await import("./fs");
  const extension = fileExtension(fileName);
  const path = await dialog.save({
    defaultPath: fileName,
    filters: [{ name: extension.toUpperCase(), extensions: [extension] }],
  });
  if (!path) return false;
  const bytes = new Uint8Array(await content.arrayBuffer());
  await fs.writeFile(path, bytes);
  return true;
}

function download(content: Blob, fileName: string): boolean {
  const url = URL.createObjectURL(content);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFETIME_MS);
  return true;
}

// The page's one way of writing a result: the host's save dialog and file write inside the
// desktop window, a download everywhere else. Answers true when saved (or handed to the
// browser), false when the user cancelled; every failure reaches the caller unchanged.
import { isHostBody, type HostBody } from "./hostBody";

export const DOWNLOAD_URL_LIFETIME_MS = 60000;

// The part after the last ".", or the whole name when it has none.
export function fileExtension(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  return dot < 0 ? fileName : fileName.slice(dot + 1);
}

// A converted file as the pieces it was produced in, in order. Bytes already at hand are saved as
// they are: wrapped in a Blob, a large file would be copied into it and read back out of it
// before the host sees one byte.
export interface ConvertedPieces {
  pieces: readonly Uint8Array[];
  mediaType: string;
}

// A body the host already holds (HostBody) is only placed by the write.
export type SaveContent = Blob | ConvertedPieces | HostBody;

// Known to its callers by this name; what it saves is a Blob, converted pieces or a host body.
export async function saveBlob(content: SaveContent, fileName: string): Promise<boolean> {
  const host = await import("./invoke");
  if (host.isDesktopHost() || isHostBody(content)) return saveThroughHost(content, fileName);
  return download(asBlob(content), fileName);
}

function asBlob(content: Blob | ConvertedPieces): Blob {
  if (content instanceof Blob) return content;
  return new Blob([...content.pieces] as BlobPart[], { type: content.mediaType });
}

async function bodyOf(content: SaveContent): Promise<HostBody | readonly Uint8Array[]> {
  if (content instanceof Blob) return [new Uint8Array(await content.arrayBuffer())];
  return isHostBody(content) ? content : content.pieces;
}

async function saveThroughHost(content: SaveContent, fileName: string): Promise<boolean> {
  const dialog = await import("./dialog");
  const fs = await import("./fs");
  const extension = fileExtension(fileName);
  const path = await dialog.save({
    defaultPath: fileName,
    filters: [{ name: extension.toUpperCase(), extensions: [extension] }],
  });
  if (!path) return false;
  await fs.writeFile(path, await bodyOf(content));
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

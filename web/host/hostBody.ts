// A request body that the host receives while it is still being made: a converted file goes to
// the host piece by piece as the conversion makes it, and the save dialog's answer then only
// places what the host already holds.
export interface HostBody {
  // Sends bytes to the offset `at` of the body, by default right after the furthest bytes sent;
  // resolves once the host holds them. The bridge bounds what is in flight, so a caller need not
  // wait between calls. Bytes may be placed apart, leaving gaps: the host closes them up, keeping
  // the order of the offsets, and refuses bytes that overlap. A refusal rejects with the host's
  // bare text and fails the body: every later append rejects too.
  append(bytes: Uint8Array, at?: number): Promise<void>;
  // Gives the body up: the host deletes what it had. Safe at any time, also twice.
  discard(): Promise<void>;
}

export function isHostBody(value: unknown): value is HostBody {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as HostBody).append === "function" &&
    typeof (value as HostBody).discard === "function"
  );
}

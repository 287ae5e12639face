// Frees bytes at once instead of at the next garbage collection, which a thread that allocates
// little starts seldom, however much memory lies dead: bytes that came from another thread are not
// counted towards it at all. The bytes must be done with; where the engine cannot free them so
// (no ArrayBuffer.prototype.transfer), they are left to the collector.
export function letGo(bytes: Uint8Array | ArrayBuffer) {
  const buffer = (ArrayBuffer.isView(bytes) ? bytes.buffer : bytes) as ArrayBuffer & {
    transfer?: (length: number) => ArrayBuffer;
  };
  buffer.transfer?.(0);
}

// Zip archives for the Node tests and benchmarks, built with Node's own zlib: deflated or stored
// entries, and sizes declared in ZIP64 extra fields whatever the entries really hold.
import { deflateRawSync, crc32 } from 'node:zlib';

const SATURATED = 0xffffffff;
const enc = new TextEncoder();

// entries: [{ name, data (string or bytes), store?, declared? }]. `declared` (a BigInt)
// replaces the uncompressed size in the directory record, written in a ZIP64 extra field with
// saturated 32-bit fields, as a ZIP64 writer records it.
export function zip(entries) {
  const local = [];
  const central = [];
  let offset = 0;
  for (const { name, data, store = false, declared } of entries) {
    const n = enc.encode(name);
    const plain = typeof data === 'string' ? enc.encode(data) : data;
    const packed = store ? plain : deflateRawSync(plain, { level: 9 });
    const crc = crc32(plain);
    const method = store ? 0 : 8;
    const head = new DataView(new ArrayBuffer(30));
    head.setUint32(0, 0x04034b50, true);
    head.setUint16(4, 20, true);
    head.setUint16(8, method, true);
    head.setUint32(14, crc, true);
    head.setUint32(18, packed.length, true);
    head.setUint32(22, declared === undefined ? plain.length : SATURATED, true);
    head.setUint16(26, n.length, true);
    const extra = new DataView(new ArrayBuffer(declared === undefined ? 0 : 12));
    if (declared !== undefined) {
      extra.setUint16(0, 0x0001, true);
      extra.setUint16(2, 8, true);
      extra.setBigUint64(4, declared, true);
    }
    const dir = new DataView(new ArrayBuffer(46));
    dir.setUint32(0, 0x02014b50, true);
    dir.setUint16(4, 45, true);
    dir.setUint16(6, 20, true);
    dir.setUint16(10, method, true);
    dir.setUint32(16, crc, true);
    dir.setUint32(20, packed.length, true);
    dir.setUint32(24, declared === undefined ? plain.length : SATURATED, true);
    dir.setUint16(28, n.length, true);
    dir.setUint16(30, extra.byteLength, true);
    dir.setUint32(42, offset, true);
    local.push(new Uint8Array(head.buffer), n, packed);
    central.push(new Uint8Array(dir.buffer), n, new Uint8Array(extra.buffer));
    offset += 30 + n.length + packed.length;
  }
  const dirSize = central.reduce((s, p) => s + p.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, dirSize, true);
  end.setUint32(16, offset, true);
  const parts = [...local, ...central, new Uint8Array(end.buffer)];
  const out = new Uint8Array(parts.reduce((s, p) => s + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

// The window's conversion without the window: the same files module and document in Node, driven
// as the page's worker drives it (pieces taken as they are made), so the window's time can be told
// apart from the conversion's own. Prints the figures beside the conversion goals: the module and
// the pieces together within input + output + 2 x the largest inflated part.
// Usage: node convert_in_node.mjs <document> [wasm folder] [figures.json]
import { readFileSync, writeFileSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { inflateRawSync } from 'node:zlib';
import { convertInPieces } from '../convert_in_pieces.mjs';

const [doc, wasmDir = 'build/wasm', figures] = process.argv.slice(2);
const { default: factory } = await import(join(resolve(wasmDir), 'qarvo_files.mjs'));
const files = await factory({ wasmBinary: readFileSync(join(wasmDir, 'qarvo_files.wasm')) });
const bytes = new Uint8Array(readFileSync(doc));
const before = files.HEAPU8.length;

// The largest entry inflated, read from the local headers (the documents here carry their sizes
// there).
function largestPart(zip) {
  const view = Buffer.from(zip.buffer, zip.byteOffset, zip.length);
  let largest = 0;
  for (let at = 0; view.readUInt32LE(at) === 0x04034b50;) {
    const method = view.readUInt16LE(at + 8);
    const packed = view.readUInt32LE(at + 18);
    const start = at + 30 + view.readUInt16LE(at + 26) + view.readUInt16LE(at + 28);
    const data = view.subarray(start, start + packed);
    largest = Math.max(largest, method === 8 ? inflateRawSync(data).length : data.length);
    at = start + packed;
  }
  return largest;
}

const start = performance.now();
const pieces = convertInPieces(files, bytes, basename(doc));
const seconds = (performance.now() - start) / 1000;
const out = pieces.reduce((n, p) => n + p.length, 0);
const grown = files.HEAPU8.length - before;
const goal = bytes.length + out + 2 * largestPart(bytes);
const mb = (n) => `${Math.round(n / 2 ** 20)} MB`;
console.log(`node, same document, same run: conversion ${seconds.toFixed(2)} s; module grew ` +
  `${mb(grown)} + pieces ${mb(out)} = ${mb(grown + out)} (goal <= ${mb(goal)}: input + output + ` +
  `2 x largest part); ${pieces.length} pieces, output ${out} bytes`);
if (figures) writeFileSync(figures, JSON.stringify({ seconds, grown, out, pieces: pieces.length }));

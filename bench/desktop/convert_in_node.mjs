// The window's conversion without the window: the same files module and document in Node, stepped
// as the page steps it, so the window's time can be told apart from the conversion's own.
// Usage: node convert_in_node.mjs <document> [wasm folder]
import { readFileSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const [doc, wasmDir = 'build/wasm'] = process.argv.slice(2);
const { default: factory } = await import(join(resolve(wasmDir), 'qarvo_files.mjs'));
const files = await factory({ wasmBinary: readFileSync(join(wasmDir, 'qarvo_files.wasm')) });
const bytes = new Uint8Array(readFileSync(doc));
const start = performance.now();
const job = files.startConversion(basename(doc), bytes.length, 'knu');
job.setContents(bytes);
while (!job.done) job.step();
const converted = performance.now();
const out = job.result().bytes.length;
const copied = performance.now();
job.delete();
console.log(`node: conversion ${((converted - start) / 1000).toFixed(2)} s, result out of the ` +
  `module ${((copied - converted) / 1000).toFixed(2)} s, module memory ` +
  `${Math.round(files.HEAPU8.length / 2 ** 20)} MB, output ${out} bytes`);

#!/usr/bin/env node
// Prints the Brotli-compressed size of the scripts each entry page loads before it can render:
// its entry chunk and everything that chunk imports statically.
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const dist = resolve(
  process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '../../dist'),
);
const manifest = JSON.parse(readFileSync(join(dist, '.vite/manifest.json'), 'utf8'));

export function initialChunks(manifest, entryKey) {
  const seen = new Set();
  const visit = (key) => {
    if (seen.has(key)) return;
    seen.add(key);
    for (const imported of manifest[key].imports ?? []) visit(imported);
  };
  visit(entryKey);
  return [...seen].map((key) => manifest[key].file);
}

function brotliSize(file) {
  const bytes = readFileSync(join(dist, file));
  const compressed = brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
  return { raw: bytes.length, brotli: compressed.length };
}

const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

const entries = Object.entries(manifest).filter(
  ([key, chunk]) => chunk.isEntry && key.endsWith('.html'),
);
for (const [key] of entries) {
  const files = initialChunks(manifest, key);
  const sizes = files.map((file) => ({ file, ...brotliSize(file) }));
  const total = sizes.reduce(
    (sum, size) => ({ raw: sum.raw + size.raw, brotli: sum.brotli + size.brotli }),
    {
      raw: 0,
      brotli: 0,
    },
  );
  console.log(
    `/${key}: initial scripts ${kib(total.brotli)} brotli (${kib(total.raw)} raw, ${files.length} files)`,
  );
  for (const size of sizes)
    console.log(`  ${size.file}  ${kib(size.brotli)} brotli  ${kib(size.raw)} raw`);
}

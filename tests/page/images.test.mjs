// The committed page images are the ones data/page/make_page_images.py draws. PNG pixels are
// compared after inflating, so that another zlib's choice of compression cannot fail the test.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';
import { root } from './harness.mjs';

function pngContent(bytes) {
  const parts = [];
  let idat = Buffer.alloc(0);
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IDAT') idat = Buffer.concat([idat, data]);
    else parts.push(kind + data.toString('hex'));
    at += 12 + length;
  }
  return { parts, pixels: zlib.inflateSync(idat).toString('hex') };
}

test('the committed images are what the drawing script makes', () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'page-images-'));
  try {
    execFileSync('python3', [path.join(root, 'data/page/make_page_images.py'), folder]);
    const drawn = fs.readdirSync(folder).sort();
    const committed = fs.readdirSync(path.join(root, 'data/page')).filter((f) => /\.(png|gif)$/i.test(f)).sort();
    assert.deepEqual(committed, drawn);
    for (const name of drawn) {
      const fresh = fs.readFileSync(path.join(folder, name));
      const kept = fs.readFileSync(path.join(root, 'data/page', name));
      if (name.endsWith('.PNG')) assert.deepEqual(pngContent(kept), pngContent(fresh), name);
      else assert.ok(kept.equals(fresh), name);
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('the committed program icon is what its drawing script makes', () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'app-icon-'));
  try {
    const fresh = path.join(folder, 'noxwatch.ico');
    execFileSync('python3', [path.join(root, 'data/app_icon/make_app_icon.py'), fresh]);
    assert.ok(fs.readFileSync(path.join(root, 'data/app_icon/noxwatch.ico')).equals(fs.readFileSync(fresh)));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// @ts-check
// Writes the page's two binary assets into frontend/static: the zero-width marker font of the
// scribble pad and the favicon. Run by hand when they change; the outputs are committed.
import { writeFileSync, mkdirSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const staticDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'static');

class Writer {
  constructor() {
    this.bytes = [];
  }
  u8(v) {
    this.bytes.push(v & 0xff);
    return this;
  }
  u16(v) {
    return this.u8(v >> 8).u8(v);
  }
  i16(v) {
    return this.u16(v < 0 ? v + 0x10000 : v);
  }
  u32(v) {
    return this.u16(Math.floor(v / 0x10000) & 0xffff).u16(v & 0xffff);
  }
  raw(list) {
    for (const v of list) this.u8(v);
    return this;
  }
  buffer() {
    return Buffer.from(this.bytes);
  }
}

function checksum(buf) {
  const padded = Buffer.concat([buf, Buffer.alloc((4 - (buf.length % 4)) % 4)]);
  let sum = 0;
  for (let i = 0; i < padded.length; i += 4) sum = (sum + padded.readUInt32BE(i)) >>> 0;
  return sum;
}

function markerFont() {
  const family = 'QuorvelMarkdownGhost';
  const markers = ['*', '=', '`'].map((c) => c.charCodeAt(0)).sort((a, b) => a - b);
  const numGlyphs = 2; // .notdef (a box) and one empty glyph of zero advance for every marker

  const notdef = new Writer()
    .i16(1)
    .i16(50)
    .i16(0)
    .i16(450)
    .i16(700) // one contour and its bounds
    .u16(3) // last point of the contour
    .u16(0) // no instructions
    .raw([1, 1, 1, 1]) // four on-curve points, full-size coordinates
    .i16(50)
    .i16(400)
    .i16(0)
    .i16(-400)
    .i16(0)
    .i16(0)
    .i16(700)
    .i16(0)
    .buffer();
  const glyf = Buffer.concat([notdef, Buffer.alloc(notdef.length % 2)]);
  const loca = new Writer()
    .u16(0)
    .u16(glyf.length / 2)
    .u16(glyf.length / 2)
    .buffer();

  const head = new Writer()
    .u32(0x00010000)
    .u32(0x00010000)
    .u32(0)
    .u32(0x5f0f3cf5)
    .u16(0x000b)
    .u16(1000)
    .u32(0)
    .u32(0)
    .u32(0)
    .u32(0) // created and modified: fixed so the file is reproducible
    .i16(0)
    .i16(0)
    .i16(450)
    .i16(700)
    .u16(0)
    .u16(8)
    .i16(2)
    .i16(0)
    .i16(0)
    .buffer();
  const hhea = new Writer()
    .u32(0x00010000)
    .i16(800)
    .i16(-200)
    .i16(0)
    .u16(500)
    .i16(0)
    .i16(0)
    .i16(450)
    .i16(1)
    .i16(0)
    .i16(0)
    .i16(0)
    .i16(0)
    .i16(0)
    .i16(0)
    .i16(0)
    .u16(numGlyphs)
    .buffer();
  const hmtx = new Writer().u16(500).i16(50).u16(0).i16(0).buffer();
  const maxp = new Writer()
    .u32(0x00010000)
    .u16(numGlyphs)
    .u16(4)
    .u16(1)
    .u16(0)
    .u16(0)
    .u16(2)
    .u16(0)
    .u16(0)
    .u16(0)
    .u16(0)
    .u16(0)
    .u16(0)
    .u16(0)
    .u16(0)
    .buffer();

  const segments = [
    ...markers.map((c) => ({ start: c, end: c, delta: 1 - c })),
    { start: 0xffff, end: 0xffff, delta: 1 },
  ];
  const segX2 = segments.length * 2;
  const searchRange = 2 * 2 ** Math.floor(Math.log2(segments.length));
  const sub = new Writer()
    .u16(4)
    .u16(16 + 8 * segments.length)
    .u16(0)
    .u16(segX2)
    .u16(searchRange)
    .u16(Math.log2(searchRange / 2))
    .u16(segX2 - searchRange);
  for (const s of segments) sub.u16(s.end);
  sub.u16(0);
  for (const s of segments) sub.u16(s.start);
  for (const s of segments) sub.u16((s.delta + 0x10000) & 0xffff);
  for (const _ of segments) sub.u16(0);
  const cmap = Buffer.concat([
    new Writer().u16(0).u16(2).u16(0).u16(3).u32(20).u16(3).u16(1).u32(20).buffer(),
    sub.buffer(),
  ]);

  /** @type {[number, string][]} */
  const names = [
    [1, family],
    [2, 'Regular'],
    [3, `${family} Regular 1.0`],
    [4, family],
    [5, 'Version 1.0'],
    [6, family],
  ];
  const strings = names.map(([, text]) => Buffer.from(text, 'utf16le').swap16());
  const nameHeader = new Writer()
    .u16(0)
    .u16(names.length)
    .u16(6 + 12 * names.length);
  let offset = 0;
  names.forEach(([id], i) => {
    nameHeader.u16(3).u16(1).u16(0x409).u16(id).u16(strings[i].length).u16(offset);
    offset += strings[i].length;
  });
  const name = Buffer.concat([nameHeader.buffer(), ...strings]);

  const post = new Writer()
    .u32(0x00030000)
    .u32(0)
    .i16(-100)
    .i16(50)
    .u32(0)
    .u32(0)
    .u32(0)
    .u32(0)
    .u32(0)
    .buffer();
  const os2 = new Writer()
    .u16(4)
    .i16(0)
    .u16(400)
    .u16(5)
    .u16(0)
    .i16(650)
    .i16(600)
    .i16(0)
    .i16(75)
    .i16(650)
    .i16(600)
    .i16(0)
    .i16(350)
    .i16(50)
    .i16(250)
    .i16(0)
    .raw([2, 0, 5, 3, 0, 0, 0, 0, 0, 0])
    .u32(1)
    .u32(0)
    .u32(0)
    .u32(0)
    .raw([...Buffer.from('QRVL')])
    .u16(0x0040)
    .u16(markers[0])
    .u16(markers[markers.length - 1])
    .i16(800)
    .i16(-200)
    .i16(0)
    .u16(800)
    .u16(200)
    .u32(1)
    .u32(0)
    .i16(500)
    .i16(700)
    .u16(0)
    .u16(32)
    .u16(1)
    .buffer();

  const tables = { 'OS/2': os2, cmap, glyf, head, hhea, hmtx, loca, maxp, name, post };
  const tags = Object.keys(tables).sort();
  const power = 2 ** Math.floor(Math.log2(tags.length));
  const directory = new Writer()
    .u32(0x00010000)
    .u16(tags.length)
    .u16(power * 16)
    .u16(Math.log2(power))
    .u16(tags.length * 16 - power * 16);
  let position = 12 + 16 * tags.length;
  const bodies = [];
  let headOffset = 0;
  for (const tag of tags) {
    const data = tables[tag];
    directory
      .raw([...Buffer.from(tag)])
      .u32(checksum(data))
      .u32(position)
      .u32(data.length);
    if (tag === 'head') headOffset = position;
    const padded = Buffer.concat([data, Buffer.alloc((4 - (data.length % 4)) % 4)]);
    bodies.push(padded);
    position += padded.length;
  }
  const font = Buffer.concat([directory.buffer(), ...bodies]);
  font.writeUInt32BE((0xb1b0afba - checksum(font)) >>> 0, headOffset + 8);
  return font;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type), data]);
  const out = Buffer.alloc(8 + data.length + 4);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crc32(body), 8 + data.length);
  return out;
}

/** A 32 by 32 icon: the logo's rounded square with its ink drop, drawn by distance tests. */
function favicon() {
  const size = 32;
  const rows = [];
  const surface = [15, 23, 42];
  const ink = [99, 102, 241];
  for (let y = 0; y < size; y++) {
    const row = [0];
    for (let x = 0; x < size; x++) {
      const cx = Math.max(7, Math.min(size - 8, x + 0.5));
      const cy = Math.max(7, Math.min(size - 8, y + 0.5));
      const inside = Math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= 7;
      const inDrop = Math.hypot((x + 0.5 - 16) / 7, (y + 0.5 - 17.5) / 8.5) <= 1 && y >= 7;
      const color = inDrop ? ink : surface;
      row.push(...color, inside ? 255 : 0);
    }
    rows.push(Buffer.from(row));
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows), { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

mkdirSync(join(staticDir, 'fonts'), { recursive: true });
writeFileSync(join(staticDir, 'fonts', 'QuorvelMarkdownGhost.ttf'), markerFont());
writeFileSync(join(staticDir, 'favicon.png'), favicon());

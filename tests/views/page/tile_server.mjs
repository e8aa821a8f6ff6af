// A local server for the map page tests: the page files as the program embeds them, tile
// settings pointing back here, and generated PNG tiles. Listens on 127.0.0.1 only.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

// A 256 x 256 tile: a pale colour per layer and tile, a grid, and a darker "road" band.
export function tilePng(layer, z, x, y) {
  const w = 256;
  const raw = Buffer.alloc((w * 3 + 1) * w);
  const base = layer === 0 ? [236, 232, 220] : [214, 228, 240];
  const shade = ((x + y) & 1) * 10 + (z % 3) * 4;
  for (let row = 0; row < w; row++) {
    const o = row * (w * 3 + 1);
    raw[o] = 0;
    for (let col = 0; col < w; col++) {
      let [r, g, b] = base.map((v) => v - shade);
      if (row % 64 === 0 || col % 64 === 0) [r, g, b] = [200, 200, 200];
      if (Math.abs(row - col) < 4) [r, g, b] = [250, 250, 250];
      if (row < 2 || col < 2) [r, g, b] = [150, 150, 150];
      raw[o + 1 + col * 3] = r;
      raw[o + 2 + col * 3] = g;
      raw[o + 3 + col * 3] = b;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(w, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", zlib.deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const MIME = {
  ".html": "text/html", ".js": "application/javascript", ".css": "text/css",
  ".png": "image/png", ".svg": "image/svg+xml",
};

// webDir holds map/… as embedded; `layers` are [{name, attribution}] served at /tiles/<i>/.
export async function startServer(webDir, layers) {
  const tileRequests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const tile = /^\/tiles\/(\d+)\/(\d+)\/(\d+)\/(\d+)\.png$/.exec(url.pathname);
    if (tile) {
      const [layer, z, x, y] = tile.slice(1).map(Number);
      tileRequests.push({ layer, z, x, y, agent: req.headers["user-agent"] });
      res.writeHead(200, { "Content-Type": "image/png", "Cache-Control": "max-age=86400" });
      res.end(tilePng(layer, z, x, y));
      return;
    }
    if (url.pathname === "/map/settings.js") {
      const port = server.address().port;
      const list = layers.map((l, i) => ({
        name: l.name, attribution: l.attribution, maxZoom: 19,
        url: `http://127.0.0.1:${port}/tiles/${i}/{z}/{x}/{y}.png`,
      }));
      res.writeHead(200, { "Content-Type": "application/javascript" });
      res.end(`var kavrinTileLayers = ${JSON.stringify(list)};\n`);
      return;
    }
    const rel = url.pathname === "/324" ? "map/324.html" : url.pathname.slice(1);
    const file = path.join(webDir, rel);
    if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": MIME[path.extname(file)] || "application/octet-stream" });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    tileRequests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

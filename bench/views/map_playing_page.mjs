// What the map page costs while a clip plays: the host sends the clip's track once, then a
// position a second (MoveTo and ShowNotice(false), as its tick does at 1x). The CPU of every
// Chromium process (browser, renderer, GPU) is read from /proc over the measured seconds and
// given in cores (this script's own CPU included; it only sends the texts), for clips of
// 1, 60 and 240 minutes (or KAVRIN_TRACK_MINUTES="1 60 240"), KAVRIN_PLAY_SECONDS each (30).
// Copied next to the page tests at configure time; run by hand from
// build/<preset>/tests/views/page:
//   KAVRIN_MAP_WEB_DIR=… KAVRIN_MAP_SCRIPT_SAMPLE=…/map_script_sample node map_playing_page.mjs
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { chromium } from "playwright-core";
import { startServer } from "./tile_server.mjs";

const minutesList = (process.env.KAVRIN_TRACK_MINUTES || "1 60 240").split(/\s+/).map(Number);
const seconds = Number(process.env.KAVRIN_PLAY_SECONDS || 30);
const ticks = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());

// The process and all its descendants.
function tree(root) {
  const children = new Map();
  for (const d of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch { /* gone */ }
  }
  const out = [];
  const walk = (p) => { out.push(p); for (const c of children.get(p) || []) walk(c); };
  walk(root);
  return out;
}

function cpuSeconds(pids) {
  let t = 0;
  for (const p of pids) {
    try {
      const f = fs.readFileSync(`/proc/${p}/stat`, "utf8").split(") ")[1].split(" ");
      t += (Number(f[11]) + Number(f[12])) / ticks;  // utime, stime
    } catch { /* gone */ }
  }
  return t;
}

const browser = await chromium.launch({
  executablePath: process.env.KAVRIN_CHROMIUM || "/usr/bin/chromium", headless: true,
  args: ["--no-sandbox"] });
const server = await startServer(process.env.KAVRIN_MAP_WEB_DIR, [{ name: "Road", attribution: "" }]);
const root = process.pid;  // the browser is a child of this script
for (const minutes of minutesList) {
  const sample = JSON.parse(execFileSync(process.env.KAVRIN_MAP_SCRIPT_SAMPLE,
    ["track-minutes", String(minutes)], { encoding: "utf8", maxBuffer: 1 << 28 }));
  const page = await browser.newPage({ viewport: { width: 480, height: 300 } });
  await page.goto(`${server.origin}/324`);
  await page.waitForFunction(() => g_load);
  const run = (s) => page.evaluate((t) => { (0, eval)(t); }, s);
  await run(sample.addDrivePath);
  // Settle: the first positions load the tiles around the start.
  // Playing at 1x from the middle of the clip: the next fix every second.
  let fix = Math.floor(sample.fixes / 2);
  const step = async () => {
    await run(sample.moveTo[fix % sample.fixes]);
    await run(sample.showNoticeFalse);
    fix += 1;
  };
  for (let i = 0; i < 3; i++) { await step(); await page.waitForTimeout(1000); }
  const pids = tree(root);
  const c0 = cpuSeconds(pids), t0 = performance.now();
  for (let i = 0; i < seconds; i++) {
    const due = t0 + (i + 1) * 1000;
    await step();
    await page.waitForTimeout(Math.max(0, due - performance.now()));
  }
  const wall = (performance.now() - t0) / 1000;
  const cores = (cpuSeconds(tree(root)) - c0) / wall;
  console.log(`${minutes} min (${sample.fixes} fixes): ${cores.toFixed(3)} cores over ${wall.toFixed(1)} s`);
  await page.close();
}
await browser.close();
await server.close();

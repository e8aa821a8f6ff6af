// A 10-hour drive (36,000 fixes) drawn by the map page in headless Chromium: how long the
// host's ShowDriveRoute call runs, the longest task the page had meanwhile, and a pan and a
// zoom over the drawn route. The limit is 100 ms. Copied next to the page tests at configure
// time; run by hand from build/<preset>/tests/views/page:
//   KAVRIN_MAP_WEB_DIR=… KAVRIN_MAP_SCRIPT_SAMPLE=…/map_script_sample node drive_route_page.mjs
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";
import { startServer } from "./tile_server.mjs";

const hours = Number(process.env.KAVRIN_DRIVE_HOURS || 10);
const sample = JSON.parse(execFileSync(process.env.KAVRIN_MAP_SCRIPT_SAMPLE,
  ["drive-hours", String(hours)], { encoding: "utf8", maxBuffer: 1 << 28 }));
const browser = await chromium.launch({
  executablePath: process.env.KAVRIN_CHROMIUM || "/usr/bin/chromium", headless: true,
  args: ["--no-sandbox"] });
const server = await startServer(process.env.KAVRIN_MAP_WEB_DIR, [{ name: "Road", attribution: "" }]);
const page = await browser.newPage({ viewport: { width: 480, height: 300 } });
await page.goto(`${server.origin}/324`);
await page.waitForFunction(() => g_load);
await page.evaluate(() => {
  window.__longest = 0;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
  }).observe({ type: "longtask", buffered: true });
});
const run = async (label, script) => {
  const ms = await page.evaluate((s) => {
    const t0 = performance.now();
    (0, eval)(s);
    return performance.now() - t0;
  }, script);
  console.log(`${label}: ${ms.toFixed(1)} ms`);
};
console.log(`fixes: ${sample.fixes}, script: ${(sample.driveRoute.length / 1e6).toFixed(2)} MB, ` +
  `points drawn: ${JSON.parse(sample.driveRoute.slice(15, -2)).segments
    .reduce((n, s) => n + s.p.length, 0)}`);
await run("ShowDriveRoute", sample.driveRoute);
await run("HighlightDriveClip", "HighlightDriveClip(300);");
await run("pan", "g_map.leaflet().panBy([120, 80], { animate: false });");
await run("zoom in", "g_map.leaflet().setZoom(g_map.leaflet().getZoom() + 2, { animate: false });");
await page.waitForTimeout(500);  // let the last frame's work be reported
console.log(`longest task: ${(await page.evaluate(() => window.__longest)).toFixed(1)} ms`);
await browser.close();
await server.close();

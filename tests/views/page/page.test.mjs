// The map page (resource 324) in headless Chromium, fed with the host's own script texts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";
import { startServer } from "./tile_server.mjs";

const webDir = process.env.KAVRIN_MAP_WEB_DIR;
const sample = JSON.parse(execFileSync(process.env.KAVRIN_MAP_SCRIPT_SAMPLE, { encoding: "utf8" }));
const noticePng = process.env.KAVRIN_NOTICE_PNG;
const shotDir = path.join(process.env.KAVRIN_TEST_TMP || ".", "map-page");
const OSM_LIKE = "&copy; <a href=\"https://www.openstreetmap.org/copyright\">Local tiles</a> test";

const HOSTILE = "<img src=x onerror=\"window.__pwned=1\">Evil <b>bold</b> " +
  "<a href=\"javascript:window.__pwned=2\">js link</a> <script>window.__pwned=3</script>" +
  "<a href=\"https://tiles.example/terms?a=1&amp;b=2\" onclick=\"window.__pwned=4\">Terms</a>" +
  "<svg><a href=\"data:text/html,x\">svg</a></svg>";

let browser, oneLayer, twoLayers, hostile;
const outside = [];  // requests that would have left 127.0.0.1

before(async () => {
  browser = await chromium.launch({
    executablePath: process.env.KAVRIN_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox"],
  });
  oneLayer = await startServer(webDir, [{ name: "Road", attribution: OSM_LIKE }]);
  twoLayers = await startServer(webDir, [
    { name: "Road", attribution: OSM_LIKE },
    { name: "Sea", attribution: "Sea tiles" },
  ]);
  hostile = await startServer(webDir, [{ name: "Road", attribution: HOSTILE }]);
  fs.mkdirSync(shotDir, { recursive: true });
});

after(async () => {
  await browser?.close();
  await oneLayer?.close();
  await twoLayers?.close();
  await hostile?.close();
  assert.deepEqual(outside, [], "no request may leave the machine");
});

// A page as the map window shows it, with the host channel recorded.
async function openPage(server, { blockAdapter = false, failTiles = false } = {}) {
  const page = await browser.newPage({ viewport: { width: 480, height: 300 } });
  await page.addInitScript(() => {
    window.__hostMessages = [];
    window.webkit = { messageHandlers: { kavrinHost: {
      postMessage: (m) => window.__hostMessages.push(m) } } };
  });
  await page.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.protocol === "res:") {
      // The notice image comes from the resource library in the program; here from its source.
      return route.fulfill({ contentType: "image/png", body: fs.readFileSync(noticePng) });
    }
    if (url.hostname !== "127.0.0.1") {
      outside.push(url.href);
      return route.abort();
    }
    if (blockAdapter && url.pathname.endsWith("/map_adapter.js")) return route.abort();
    if (failTiles && url.pathname.startsWith("/tiles/")) return route.fulfill({ status: 503 });
    return route.continue();
  });
  await page.goto(`${server.origin}/324`);
  return page;
}

const first = /LatLng\(([-0-9.]+), ([-0-9.]+)\)/.exec(sample.path);
const sample0 = () => [Number(first[1]), Number(first[2])];

// Waits on a condition of this side (the servers' records), as waitForFunction does in a page.
async function waitUntil(condition, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error("condition not met in time");
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const noticeVisible = (page) =>
  page.$eval("#notice", (n) => getComputedStyle(n).visibility === "visible");
const valueOf = (page, id) => page.$eval(`#${id}`, (e) => e.getAttribute("value"));

test("Initialize runs from the map script and sets InitVal to true", async () => {
  const page = await openPage(oneLayer);
  await page.waitForFunction(() => document.getElementById("InitVal").value === "true");
  assert.equal(await page.evaluate(() => g_load), true);
  assert.deepEqual(await page.evaluate(() => [g_map.getZoom(), g_map.getCenter().lat(),
    g_map.getCenter().lng()]), [14, 35.6816663, 139.7646439]);
  await page.close();
});

test("the notice covers the map at start and ShowNotice toggles it", async () => {
  const page = await openPage(oneLayer);
  await page.waitForFunction(() => g_load);
  assert.equal(await noticeVisible(page), true);
  assert.equal(await page.$eval("#notice", (n) => getComputedStyle(n).zIndex), "5000");
  await page.evaluate(sample.showNoticeFalse);
  assert.equal(await noticeVisible(page), false);
  await page.evaluate(sample.showNoticeTrue);
  assert.equal(await noticeVisible(page), true);
  await page.close();
});

test("AddDrivePath with the host's texts draws one red polyline and the path markers", async () => {
  const page = await openPage(oneLayer);
  await page.waitForFunction(() => g_load);
  const expectedTitles = [...sample.markers.matchAll(/"title": "([^"]*)"/g)].map((m) => m[1]);
  assert.equal(expectedTitles.length, 4);  // fixes 0, 10, 20 and 24
  for (let round = 0; round < 2; round++) {  // a second call replaces, never adds
    await page.evaluate(sample.addDrivePath);
    const lines = await page.$$eval(".leaflet-overlay-pane path", (ps) => ps.map((p) => ({
      stroke: p.getAttribute("stroke"), opacity: p.getAttribute("stroke-opacity"),
      width: p.getAttribute("stroke-width"),
    })));
    assert.deepEqual(lines, [{ stroke: "#FF0000", opacity: "0.5", width: "3" }]);
    // Every fix is a point of the line, in order.
    const points = await page.evaluate(() => g_drivePath.getPath().map((p) => [p.lat(), p.lng()]));
    assert.equal(points.length, 25);
    assert.deepEqual(points[0], sample0());
    await page.waitForFunction(() =>
      document.querySelectorAll(".leaflet-marker-icon[src$='path.svg']").length === 4);
    const titles = await page.$$eval(".leaflet-marker-icon", (ms) => ms.map((m) => m.title));
    assert.deepEqual(titles, expectedTitles);
  }
  await page.close();
});

test("MoveTo hides the notice and keeps one Current marker", async () => {
  const page = await openPage(oneLayer);
  await page.waitForFunction(() => g_load);
  await page.evaluate(sample.addDrivePath);
  await page.evaluate(sample.moveTo);
  await page.evaluate(sample.moveTo);
  assert.equal(await noticeVisible(page), false);
  await page.waitForFunction(() =>
    document.querySelectorAll(".leaflet-marker-icon[title='Current']").length === 1);
  await page.waitForTimeout(400);  // let the pan settle
  const center = await page.evaluate(() => [g_map.getCenter().lat(), g_map.getCenter().lng()]);
  assert.ok(Math.abs(center[0] - sample.current[0]) < 1e-4, `${center} vs ${sample.current}`);
  assert.ok(Math.abs(center[1] - sample.current[1]) < 1e-4);
  assert.equal(await page.$$eval(".leaflet-marker-icon[title='Current']", (m) => m.length), 1);
  // The current-position marker is anchored at the bottom centre of its icon.
  const box = await page.$eval(".leaflet-marker-icon[title='Current']", (m) => {
    const r = m.getBoundingClientRect();
    return { cx: r.left + r.width / 2, bottom: r.bottom, w: r.width };
  });
  assert.equal(box.w, 30);
  assert.ok(Math.abs(box.cx - 240) <= 1 && Math.abs(box.bottom - 150) <= 1, JSON.stringify(box));
  await page.screenshot({ path: path.join(shotDir, "page-track.png") });
  await page.close();
});

// A position a second moves the map a few pixels: the drawn track is kept as it is, and only
// a view that leaves the drawn area draws it again. Either way the line lies on its fixes.
test("small moves keep the drawn track, far moves draw it again, the line stays on its fixes",
  async () => {
    const page = await openPage(oneLayer);
    await page.waitForFunction(() => g_load);
    await page.evaluate(sample.addDrivePath);
    await page.evaluate(sample.moveTo);
    const state = () => page.evaluate(() => {
      const map = g_map.leaflet();
      const p = document.querySelector(".leaflet-overlay-pane path");
      const r = p.getBoundingClientRect();
      const c = map.getContainer().getBoundingClientRect();
      const b = g_drivePath.layer_.getBounds();
      const nw = map.latLngToContainerPoint(b.getNorthWest());
      const se = map.latLngToContainerPoint(b.getSouthEast());
      // The drawn area, which a redraw moves to the view.
      return { drawn: p.ownerSVGElement.getAttribute("viewBox"), box: [r.left - c.left, r.top - c.top, r.right - c.left,
        r.bottom - c.top], want: [nw.x, nw.y, se.x, se.y] };
    });
    const onFixes = (s, label) => {
      // The box of the stroke is the box of the fixes widened by half the stroke (3 px).
      for (let i = 0; i < 4; i++)
        assert.ok(Math.abs(s.box[i] - s.want[i]) <= 3, `${label}: ${s.box} vs ${s.want}`);
    };
    const moveBy = (dx, dy) => page.evaluate(([x, y]) => {
      const ll = g_map.leaflet().containerPointToLatLng([240 + x, 150 + y]);
      MoveTo(ll.lat, ll.lng);
    }, [dx, dy]);
    await page.waitForTimeout(400);  // the first pan may glide
    const start = await state();
    onFixes(start, "start");
    for (const [dx, dy] of [[6, 0], [0, -8], [-10, 5]]) {
      await moveBy(dx, dy);
      const s = await state();
      assert.equal(s.drawn, start.drawn, `moved by ${dx},${dy}: the track was drawn again`);
      onFixes(s, `moved by ${dx},${dy}`);
    }
    await moveBy(480 * 0.8, 0);  // beyond the margin drawn around the view
    await page.waitForTimeout(400);
    const far = await state();
    assert.notEqual(far.drawn, start.drawn);
    onFixes(far, "far move");
    await page.close();
  });

test("a click on a path marker fills the three inputs and asks the host to seek", async () => {
  const page = await openPage(oneLayer);
  await page.waitForFunction(() => g_load);
  await page.evaluate(sample.addDrivePath);
  await page.evaluate(sample.showNoticeFalse);
  const title = [...sample.markers.matchAll(/"title": "([^"]*)"/g)][1][1];  // fix 10
  const marker = page.locator(`.leaflet-marker-icon[title="${title}"]`);
  await marker.waitFor();
  await marker.click();
  assert.equal(await valueOf(page, "UpdatePosition_IDX"), "10");
  const [lat, lng] = title.split("/").map(Number);
  assert.ok(Math.abs(Number(await valueOf(page, "UpdatePosition_LAT")) - lat) < 1e-6);
  assert.ok(Math.abs(Number(await valueOf(page, "UpdatePosition_LNG")) - lng) < 1e-6);
  // The host learns the ready state and the clicked fix from reports, never by asking back.
  // Field reports only: the tile store's word that it holds tiles comes on its own.
  const reports = (await page.evaluate(() => window.__hostMessages)).map((m) => JSON.parse(m))
    .filter((r) => "seek" in r);
  assert.equal(reports.length, 2);
  assert.deepEqual(reports[0], { seek: false, InitVal: "true", UpdatePosition_IDX: "",
    UpdatePosition_LAT: "", UpdatePosition_LNG: "" });
  assert.equal(reports[1].seek, true);
  assert.equal(reports[1].InitVal, "true");
  assert.equal(reports[1].UpdatePosition_IDX, "10");
  assert.ok(Math.abs(Number(reports[1].UpdatePosition_LAT) - lat) < 1e-6);
  assert.equal(new URL(page.url()).pathname, "/324", "the page stays");
  await page.close();
});

test("controls: zoom at the bottom left, a scale, and a map type bar only for two layers",
  async () => {
    const page = await openPage(oneLayer);
    await page.waitForFunction(() => g_load);
    assert.equal(await page.$$eval(".leaflet-bottom.leaflet-left .leaflet-control-zoom",
      (e) => e.length), 1);
    assert.equal(await page.$$eval(".leaflet-control-scale", (e) => e.length), 1);
    assert.equal(await page.$$eval(".kavrin-maptype", (e) => e.length), 0);
    assert.match(await page.$eval(".leaflet-control-attribution", (e) => e.innerHTML),
      /Local tiles<\/a> test/);
    await page.close();

    const two = await openPage(twoLayers);
    await two.waitForFunction(() => g_load);
    await two.evaluate(sample.showNoticeFalse);  // the notice would take the click
    const buttons = two.locator(".leaflet-top.leaflet-right .kavrin-maptype button");
    assert.deepEqual(await buttons.allTextContents(), ["Road", "Sea"]);
    const before = twoLayers.tileRequests.filter((r) => r.layer === 1).length;
    assert.equal(before, 0);
    await buttons.nth(1).click();
    await two.waitForFunction(() =>
      document.querySelector(".kavrin-maptype button.active").textContent === "Sea");
    // The page shows tiles it read itself, so the server says which layer they came from.
    await waitUntil(() => twoLayers.tileRequests.some((r) => r.layer === 1));
    await two.waitForFunction(() => [...document.querySelectorAll("img.leaflet-tile-loaded")]
      .some((t) => t.naturalWidth === 256));
    assert.match(await two.$eval(".leaflet-control-attribution", (e) => e.textContent),
      /Sea tiles/);
    await two.close();
  });

test("a view seen before comes from the tile store: the server is not asked again", async () => {
  const server = await startServer(webDir, [{ name: "Road", attribution: OSM_LIKE }]);
  const page = await openPage(server);
  const allShown = () => {
    const tiles = [...document.querySelectorAll("img.leaflet-tile")];
    return tiles.length > 0 && tiles.every((t) => t.classList.contains("leaflet-tile-loaded") &&
      t.naturalWidth === 256);
  };
  await page.waitForFunction(allShown);
  const asked = server.tileRequests.length;
  assert.ok(asked > 0);
  await page.reload();
  await page.waitForFunction(() => g_load);
  await page.waitForFunction(allShown);
  assert.equal(server.tileRequests.length, asked);
  assert.ok(await page.$$eval("img.leaflet-tile", (ts) => ts.every((t) => t.src.startsWith("blob:"))));
  // The host hears that tiles are kept, so it can show the map without a network.
  await page.waitForFunction(() => window.__hostMessages.map((m) => JSON.parse(m))
    .some((r) => r.StoredTiles === "true"));
  await page.close();
  await server.close();
});

test("tiles come from the configured server", async () => {
  const page = await openPage(oneLayer);
  await page.waitForFunction(() => g_load);
  await page.waitForFunction(() =>
    [...document.querySelectorAll(".leaflet-tile")].some((t) => t.complete && t.naturalWidth));
  const z14 = oneLayer.tileRequests.filter((r) => r.z === 14 && r.layer === 0);
  assert.ok(z14.length > 0);
  // The tile around the default centre (Tokyo station) at zoom 14.
  assert.ok(z14.some((r) => r.x === 14552 && r.y === 6451), JSON.stringify(z14.slice(0, 4)));
  await page.close();
});

test("tiles that fail to load are told on the map; a tile that loads takes it away",
  async () => {
    const page = await openPage(oneLayer, { failTiles: true });
    await page.waitForFunction(() => g_load);
    await page.waitForFunction(() =>
      getComputedStyle(document.getElementById("tiles_notice")).display === "block");
    assert.equal(await page.$eval("#tiles_notice", (e) => e.textContent), "Map tiles unavailable");
    // Loaded tiles: the line goes.
    const ok = await openPage(oneLayer);
    await ok.waitForFunction(() =>
      [...document.querySelectorAll(".leaflet-tile")].some((t) => t.complete && t.naturalWidth));
    assert.equal(await ok.$eval("#tiles_notice", (e) => getComputedStyle(e).display), "none");
    await page.close();
    await ok.close();
  });

test("with no tile at all the track lies on a drawn grid, with the line saying why",
  async () => {
    const page = await openPage(oneLayer, { failTiles: true });
    await page.waitForFunction(() => g_load);
    await page.evaluate(sample.addDrivePath);
    await page.evaluate(sample.moveTo);
    await page.waitForFunction(() =>
      getComputedStyle(document.getElementById("tiles_notice")).display === "block");
    // Grid tiles come to cover the whole map below the failed tile layer, faded in fully.
    const gridCovers = () => {
      const map = document.getElementById("map_canvas").getBoundingClientRect();
      const tiles = [...document.querySelectorAll("canvas.leaflet-tile")];
      if (tiles.some((t) => getComputedStyle(t).opacity !== "1")) return false;
      const covered = (x, y) => tiles.some((t) => {
        const r = t.getBoundingClientRect();
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      });
      for (let x = map.left + 2; x < map.right; x += 20)
        for (let y = map.top + 2; y < map.bottom; y += 20) if (!covered(x, y)) return false;
      return true;
    };
    // After the pan to the current position, whose new ground fades in as well.
    await page.waitForFunction(([lat, lng]) => {
      const anim = g_map.leaflet()._panAnim;
      return !(anim && anim._inProgress) && Math.abs(g_map.getCenter().lat() - lat) < 1e-4 &&
        Math.abs(g_map.getCenter().lng() - lng) < 1e-4;
    }, sample.current);
    await page.waitForFunction(gridCovers);
    const grid = await page.evaluate(() => {
      const tiles = [...document.querySelectorAll("canvas.leaflet-tile")];
      // A grid line's pixel differs from the ground between the lines.
      const t = tiles[0], g = t && t.getContext("2d");
      const line = g ? [...g.getImageData(64, 10, 1, 1).data] : [];
      const ground = g ? [...g.getImageData(30, 10, 1, 1).data] : [];
      return { count: tiles.length, line, ground };
    });
    assert.ok(grid.count > 0, "no grid tiles");
    assert.notDeepEqual(grid.line, grid.ground);
    assert.ok(await page.$$eval(".leaflet-overlay-pane path", (p) => p.length) >= 1, "no track");
    await page.screenshot({ path: path.join(shotDir, "page-no-tiles.png") });
    await page.close();
  });

test("before the map script loads the page functions are harmless", async () => {
  const page = await openPage(oneLayer, { blockAdapter: true });
  await page.waitForLoadState("load");
  await page.waitForTimeout(300);
  assert.equal(await valueOf(page, "InitVal"), "false");
  await page.evaluate(sample.showNoticeFalse);
  assert.equal(await noticeVisible(page), true, "without a map the notice stays");
  await page.evaluate(sample.moveTo);
  // The path text needs the map script; the page's error handler swallows the failure.
  await page.evaluate(`try { ${sample.addDrivePath} } catch (e) {}`);
  await page.evaluate("javascript:AddDrivePath([], []);");
  assert.equal(await page.$$eval(".leaflet-marker-icon", (m) => m.length), 0);
  // AddDrivePath without a map asks for the map script again.
  const adapterScripts = await page.$$eval("script[src*='map_adapter.js']", (s) => s.length);
  assert.equal(adapterScripts, 2);
  await page.close();
});

test("the attribution setting brings text and http(s) links, no markup", async () => {
  const page = await openPage(hostile);
  await page.waitForFunction(() => g_load);
  const box = ".leaflet-control-attribution";
  await page.waitForFunction((sel) => document.querySelector(sel)?.textContent.includes("Terms"),
    box);
  await page.waitForTimeout(200);  // an image error handler would have run by now
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.$$eval(`${box} img, ${box} script, ${box} b, ${box} svg`,
    (e) => e.length), 0);
  const links = await page.$$eval(`${box} a`, (as) => as.map((a) => ({
    href: a.getAttribute("href"), text: a.textContent, onclick: a.getAttribute("onclick") })));
  const ours = links.filter((l) => l.text !== "Leaflet");  // Leaflet's own prefix link
  assert.deepEqual(ours, [{ href: "https://tiles.example/terms?a=1&b=2", text: "Terms",
    onclick: null }]);
  const text = await page.$eval(box, (e) => e.textContent);
  assert.match(text, /Evil bold js link/);
  assert.doesNotMatch(text, /__pwned/);
  await page.close();
});

// The drive's route as the host sends it: runs coloured by speed on one canvas.
const routeLines = (page) => page.evaluate(() => g_driveRoute.lines.getLayers().map((l) => ({
  color: l.options.color, points: l.getLatLngs().length })));

test("ShowDriveRoute draws the runs in the speed colours with a legend, the clip's line gives way",
  async () => {
    const page = await openPage(oneLayer);
    await page.waitForFunction(() => g_load);
    await page.evaluate(sample.addDrivePath);
    await page.evaluate(sample.driveRoute);
    const data = JSON.parse(sample.driveRoute.slice("ShowDriveRoute(".length, -2));
    const lines = await routeLines(page);
    assert.equal(lines.length, data.segments.length);
    assert.ok(lines.length >= 7, `${lines.length} runs`);  // 0 … 120 km/h crosses every step
    assert.deepEqual(lines.map((l) => l.color), data.segments.map((s) => data.colours[s.c]));
    assert.equal(new Set(lines.map((l) => l.color)).size, 7);
    // The clip's red line is off the map while the drive carries it; its markers stay.
    assert.deepEqual(await page.$$eval(".leaflet-overlay-pane svg path", (ps) => ps.length), 0);
    assert.equal(await page.$$eval(".leaflet-marker-icon[src$='path.svg']", (m) => m.length), 4);
    const legend = await page.$$eval(".kavrin-legend span", (cells) => cells.map((c) =>
      [c.textContent, getComputedStyle(c.firstChild).backgroundColor]));
    assert.deepEqual(legend.map((c) => c[0]), ["0", "10", "30", "50", "70", "90", "110"]);
    assert.equal(await page.$eval(".kavrin-legend b", (b) => b.textContent), "km/h");
    // Fitted: the whole route is inside the map.
    const inside = await page.evaluate(() => {
      const b = g_map.leaflet().getBounds();
      return g_driveRoute.lines.getLayers().every((l) => b.contains(l.getBounds()));
    });
    assert.equal(inside, true);
    await page.evaluate(sample.showNoticeFalse);
    await page.evaluate(sample.highlightClip1);
    await page.screenshot({ path: path.join(shotDir, "page-drive-route.png") });
    await page.evaluate(sample.clearDriveRoute);
    assert.equal(await page.$$eval(".kavrin-legend", (l) => l.length), 0);
    assert.deepEqual(await page.$$eval(".leaflet-overlay-pane svg path", (ps) =>
      ps.map((p) => p.getAttribute("stroke"))), ["#FF0000"]);
    await page.close();
  });

test("HighlightDriveClip draws a halo under the runs of one clip only", async () => {
  const page = await openPage(oneLayer);
  await page.waitForFunction(() => g_load);
  await page.evaluate(sample.driveRoute);
  const data = JSON.parse(sample.driveRoute.slice("ShowDriveRoute(".length, -2));
  const runsOfClip1 = data.segments.filter((s) => s.k === 1 && s.p.length > 1).length;
  assert.ok(runsOfClip1 > 0);
  await page.evaluate(sample.highlightClip1);
  const halo = await page.evaluate(() => g_driveRoute.halo.getLayers().map((l) =>
    [l.options.renderer.options.pane, l.getLatLngs().length]));
  assert.equal(halo.length, 2 * runsOfClip1);
  assert.ok(halo.every((h) => h[0] === "driveHalo"));
  // Below the route's own pane.
  assert.ok(await page.evaluate(() => Number(g_map.leaflet().getPane("driveHalo").style.zIndex) <
    Number(getComputedStyle(g_map.leaflet().getPane("overlayPane")).zIndex)));
  await page.evaluate(sample.highlightNone);
  assert.equal(await page.evaluate(() => g_driveRoute.halo.getLayers().length), 0);
  await page.close();
});

test("a click anywhere on the route tells the host where, and nothing else seeks", async () => {
  const page = await openPage(oneLayer);
  await page.waitForFunction(() => g_load);
  await page.evaluate(sample.driveRoute);
  await page.evaluate(sample.showNoticeFalse);
  // Half way along a run of the middle of the drive, away from any marker.
  const target = await page.evaluate(() => {
    const l = g_driveRoute.lines.getLayers()[3].getLatLngs();
    const a = l[0], b = l[l.length - 1];
    const mid = L.latLng((a.lat + b.lat) / 2, (a.lng + b.lng) / 2);
    const p = g_map.leaflet().latLngToContainerPoint(mid);
    const r = document.getElementById("map_canvas").getBoundingClientRect();
    return { x: r.left + p.x, y: r.top + p.y, lat: mid.lat, lng: mid.lng };
  });
  await page.mouse.click(target.x, target.y);
  await page.waitForFunction(() => window.__hostMessages.some((m) => m.includes("routeClick")));
  const click = (await page.evaluate(() => window.__hostMessages)).map((m) => JSON.parse(m))
    .find((m) => m.routeClick).routeClick;
  assert.ok(Math.abs(click.lat - target.lat) < 2e-4 && Math.abs(click.lng - target.lng) < 2e-4,
    JSON.stringify([click, target]));
  // Far from the route, a click is nobody's. The tile cache may report stored tiles at any
  // moment, so only the messages that move playback count.
  const moving = async () => (await page.evaluate(() => window.__hostMessages))
    .map((m) => JSON.parse(m)).filter((m) => m.routeClick || m.seek === true);
  const before = (await moving()).length;
  await page.mouse.click(20, 20);
  await page.waitForTimeout(200);
  assert.equal((await moving()).length, before);
  await page.close();
});

test("without tiles the route still draws on the plain background", async () => {
  const page = await openPage(oneLayer, { failTiles: true });
  await page.waitForFunction(() => g_load);
  await page.evaluate(sample.driveRoute);
  await page.evaluate(sample.showNoticeFalse);
  await page.waitForFunction(() =>
    getComputedStyle(document.getElementById("tiles_notice")).display === "block");
  assert.ok((await routeLines(page)).length >= 7);
  // Route colours on the canvas.
  const coloured = await page.evaluate(() => {
    const c = document.querySelector(".leaflet-overlay-pane canvas");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 200 && d[i] > 200 && d[i + 1] < 60) n++;
    return n;  // the slowest step's red
  });
  assert.ok(coloured > 10, `${coloured} red pixels`);
  await page.screenshot({ path: path.join(shotDir, "page-drive-route-no-tiles.png") });
  await page.close();
});

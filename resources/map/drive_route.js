// A whole drive on the map: its route in runs coloured by speed with a legend, the clip
// being played highlighted, and a click anywhere on the route told to the host, which finds
// the nearest fix (it keeps every fix; the page only gets what is needed to draw).
var g_driveRoute = null;

function DriveRouteShown() { return g_driveRoute != null; }

function DriveRouteStyles() {
  if (document.getElementById("drive_route_styles")) return;
  var style = document.createElement("style");
  style.id = "drive_route_styles";
  style.textContent =
    ".kavrin-legend { display: flex; align-items: flex-end; background: rgba(255, 255, 255, 0.92); " +
    "padding: 2px 4px; border-radius: 2px; box-shadow: 0 1px 4px rgba(0, 0, 0, 0.3); " +
    "font: 10px/1.1 sans-serif; color: #333; }" +
    ".kavrin-legend b { margin-right: 4px; }" +
    ".kavrin-legend span { display: block; width: 18px; text-align: left; }" +
    ".kavrin-legend i { display: block; height: 5px; margin-bottom: 2px; }";
  document.head.appendChild(style);
}

function ClearDriveRoute() {
  if (g_driveRoute == null) return;
  var map = g_map.leaflet();
  map.removeLayer(g_driveRoute.halo);
  map.removeLayer(g_driveRoute.lines);
  map.removeControl(g_driveRoute.legend);
  g_driveRoute = null;
  // The clip's own line comes back when no drive carries it.
  if (g_drivePath != null) g_drivePath.setMap(g_map);
}

function ReportRouteClick(latlng) {
  var host = window.webkit && window.webkit.messageHandlers &&
             window.webkit.messageHandlers.kavrinHost;
  if (host) host.postMessage(JSON.stringify({ routeClick: { lat: latlng.lat, lng: latlng.lng } }));
}

function DriveLegend(data) {
  var legend = L.control({ position: "bottomleft" });
  legend.onAdd = function () {
    var box = L.DomUtil.create("div", "kavrin-legend");
    var title = document.createElement("b");
    title.textContent = data.unit;
    box.appendChild(title);
    // Slow to fast, left to right; each step labelled with where it begins.
    for (var i = 0; i < data.legend.length; i++) {
      var step = data.legend[i];
      var cell = document.createElement("span");
      var swatch = document.createElement("i");
      swatch.style.background = step.colour;
      cell.appendChild(swatch);
      cell.appendChild(document.createTextNode(String(step.from)));
      cell.title = step.to === undefined ? "\u2265 " + step.from : step.from + "\u2013" + step.to;
      box.appendChild(cell);
    }
    return box;
  };
  return legend;
}

function ShowDriveRoute(data) {
  if (!g_load) return;
  ClearDriveRoute();
  DriveRouteStyles();
  var map = g_map.leaflet();
  if (!map.getPane("driveHalo")) map.createPane("driveHalo").style.zIndex = 390;
  // One canvas for thousands of runs; clicks within a few pixels of a line count.
  var canvas = window.kavrinLineRenderer || L.canvas;
  var renderer = canvas({ padding: 0.5, tolerance: 6 });
  var haloRenderer = canvas({ padding: 0.5, pane: "driveHalo" });
  var lines = L.layerGroup();
  var bounds = L.latLngBounds([]);
  data.segments.forEach(function (s) {
    if (s.p.length < 2) return;
    var line = L.polyline(s.p, { renderer: renderer, color: data.colours[s.c], weight: 5,
                                 opacity: 0.95, lineCap: "round", lineJoin: "round" });
    line.on("click", function (e) {
      L.DomEvent.stop(e);
      ReportRouteClick(e.latlng);
    });
    lines.addLayer(line);
    bounds.extend(line.getBounds());
  });
  var halo = L.layerGroup().addTo(map);
  lines.addTo(map);
  var legend = DriveLegend(data).addTo(map);
  g_driveRoute = { data: data, lines: lines, halo: halo, legend: legend, haloRenderer: haloRenderer };
  if (g_drivePath != null) g_drivePath.setMap(null);
  if (data.fit && bounds.isValid()) {
    // Keep the route clear of the legend (above the zoom buttons) at the bottom.
    var below = map.getContainer().getBoundingClientRect().bottom -
                legend.getContainer().getBoundingClientRect().top + 8;
    // In a small map window whole zoom steps leave the route tiny: the fit may take quarters.
    var snap = map.options.zoomSnap;
    map.options.zoomSnap = 0.25;
    map.fitBounds(bounds, { paddingTopLeft: [16, 36], paddingBottomRight: [16, Math.max(16, below)],
                            maxZoom: 17, animate: false });
    map.options.zoomSnap = snap;
  }
}

function HighlightDriveClip(clip) {
  if (g_driveRoute == null) return;
  var route = g_driveRoute;
  route.halo.clearLayers();
  if (clip < 0) return;
  route.data.segments.forEach(function (s) {
    if (s.k !== clip || s.p.length < 2) return;
    route.halo.addLayer(L.polyline(s.p, { renderer: route.haloRenderer, color: "#1c2e4a",
                                          weight: 13, opacity: 0.45, interactive: false }));
    route.halo.addLayer(L.polyline(s.p, { renderer: route.haloRenderer, color: "#ffffff",
                                          weight: 9, opacity: 0.9, interactive: false }));
  });
}

// The map page: state and functions the host calls with its script texts.
var g_map = null;
var g_load = false;
var g_drivePathCoordinates = [];
var g_driveMakerJSON = [];
var g_drivePath = null;
var g_markersArray = [];
var g_currentPosMarker = null;
var g_moveto_icon = "map/icons/current.svg";
var g_path_icon = "map/icons/path.svg";

// The map script (our adapter over Leaflet) calls Initialize when it is ready.
function LoadMapScript() {
  var script = document.createElement("script");
  script.type = "text/javascript";
  script.src = "map/map_adapter.js?callback=Initialize";
  document.body.appendChild(script);
}

function Initialize() {
  var options = {
    center: new google.maps.LatLng(35.6816663, 139.7646439),
    zoom: 14,
    mapTypeId: google.maps.MapTypeId.ROADMAP,
    mapTypeControl: true,
    mapTypeControlOptions: {
      style: google.maps.MapTypeControlStyle.HORIZONTAL_BAR,
      position: google.maps.ControlPosition.TOP_RIGHT
    },
    zoomControl: true,
    zoomControlOptions: { position: google.maps.ControlPosition.LEFT_BOTTOM },
    scaleControl: true,
    streetViewControl: false
  };
  g_map = new google.maps.Map(document.getElementById("map_canvas"), options);
  g_load = true;
  document.getElementById("InitVal").setAttribute("value", "true");
  ReportToHost(false);
}

// The host never waits on the page: it learns the hidden fields from these reports, sent
// when the map becomes ready, when a path marker asks for a seek, and when the host asks.
function ReportToHost(seek) {
  var host = window.webkit && window.webkit.messageHandlers &&
             window.webkit.messageHandlers.kavrinHost;
  if (!host) return;
  var report = { seek: !!seek };
  var ids = ["InitVal", "UpdatePosition_IDX", "UpdatePosition_LAT", "UpdatePosition_LNG"];
  for (var i = 0; i < ids.length; i++) {
    var e = document.getElementById(ids[i]);
    if (e) report[ids[i]] = e.getAttribute("value");
  }
  host.postMessage(JSON.stringify(report));
}

// A small line over the map while no tile could be loaded.
function OnMapTilesUnavailable() {
  document.getElementById("tiles_notice").style.display = "block";
}

function OnMapTilesAvailable() {
  document.getElementById("tiles_notice").style.display = "none";
}

function ShowNotice(show) {
  var notice = document.getElementById("notice");
  notice.style.visibility = (!g_load || show) ? "visible" : "hidden";
}

function MoveTo(lat, lng) {
  if (!g_load) return;
  ShowNotice(false);
  var position = new google.maps.LatLng(lat, lng);
  g_map.panTo(position);
  // The one Current marker moves; placing a new one each second rebuilt its element.
  if (g_currentPosMarker != null && g_currentPosMarker.getMap() === g_map) {
    g_currentPosMarker.setPosition(position);
    return;
  }
  if (g_currentPosMarker != null) g_currentPosMarker.setMap(null);
  g_currentPosMarker = new google.maps.Marker({
    position: position, map: g_map, icon: g_moveto_icon, title: "Current",
    zIndex: 1000  // above the path markers it stands among
  });
}

// A click on a path marker asks the host to seek to that marker's fix.
function RequestSeek(desc, latLng) {
  document.getElementById("UpdatePosition_IDX").setAttribute("value", String(desc));
  document.getElementById("UpdatePosition_LAT").setAttribute("value", String(latLng.lat()));
  document.getElementById("UpdatePosition_LNG").setAttribute("value", String(latLng.lng()));
  // The report carries the request and its fields; the host ignores the navigation itself.
  ReportToHost(true);
  window.location.href = "javascript:void(0)";
}

function AddPathMarker(item) {
  var marker = new google.maps.Marker({
    position: new google.maps.LatLng(parseFloat(item.lat), parseFloat(item.lng)),
    map: g_map, icon: g_path_icon, title: item.title
  });
  google.maps.event.addListener(marker, "click", function (event) {
    RequestSeek(item.desc, event && event.latLng ? event.latLng : marker.getPosition());
  });
  g_markersArray.push(marker);
}

function DrawDrivePath() {
  if (g_drivePath != null) g_drivePath.setMap(null);
  for (var i = 0; i < g_markersArray.length; i++) g_markersArray[i].setMap(null);
  g_markersArray = [];
  if (g_currentPosMarker != null) {
    g_currentPosMarker.setMap(null);
    g_currentPosMarker = null;
  }
  g_drivePath = new google.maps.Polyline({
    path: g_drivePathCoordinates,
    strokeColor: "#FF0000",
    strokeOpacity: 0.5,
    strokeWeight: 3
  });
  // A drive's coloured route, when one is shown, draws the line (the clip highlighted in it).
  if (!(window.DriveRouteShown && DriveRouteShown())) g_drivePath.setMap(g_map);
  for (var j = 0; j < g_driveMakerJSON.length; j++) AddPathMarker(g_driveMakerJSON[j]);
}

function AddDrivePath(p, m) {
  if (!g_load) {
    LoadMapScript();
    return;
  }
  g_drivePathCoordinates = p;
  g_driveMakerJSON = m;
  DrawDrivePath();
}

window.onload = LoadMapScript;

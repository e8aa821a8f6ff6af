// The few map calls of the page, in the shape of the online map API the page was written
// for, drawn with Leaflet. Tile layers come from the host's settings (kavrinTileLayers).
// When loaded it calls the function named by the "callback" query of its own address.
(function () {
  "use strict";
  if (typeof L === "undefined") return;  // no Leaflet: the map never becomes ready

  var ControlPosition = {
    TOP_LEFT: "topleft", TOP_RIGHT: "topright", TOP_CENTER: "topright",
    LEFT_TOP: "topleft", RIGHT_TOP: "topright",
    BOTTOM_LEFT: "bottomleft", BOTTOM_RIGHT: "bottomright", BOTTOM_CENTER: "bottomright",
    LEFT_BOTTOM: "bottomleft", RIGHT_BOTTOM: "bottomright",
    LEFT_CENTER: "topleft", RIGHT_CENTER: "topright"
  };

  function LatLng(lat, lng) {
    this.lat_ = Number(lat);
    this.lng_ = Number(lng);
  }
  LatLng.prototype.lat = function () { return this.lat_; };
  LatLng.prototype.lng = function () { return this.lng_; };
  LatLng.prototype.toString = function () { return "(" + this.lat_ + ", " + this.lng_ + ")"; };

  function toLeaflet(p) {
    if (p instanceof LatLng) return L.latLng(p.lat_, p.lng_);
    if (p && typeof p.lat === "function") return L.latLng(p.lat(), p.lng());
    return L.latLng(Number(p.lat), Number(p.lng));
  }
  function fromLeaflet(ll) { return new LatLng(ll.lat, ll.lng); }

  function tileLayers() {
    var configured = window.kavrinTileLayers;
    if (configured && configured.length) return configured;
    return [{
      name: "OpenStreetMap",
      url: "https://tile.openstreetmap.org/{z}/{x}/{y}.png",
      attribution: "&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> contributors",
      maxZoom: 19
    }];
  }

  // Server tiles go through the page's tile cache and queue when it is there.
  function makeLayer(url, options) {
    return window.kavrinTileCache ? window.kavrinTileCache.layer(url, options)
                                  : L.tileLayer(url, options);
  }

  // The attribution comes from a hand-editable setting and the map inserts it as HTML: only
  // its text and its http(s) links are kept, rebuilt here, so no other markup reaches the page.
  // The parsed document is inert: nothing in it loads or runs.
  function safeAttribution(html) {
    var parsed = new DOMParser().parseFromString(String(html || ""), "text/html");
    var out = document.createElement("span");
    (function copy(from) {
      from.childNodes.forEach(function (n) {
        if (n.nodeType === Node.TEXT_NODE) {
          out.appendChild(document.createTextNode(n.nodeValue));
        } else if (n.nodeType === Node.ELEMENT_NODE) {
          var href = n.tagName === "A" ? (n.getAttribute("href") || "").trim() : "";
          if (/^https?:\/\//i.test(href)) {
            var a = document.createElement("a");
            a.setAttribute("href", href);
            a.textContent = n.textContent;
            out.appendChild(a);
          } else if (n.tagName !== "SCRIPT" && n.tagName !== "STYLE") {
            copy(n);
          }
        }
      });
    })(parsed.body);
    return out.innerHTML;
  }

  // Map type as a row of buttons, one per tile layer.
  var MapTypeBar = L.Control.extend({
    initialize: function (layers, options) {
      L.setOptions(this, options);
      this.layers_ = layers;
    },
    onAdd: function (map) {
      var bar = L.DomUtil.create("div", "kavrin-maptype leaflet-control");
      L.DomEvent.disableClickPropagation(bar);
      var self = this;
      this.buttons_ = [];
      this.layers_.forEach(function (entry, i) {
        var b = L.DomUtil.create("button", "", bar);
        b.type = "button";
        b.textContent = entry.name;
        L.DomEvent.on(b, "click", function () { self.select(map, i); });
        self.buttons_.push(b);
      });
      this.update_(map);
      return bar;
    },
    select: function (map, index) {
      this.layers_.forEach(function (entry, i) {
        if (i !== index && map.hasLayer(entry.layer)) map.removeLayer(entry.layer);
      });
      this.layers_[index].layer.addTo(map);
      this.update_(map);
    },
    update_: function (map) {
      var self = this;
      this.layers_.forEach(function (entry, i) {
        self.buttons_[i].className = map.hasLayer(entry.layer) ? "active" : "";
      });
    }
  });

  // Drawn under every tile layer: without tiles the track still lies on a grid that moves
  // and scales with the map, not on a blank grey square.
  var PlainGrid = L.GridLayer.extend({
    createTile: function (coords) {
      var size = this.getTileSize();
      var c = document.createElement("canvas");
      c.width = size.x;
      c.height = size.y;
      var g = c.getContext("2d");
      g.fillStyle = "#f2f0eb";
      g.fillRect(0, 0, size.x, size.y);
      g.strokeStyle = "#d9d5cc";
      g.lineWidth = 1;
      g.beginPath();
      for (var i = 0; i < 4; i++) {
        var d = i * size.x / 4 + 0.5;
        g.moveTo(d, 0);
        g.lineTo(d, size.y);
        g.moveTo(0, d);
        g.lineTo(size.x, d);
      }
      g.stroke();
      return c;
    }
  });

  // Lines are drawn over the view and a margin around it, and drawn again only when the view
  // leaves that area or the zoom changes: a position a second pans the map by a few pixels,
  // and redrawing a long track for each of them costs in proportion to the track.
  function keptRenderer(Base) {
    return Base.extend({
      _update: function () {
        var map = this._map;
        if (this._bounds && this._zoom === map.getZoom() && !map._animatingZoom) {
          var size = map.getSize();
          var view = L.bounds(map.containerPointToLayerPoint([0, 0]),
                              map.containerPointToLayerPoint(size));
          if (this._bounds.contains(view)) return;
        }
        Base.prototype._update.call(this);
      }
    });
  }
  var KeptSVG = keptRenderer(L.SVG);
  var KeptCanvas = keptRenderer(L.Canvas);
  window.kavrinLineRenderer = function (options) { return new KeptCanvas(options); };

  function Map(element, options) {
    options = options || {};
    var center = options.center ? toLeaflet(options.center) : L.latLng(0, 0);
    this.map_ = L.map(element, {
      center: center,
      zoom: options.zoom === undefined ? 2 : options.zoom,
      renderer: new KeptSVG({ padding: 0.5 }),
      zoomControl: false,
      attributionControl: true,
      // Leaflet's tap emulation doubles every click in WebKit: one marker click, two seeks.
      tap: false
    });
    var layers = tileLayers().map(function (t) {
      return {
        name: t.name,
        layer: makeLayer(t.url, {
          attribution: safeAttribution(t.attribution),
          maxZoom: t.maxZoom || 19
        })
      };
    });
    // Tiles that fail before any has loaded (no network, a blocked or failing server) are
    // told to the page, which would otherwise show a blank grey map and say nothing.
    var loaded = false;
    layers.forEach(function (l) {
      l.layer.on("tileload", function () {
        loaded = true;
        if (window.OnMapTilesAvailable) window.OnMapTilesAvailable();
      });
      l.layer.on("tileerror", function () {
        if (!loaded && window.OnMapTilesUnavailable) window.OnMapTilesUnavailable();
      });
    });
    new PlainGrid({ zIndex: 0 }).addTo(this.map_);
    layers[0].layer.addTo(this.map_);
    if (options.mapTypeControl !== false && layers.length > 1) {
      var pos = (options.mapTypeControlOptions && options.mapTypeControlOptions.position) ||
                ControlPosition.TOP_RIGHT;
      new MapTypeBar(layers, { position: pos }).addTo(this.map_);
    }
    if (options.zoomControl !== false) {
      var zpos = (options.zoomControlOptions && options.zoomControlOptions.position) ||
                 ControlPosition.TOP_LEFT;
      L.control.zoom({ position: zpos }).addTo(this.map_);
    }
    if (options.scaleControl) L.control.scale({ position: "bottomright" }).addTo(this.map_);
    // Street view has no counterpart here.
  }
  // A glide only where the eye can follow one: the few pixels a position a second moves the
  // map are a jump either way, and each glide is a quarter second of frames.
  Map.prototype.panTo = function (p) {
    var target = toLeaflet(p);
    var offset = this.map_.latLngToContainerPoint(target)
      .subtract(this.map_.getSize().divideBy(2));
    this.map_.panTo(target, { animate: Math.max(Math.abs(offset.x), Math.abs(offset.y)) > 32 });
  };
  Map.prototype.setCenter = function (p) { this.map_.setView(toLeaflet(p), this.map_.getZoom()); };
  Map.prototype.getCenter = function () { return fromLeaflet(this.map_.getCenter()); };
  Map.prototype.setZoom = function (z) { this.map_.setZoom(z); };
  Map.prototype.getZoom = function () { return this.map_.getZoom(); };
  Map.prototype.leaflet = function () { return this.map_; };

  // Icons are given by address and anchored at their bottom centre, sized from the image
  // itself once it has loaded.
  var iconSizes = {};
  function iconFor(url) {
    var size = iconSizes[url];
    if (!size) return null;
    return L.icon({ iconUrl: url, iconSize: size, iconAnchor: [size[0] / 2, size[1]] });
  }
  function whenIconKnown(url, done) {
    if (iconSizes[url]) { done(); return; }
    var img = new Image();
    img.onload = function () {
      iconSizes[url] = [img.naturalWidth || 32, img.naturalHeight || 32];
      done();
    };
    img.src = url;
  }

  // Overlays share setMap: null takes them off the map.
  function attach(overlay, map) {
    if (overlay.map_) overlay.map_.map_.removeLayer(overlay.layer_);
    overlay.map_ = map || null;
    if (map) overlay.layer_.addTo(map.map_);
  }

  function Marker(options) {
    options = options || {};
    var url = typeof options.icon === "string" ? options.icon
            : (options.icon && options.icon.url) || "";
    var opts = { title: options.title || "", keyboard: false,
                 zIndexOffset: options.zIndex ? Number(options.zIndex) : 0 };
    if (url && iconFor(url)) opts.icon = iconFor(url);
    this.layer_ = L.marker(toLeaflet(options.position || new LatLng(0, 0)), opts);
    this.map_ = null;
    if (url && !opts.icon) {
      var layer = this.layer_;
      layer.setOpacity(0);  // no stand-in picture while the icon loads
      whenIconKnown(url, function () {
        layer.setIcon(iconFor(url));
        layer.setOpacity(1);
      });
    }
    if (options.map) attach(this, options.map);
  }
  Marker.prototype.setMap = function (map) { attach(this, map); };
  Marker.prototype.getMap = function () { return this.map_; };
  Marker.prototype.getPosition = function () { return fromLeaflet(this.layer_.getLatLng()); };
  Marker.prototype.setPosition = function (p) { this.layer_.setLatLng(toLeaflet(p)); };
  Marker.prototype.getTitle = function () { return this.layer_.options.title; };

  function Polyline(options) {
    options = options || {};
    var path = (options.path || []).map(toLeaflet);
    this.layer_ = L.polyline(path, {
      color: options.strokeColor || "#FF0000",
      opacity: options.strokeOpacity === undefined ? 1 : options.strokeOpacity,
      weight: options.strokeWeight === undefined ? 3 : options.strokeWeight,
      interactive: false
    });
    this.map_ = null;
    if (options.map) attach(this, options.map);
  }
  Polyline.prototype.setMap = function (map) { attach(this, map); };
  Polyline.prototype.getMap = function () { return this.map_; };
  Polyline.prototype.getPath = function () {
    return this.layer_.getLatLngs().map(fromLeaflet);
  };

  // Listeners get an event with the clicked position as `latLng`.
  var event = {
    addListener: function (target, name, handler) {
      var layer = target.layer_ || (target.map_ && target.map_.on ? target.map_ : null);
      if (!layer) return null;
      var wrapped = function (e) {
        handler.call(target, { latLng: e && e.latlng ? fromLeaflet(e.latlng) : undefined });
      };
      layer.on(name, wrapped);
      return { remove: function () { layer.off(name, wrapped); } };
    },
    trigger: function (target, name, arg) {
      var layer = target.layer_ || target.map_;
      if (!layer) return;
      var latlng = arg && arg.latLng ? toLeaflet(arg.latLng)
                 : (layer.getLatLng ? layer.getLatLng() : undefined);
      layer.fire(name, { latlng: latlng });
    }
  };

  window.google = window.google || {};
  window.google.maps = {
    LatLng: LatLng,
    Map: Map,
    Marker: Marker,
    Polyline: Polyline,
    event: event,
    ControlPosition: ControlPosition,
    MapTypeId: { ROADMAP: "roadmap" },
    MapTypeControlStyle: { DEFAULT: 0, HORIZONTAL_BAR: 1, DROPDOWN_MENU: 2 }
  };

  // Like the online script: call back once everything is defined.
  var self = document.currentScript;
  var match = self && /[?&]callback=([A-Za-z_$][\w$]*)/.exec(self.src);
  if (match && typeof window[match[1]] === "function") window[match[1]]();
})();

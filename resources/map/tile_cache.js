// Tiles from a tile server, fetched the way public tile servers ask: at most two requests to
// one server at a time, and every tile kept on disk (IndexedDB) with the time it was fetched.
// A tile younger than a week is never asked for again; an older one is asked for again and
// still shown when the server cannot be reached. A server that refuses cross-origin reads
// gets plain image loads through the same queue (then only the browser's HTTP cache keeps
// them).
(function () {
  "use strict";
  if (typeof L === "undefined") return;

  var PER_HOST = 2;
  var KEEP_MS = 7 * 24 * 3600 * 1000;
  // Tiles not seen for this long leave the store, so it does not grow for ever.
  var DROP_MS = 90 * 24 * 3600 * 1000;

  var api = {
    // Replaced by tests to move the clock.
    now: function () { return Date.now(); }
  };
  window.kavrinTileCache = api;

  // ---- the queue: jobs run when their host has a free slot, in the order asked ----
  var hosts = {};
  function hostOf(url) {
    var m = /^[a-z][a-z0-9+.-]*:\/\/([^\/?#]*)/i.exec(url);
    return m ? m[1].toLowerCase() : "";
  }
  function queueFor(url) {
    var h = hostOf(url);
    return hosts[h] || (hosts[h] = { active: 0, waiting: [], plainOnly: false, asked: 0 });
  }
  // Requests started to the server of this address, for tests and diagnosis.
  api.requestsTo = function (url) { return queueFor(url).asked; };
  function pump(q) {
    while (q.active < PER_HOST && q.waiting.length) {
      var job = q.waiting.shift();
      if (job.cancelled()) continue;
      q.active++;
      var released = false;
      job.run(function release() {
        if (released) return;
        released = true;
        q.active--;
        pump(q);
      });
    }
  }
  function enqueue(q, run, cancelled) {
    q.waiting.push({ run: run, cancelled: cancelled });
    pump(q);
  }

  // ---- the store: {data, type, time} by tile address; without IndexedDB every read misses ----
  var dbPromise = null;
  function db() {
    if (dbPromise) return dbPromise;
    dbPromise = new Promise(function (resolve) {
      var req;
      try {
        req = window.indexedDB.open("kavrin-tiles", 1);
      } catch (e) {
        resolve(null);
        return;
      }
      req.onupgradeneeded = function () {
        req.result.createObjectStore("tiles").createIndex("time", "time");
      };
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function () { resolve(null); };
      req.onblocked = function () { resolve(null); };
    });
    return dbPromise;
  }
  function readTile(url) {
    return db().then(function (d) {
      if (!d) return null;
      return new Promise(function (resolve) {
        try {
          var r = d.transaction("tiles", "readonly").objectStore("tiles").get(url);
          r.onsuccess = function () { resolve(r.result || null); };
          r.onerror = function () { resolve(null); };
        } catch (e) {
          resolve(null);
        }
      });
    });
  }
  function writeTile(url, entry) {
    return db().then(function (d) {
      if (!d) return;
      return new Promise(function (resolve) {
        try {
          var t = d.transaction("tiles", "readwrite");
          t.objectStore("tiles").put(entry, url);
          t.oncomplete = function () {
            tellHostTilesStored();
            resolve();
          };
          t.onerror = t.onabort = function () { resolve(); };
        } catch (e) {
          resolve();
        }
      });
    });
  }
  // The host counts a map with stored tiles as usable without a network; it hears it once.
  var toldHost = false;
  function tellHostTilesStored() {
    var host = window.webkit && window.webkit.messageHandlers &&
               window.webkit.messageHandlers.kavrinHost;
    if (toldHost || !host) return;
    toldHost = true;
    host.postMessage(JSON.stringify({ StoredTiles: "true" }));
  }
  // Drops the tiles fetched before DROP_MS ago; settles when done.
  api.prune = function () {
    return db().then(function (d) {
      if (!d) return;
      return new Promise(function (resolve) {
        try {
          var t = d.transaction("tiles", "readwrite");
          var range = IDBKeyRange.upperBound(api.now() - DROP_MS, true);
          t.objectStore("tiles").index("time").openCursor(range).onsuccess = function (e) {
            var cursor = e.target.result;
            if (cursor) {
              cursor.delete();
              cursor.continue();
            }
          };
          t.oncomplete = t.onerror = t.onabort = function () { resolve(); };
        } catch (e) {
          resolve();
        }
      });
    });
  };
  api.prune();
  db().then(function (d) {
    if (!d) return;
    try {
      var r = d.transaction("tiles", "readonly").objectStore("tiles").count();
      r.onsuccess = function () { if (r.result > 0) tellHostTilesStored(); };
    } catch (e) {
      // no store: nothing to tell
    }
  });
  api.stored = function (url) {
    return readTile(url).then(function (e) { return e ? e.time : null; });
  };

  // ---- one tile ----
  function show(img, entry, done) {
    var address = URL.createObjectURL(new Blob([entry.data], { type: entry.type || "image/png" }));
    img.onload = function () {
      URL.revokeObjectURL(address);
      done(null);
    };
    img.onerror = function () {
      URL.revokeObjectURL(address);
      done(new Error("bad tile"));
    };
    img.src = address;
  }

  function plainLoad(q, img, url, release, done) {
    q.asked++;
    // Done first: what it learns about the server holds for the next tile the slot starts.
    img.onload = function () {
      done(null);
      release();
    };
    img.onerror = function () {
      done(new Error("tile failed"));
      release();
    };
    img.src = url;
  }

  function load(img, url, done) {
    var q = queueFor(url);
    var gone = function () {
      return !img.parentNode || img.getAttribute("src") === L.Util.emptyImageUrl;
    };
    readTile(url).then(function (entry) {
      if (gone()) return;
      if (entry && api.now() - entry.time < KEEP_MS) {
        show(img, entry, done);
        return;
      }
      var fallback = function (err) {
        if (entry) show(img, entry, done);
        else done(err);
      };
      enqueue(q, function (release) {
        if (q.plainOnly) {
          plainLoad(q, img, url, release, function (err) {
            if (err && entry) show(img, entry, done);
            else done(err);
          });
          return;
        }
        q.asked++;
        // An old tile is checked with the server, not taken from the browser's own cache.
        fetch(url, { mode: "cors", credentials: "omit", cache: entry ? "no-cache" : "default" })
          .then(function (response) {
            if (!response.ok) throw new Error("tile status " + response.status);
            var type = response.headers.get("Content-Type") || "image/png";
            return response.arrayBuffer().then(function (data) {
              var fresh = { data: data, type: type, time: api.now() };
              release();
              writeTile(url, fresh);
              if (!gone()) show(img, fresh, done);
            });
          }, function (err) {
            // No answer we may read: unreachable, or no cross-origin permission. An image
            // load tells them apart; a server it reaches gets image loads from now on.
            if (entry) {
              release();
              fallback(err);
              return;
            }
            plainLoad(q, img, url, release, function (imgErr) {
              if (!imgErr) q.plainOnly = true;
              done(imgErr);
            });
          })
          .catch(function (err) {
            release();
            if (!gone()) fallback(err);
          });
      }, gone);
    });
  }

  // A tile layer whose tiles come through the queue and the store.
  var CachedTileLayer = L.TileLayer.extend({
    createTile: function (coords, done) {
      var img = document.createElement("img");
      img.alt = "";
      img.setAttribute("role", "presentation");
      var url = this.getTileUrl(coords);
      // Settles later than createTile returns, when the layer has put the tile into the page.
      load(img, url, function (err) { done(err, img); });
      return img;
    }
  });

  // Only network addresses need this; the program's own (res:) tiles load directly.
  api.layer = function (url, options) {
    return /^https?:\/\//i.test(url) ? new CachedTileLayer(url, options) : L.tileLayer(url, options);
  };
})();

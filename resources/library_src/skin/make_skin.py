#!/usr/bin/env python3
"""Builds the default skin of the resource library from vector sources.

  make_skin.py svg      writes one SVG per skin bitmap into svg/ (the vector sources)
  make_skin.py render   renders svg/*.svg with rsvg-convert into the library's BMPs
                        (magenta 0xFF00FF = transparent), the loading bitmap 311 and GIF 327
  make_skin.py xml      writes the skin description of every language
  make_skin.py all      all three

Edges of transparent images are blended with the colour of the surface they sit on, so they
need no half-transparent pixels; fully transparent pixels become magenta.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from palette_and_layout import *  # noqa: E402,F401,F403

REPO = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
SVG_DIR = os.path.join(HERE, "svg")
BMP_DIR = os.path.join(REPO, "resources", "library", "bitmap")
XML_DIR = os.path.join(REPO, "resources", "library", "skin")
PROGRAM_DIR = os.path.join(REPO, "resources", "loading")
LANGUAGES = {1033: "English", 1041: "Japanese", 1042: "Korean", 1049: "Russian"}
FONT = "Liberation Sans, Arial, sans-serif"
GRAPH_COLOURS = ("#00ff00", "#ff0000", "#0000ff")  # the graph's x, y, z lines


def bitmap_ids():
    """Name -> resource id, read from the storage's own name table."""
    src = open(os.path.join(REPO, "skin", "bitmap_names.cpp"), encoding="utf-8").read()
    names = re.findall(r'"([a-z0-9_]+\.bmp)"', src)
    assert len(names) == 136, len(names)
    return {n: (500 + i if i < 115 else 630 + i - 115) for i, n in enumerate(names)}


# ---------------------------------------------------------------------------------------------
# Glyphs on a 24-unit grid; `c` is the colour.

def stroke(c, w=1.8):
    return (f'fill="none" stroke="{c}" stroke-width="{w}" stroke-linecap="round" '
            f'stroke-linejoin="round"')


GLYPHS = {
    "play": lambda c: f'<path d="M8.5 5.8 L18.8 12 L8.5 18.2 Z" fill="{c}" {stroke(c, 1.6)[12:]}/>',
    "pause": lambda c: (f'<rect x="6.5" y="5.5" width="4" height="13" rx="1.2" fill="{c}"/>'
                        f'<rect x="13.5" y="5.5" width="4" height="13" rx="1.2" fill="{c}"/>'),
    "stop": lambda c: f'<rect x="6.5" y="6.5" width="11" height="11" rx="2" fill="{c}"/>',
    "prev_file": lambda c: (f'<rect x="4.5" y="6" width="2.4" height="12" rx="1" fill="{c}"/>'
                            f'<path d="M7.6 12 L13.6 7 V17 Z M13.3 12 L19.3 7 V17 Z" fill="{c}" '
                            f'stroke="{c}" stroke-width="1" stroke-linejoin="round"/>'),
    "next_file": lambda c: (f'<g transform="translate(24 0) scale(-1 1)">'
                            + GLYPHS["prev_file"](c) + "</g>"),
    "next_frame": lambda c: (f'<path d="M6 6.5 L14.5 12 L6 17.5 Z" fill="{c}" stroke="{c}" '
                             f'stroke-width="1.2" stroke-linejoin="round"/>'
                             f'<rect x="16.3" y="6" width="2.4" height="12" rx="1" fill="{c}"/>'),
    "capture": lambda c: (f'<path d="M4.5 8.5 H7.8 L9.3 6 H14.7 L16.2 8.5 H19.5 Q20.5 8.5 20.5 9.5 '
                          f'V18 Q20.5 19 19.5 19 H4.5 Q3.5 19 3.5 18 V9.5 Q3.5 8.5 4.5 8.5 Z" '
                          f'{stroke(c)}/><circle cx="12" cy="13.6" r="3.2" {stroke(c)}/>'),
    "defog": lambda c: (f'<circle cx="12" cy="9" r="3" {stroke(c)}/>'
                        f'<path d="M12 3.2 V4.3 M7.6 5 L8.3 5.7 M16.4 5 L15.7 5.7 M5.5 9 H6.6 '
                        f'M17.4 9 H18.5" {stroke(c, 1.5)}/>'
                        f'<path d="M4.5 14.5 H19.5 M6.5 18 H11 M14 18 H17.5" {stroke(c)}/>'),
    "map": lambda c: (f'<path d="M12 20.3 C12 20.3 5.8 14.2 5.8 9.7 A6.2 6.2 0 0 1 18.2 9.7 '
                      f'C18.2 14.2 12 20.3 12 20.3 Z" {stroke(c)}/>'
                      f'<circle cx="12" cy="9.7" r="2.2" fill="{c}"/>'),
    "sensor": lambda c: (f'<path d="M3 13 H6.6 L9.2 6.5 L12.8 18 L15.4 9.8 L17.3 13 H21" '
                         f'{stroke(c)}/>'),
    "about": lambda c: (f'<circle cx="12" cy="12" r="8" {stroke(c, 1.6)}/>'
                        f'<path d="M12 11 V16.3" {stroke(c, 1.9)}/>'
                        f'<circle cx="12" cy="7.9" r="1.15" fill="{c}"/>'),
    "close": lambda c: f'<path d="M7.5 7.5 L16.5 16.5 M16.5 7.5 L7.5 16.5" {stroke(c)}/>',
    "min": lambda c: f'<path d="M7.5 15.5 H16.5" {stroke(c)}/>',
    "add": lambda c: f'<path d="M12 6.5 V17.5 M6.5 12 H17.5" {stroke(c, 1.9)}/>',
    "remove": lambda c: (f'<path d="M5.5 7.5 H18.5 M10 7.5 V5.5 H14 V7.5" {stroke(c, 1.6)}/>'
                         f'<path d="M7.3 7.5 L8.1 18.5 H15.9 L16.7 7.5 M10.5 10.5 V15.5 '
                         f'M13.5 10.5 V15.5" {stroke(c, 1.6)}/>'),
    "password": lambda c: (f'<rect x="6" y="10.8" width="12" height="8.7" rx="1.6" {stroke(c)}/>'
                           f'<path d="M8.8 10.8 V8.6 A3.2 3.2 0 0 1 15.2 8.6 V10.8" {stroke(c)}/>'
                           f'<circle cx="12" cy="15" r="1.2" fill="{c}"/>'),
    "zoomin": lambda c: (f'<circle cx="10.5" cy="10.5" r="5.6" {stroke(c)}/>'
                         f'<path d="M14.7 14.7 L19.3 19.3" {stroke(c, 2.2)}/>'
                         f'<path d="M10.5 8 V13 M8 10.5 H13" {stroke(c, 1.6)}/>'),
    "zoomout": lambda c: (f'<circle cx="10.5" cy="10.5" r="5.6" {stroke(c)}/>'
                          f'<path d="M14.7 14.7 L19.3 19.3" {stroke(c, 2.2)}/>'
                          f'<path d="M8 10.5 H13" {stroke(c, 1.6)}/>'),
    "orig": lambda c: (f'<path d="M5 9.5 V5 H9.5 M14.5 5 H19 V9.5 M19 14.5 V19 H14.5 M9.5 19 H5 '
                       f'V14.5" {stroke(c)}/><rect x="9" y="9" width="6" height="6" rx="1" '
                       f'fill="{c}" opacity="0.55"/>'),
    "save": lambda c: (f'<path d="M12 4.5 V14 M8.2 10.3 L12 14.1 L15.8 10.3" {stroke(c)}/>'
                       f'<path d="M5 15.5 V19 H19 V15.5" {stroke(c)}/>'),
    "print": lambda c: (f'<path d="M7.5 9 V4.8 H16.5 V9" {stroke(c, 1.6)}/>'
                        f'<path d="M7 16.5 H5.5 Q4.5 16.5 4.5 15.5 V10 Q4.5 9 5.5 9 H18.5 '
                        f'Q19.5 9 19.5 10 V15.5 Q19.5 16.5 18.5 16.5 H17" {stroke(c, 1.6)}/>'
                        f'<rect x="7.5" y="13.5" width="9" height="6" rx="0.8" {stroke(c, 1.6)}/>'),
    "speaker": lambda c: (f'<path d="M4 9.5 H7.5 L12 5.8 V18.2 L7.5 14.5 H4 Z" fill="{c}" '
                          f'stroke="{c}" stroke-width="1" stroke-linejoin="round"/>'
                          f'<path d="M15 9.3 Q16.8 12 15 14.7 M17.6 7 Q21 12 17.6 17" '
                          f'{stroke(c, 1.6)}/>'),
    "speed": lambda c: (f'<path d="M4.6 16.5 A7.6 7.6 0 1 1 19.4 16.5" {stroke(c, 1.7)}/>'
                        f'<path d="M12 14.2 L16 9" {stroke(c, 1.9)}/>'
                        f'<circle cx="12" cy="14.4" r="1.6" fill="{c}"/>'),
    "lenses": lambda c: (f'<rect x="2.5" y="5.5" width="19" height="13" rx="3.2" {stroke(c, 1.6)}/>'
                         f'<circle cx="8.6" cy="12" r="2.9" {stroke(c, 1.6)}/>'
                         f'<circle cx="15.4" cy="12" r="2.9" {stroke(c, 1.6)}/>'),
    "list": lambda c: (f'<path d="M9 7 H19.5 M9 12 H19.5 M9 17 H19.5" {stroke(c)}/>'
                       f'<circle cx="5.3" cy="7" r="1.2" fill="{c}"/>'
                       f'<circle cx="5.3" cy="12" r="1.2" fill="{c}"/>'
                       f'<circle cx="5.3" cy="17" r="1.2" fill="{c}"/>'),
}


def glyph(name, colour, x, y, size):
    s = size / 24.0
    return f'<g transform="translate({x} {y}) scale({s})">{GLYPHS[name](colour)}</g>'


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">{body}</svg>\n')


def rect(x, y, w, h, fill, rx=0, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}" {extra}/>'


# ---------------------------------------------------------------------------------------------
# Bitmaps: name -> (svg text, matte colour, keyed). Keyed images get magenta where nothing is
# drawn; all others are opaque.

BITMAPS = {}


def add(name, w, h, body, matte, keyed):
    BITMAPS[name] = (svg(w, h, body), matte, keyed)


def button_set(base, w, h, icon, style, matte, icon_size=24):
    """normal / hover / press images of one button."""
    ix, iy = (w - icon_size) / 2, (h - icon_size) / 2
    for state in ("normal", "hover", "press"):
        body = ""
        if style == "primary":
            fill = {"normal": ACCENT, "hover": ACCENT_HOVER, "press": ACCENT_PRESS}[state]
            r = min(w, h) / 2 - 1.5
            body += f'<circle cx="{w / 2}" cy="{h / 2}" r="{r}" fill="{fill}"/>'
            off = 1 if icon in ("play",) else 0
            body += glyph(icon, ACCENT_DEEP, ix + off, iy, icon_size)
        elif style in ("round", "square", "title", "danger"):
            plate = {"normal": None, "hover": HOVER_PLATE, "press": PRESS_PLATE}[state]
            colour = {"normal": GLYPH, "hover": WHITE, "press": ACCENT}[state]
            if style == "danger" and state != "normal":
                plate = DANGER if state == "hover" else DANGER_PRESS
                colour = WHITE
            if plate:
                if style == "round":
                    body += f'<circle cx="{w / 2}" cy="{h / 2}" r="{min(w, h) / 2 - 1}" fill="{plate}"/>'
                else:
                    body += rect(1, 1, w - 2, h - 2, plate, rx=5 if style != "square" else 6)
            body += glyph(icon, colour, ix, iy, icon_size)
        elif style == "tab":
            fill = {"normal": RAISED, "hover": HOVER_PLATE, "press": PRESS_PLATE}[state]
            colour = {"normal": GLYPH_DIM, "hover": WHITE, "press": ACCENT}[state]
            body += (f'<path d="M0 0 H{w} V{h - 6} Q{w} {h} {w - 6} {h} H6 Q0 {h} 0 {h - 6} Z" '
                     f'fill="{fill}"/>')
            cx = w / 2
            body += f'<path d="M{cx - 5} 4.5 L{cx} 9 L{cx + 5} 4.5" {stroke(colour, 1.8)}/>'
        add(f"button_{base}_{state}.bmp", w, h, body, matte, True)


def define_buttons():
    for base, icon in (("capture", "capture"), ("defog", "defog"), ("map", "map"),
                       ("sensor", "sensor"), ("password", "password")):
        button_set(base, 36, 36, icon, "round", PANEL, 22)
    for base, icon in (("stop", "stop"), ("prev_file", "prev_file"), ("next_file", "next_file"),
                       ("next_frame", "next_frame")):
        button_set(base, 40, 40, icon, "round", PANEL, 24)
    button_set("play", 48, 48, "play", "primary", PANEL, 26)
    button_set("pause", 48, 48, "pause", "primary", PANEL, 26)
    button_set("playlist", 56, 14, None, "tab", PANEL)
    button_set("about", 36, 26, "about", "title", TITLE, 18)
    button_set("min", 36, 26, "min", "title", TITLE, 18)
    button_set("close", 36, 26, "close", "danger", TITLE, 18)
    button_set("sensor_dlg_close", 24, 24, "close", "danger", PANEL, 16)
    button_set("map_dlg_close", 24, 24, "close", "danger", PANEL, 16)
    button_set("add", 24, 24, "add", "square", PANEL, 18)
    button_set("remove", 24, 24, "remove", "square", PANEL, 18)
    button_set("defog_save", 32, 28, "save", "title", TITLE, 18)
    button_set("defog_print", 32, 28, "print", "title", TITLE, 18)
    button_set("defog_close", 32, 28, "close", "danger", TITLE, 18)
    for base, icon in (("defog_zoomin", "zoomin"), ("defog_zoomout", "zoomout"),
                       ("defog_orig", "orig")):
        button_set(base, 32, 32, icon, "square", PANEL, 20)


def groove(x0, x1, y):
    return rect(x0, y, x1 - x0, 4, GROOVE, rx=2)


def ticks(x_start, width, steps, y, thumb=16):
    track = width - thumb
    return "".join(f'<circle cx="{x_start + thumb // 2 + p * track // steps + 0.5}" cy="{y}" '
                   f'r="1" fill="{TICK}"/>' for p in range(steps + 1))


def define_sliders():
    for name in ("slider_playback_thumb.bmp", "slider_volume_thumb.bmp",
                 "slider_defog_level_thumb.bmp"):
        r = 6 if name != "slider_volume_thumb.bmp" else 5.5
        body = (f'<circle cx="8" cy="8" r="{r + 1}" fill="#000000" opacity="0.35"/>'
                f'<circle cx="8" cy="8" r="{r}" fill="#f4f4f4"/>'
                f'<circle cx="8" cy="8" r="{r - 3.2}" fill="{ACCENT}"/>')
        add(name, 16, 16, body, PANEL, True)
    for name in ("slider_playback_bg.bmp", "slider_volume.bmp", "slider_fullscreen_playback_bg.bmp",
                 "slider_defog_level_bg.bmp"):
        add(name, 8, 4, rect(0, 0, 8, 4, ACCENT), ACCENT, False)


def define_main_statics():
    def top(w, logo, wordmark):
        body = rect(0, 0, w, TITLE_H, TITLE) + rect(0, TITLE_H - 1, w, 1, "#141414")
        if logo:
            body += glyph("lenses", "#b5b5b5", 12, 4, 24)
        if wordmark:
            body += (f'<text x="44" y="21.5" font-family="{FONT}" font-size="15" '
                     f'font-weight="bold" fill="#e4e4e4" letter-spacing="0.6">Kavrin</text>')
        return body
    add("static_main_bg_top_s.bmp", 240, TITLE_H, top(240, True, True), TITLE, False)
    add("static_main_bg_top_s_base.bmp", 240, TITLE_H, top(240, True, False), TITLE, False)
    for variant in ("zeptra", "quilloran", "nolvar"):
        add(f"static_main_bg_top_s_{variant}.bmp", 240, TITLE_H, top(240, True, True), TITLE, False)
    add("static_main_bg_top_m.bmp", 8, TITLE_H, top(8, False, False), TITLE, False)
    add("static_main_bg_top_e.bmp", 8, TITLE_H, top(8, False, False), TITLE, False)
    add("static_main_bg_left.bmp", EDGE, 8,
        rect(0, 0, EDGE, 8, BORDER) + rect(0, 0, 1, 8, BORDER_EDGE), BORDER, False)
    add("static_main_bg_right.bmp", EDGE, 8,
        rect(0, 0, EDGE, 8, BORDER) + rect(EDGE - 1, 0, 1, 8, BORDER_EDGE), BORDER, False)

    def bottom_piece(w, x0, x1):
        return (rect(0, 0, w, BOTTOM_H, PANEL) + rect(0, 0, w, 1, LINE)
                + (groove(x0, x1, 16) if x1 > x0 else ""))
    add("static_main_bg_bottom_s.bmp", 16, BOTTOM_H, bottom_piece(16, 14, 20), PANEL, False)
    add("static_main_bg_bottom_m.bmp", 16, BOTTOM_H,
        rect(0, 0, 16, BOTTOM_H, PANEL) + rect(0, 0, 16, 1, LINE) + rect(0, 16, 16, 4, GROOVE),
        PANEL, False)
    add("static_main_bg_bottom_e.bmp", 16, BOTTOM_H, bottom_piece(16, -4, 2), PANEL, False)

    box = rect(0.5, 0.5, 259, 37, RAISED, rx=10, extra=f'stroke="{RAISED_EDGE}" stroke-width="1"')
    box += glyph("speaker", GLYPH_DIM, 6, 8, 21)
    box += groove(30, 130, 17)
    box += glyph("speed", GLYPH_DIM, 138, 8, 21)
    box += groove(162, 248, 17) + ticks(162, 86, 6, 25)
    add("static_vol_speed_bg.bmp", 260, 38, box, PANEL, False)

    add("static_speed.bmp", 112, 36,
        rect(0.5, 0.5, 111, 35, DEEP, rx=6, extra=f'stroke="{LINE}" stroke-width="1"'), PANEL, False)
    for name, text in (("kmh.bmp", "km/h"), ("mph.bmp", "mph")):
        add(name, 40, 18, rect(0, 0, 40, 18, PANEL)
            + f'<text x="1" y="13" font-family="{FONT}" font-size="11.5" font-weight="bold" '
              f'fill="#9c9c9c">{text}</text>', PANEL, False)
    add("static_playback_speed_text.bmp", 48, 22,
        rect(0.5, 0.5, 47, 21, RAISED, rx=6, extra=f'stroke="{RAISED_EDGE}" stroke-width="1"'),
        PANEL, False)

    for name, badge in (("front_window_0.bmp", "1"), ("rear_window_0.bmp", "2")):
        body = rect(0, 0, 320, 180, VIDEO) + glyph("lenses", "#2c2c2c", 124, 54, 72)
        body += (f'<text x="160" y="152" text-anchor="middle" font-family="{FONT}" '
                 f'font-size="16" font-weight="bold" fill="#3a3a3a">{badge}</text>')
        add(name, 320, 180, body, VIDEO, False)


def define_control_bar():
    w, h = BAR_W, BAR_H
    body = rect(0.5, 0.5, w - 1, h - 1, PANEL, extra=f'stroke="{HILITE}" stroke-width="1"')
    body += groove(16, w - 16, 16)
    body += glyph("speaker", GLYPH_DIM, 538, 50, 21) + groove(562, 642, 58)
    body += glyph("speed", GLYPH_DIM, 648, 50, 21) + groove(674, 734, 58) + ticks(674, 60, 6, 66)
    add("static_playback_control_bg.bmp", w, h, body, PANEL, False)


def define_satellites():
    w, h = SENSOR_W, SAT_H
    body = rect(0, 0, w, h, PANEL) + rect(0, 0, w, 1, HILITE)
    body += rect(0, 0, 1, h, LINE) + rect(w - 1, 0, 1, h, LINE)
    body += glyph("sensor", GLYPH_DIM, 10, 4, 20)
    add("static_sensor_dlg_bg.bmp", w, h, body, PANEL, False)

    gw, gh = 374, 220
    px, py, pw, ph = 12, 30, 350, 180  # plot area inside the graph
    body = rect(0, 0, gw, gh, DEEP, rx=6)
    body += rect(px - 0.5, py - 0.5, pw + 1, ph + 1, "none", extra='stroke="#262626" stroke-width="1"')
    for i in range(1, 10):
        x = px + pw * i // 10
        body += rect(x, py, 1, ph, "#1b1b1b")
    for i in range(1, 4):
        y = py + ph * i // 4
        body += rect(px, y, pw, 1, "#1b1b1b" if i != 2 else "#292929")
    for i, (label, colour) in enumerate(zip("XYZ", GRAPH_COLOURS)):
        cx = 44 + 110 * i
        body += f'<circle cx="{cx}" cy="14" r="3.5" fill="{colour}"/>'
        body += (f'<text x="{cx - 14}" y="18.5" font-family="{FONT}" font-size="11.5" '
                 f'font-weight="bold" fill="#8c8c8c">{label}</text>')
    add("dummy_sensor_graph_bg.bmp", gw, gh, body, PANEL, False)

    def bar(w, h, top_line=True, bottom_line=False):
        b = rect(0, 0, w, h, PANEL)
        if top_line:
            b += rect(0, 0, w, 1, HILITE)
        if bottom_line:
            b += rect(0, h - 1, w, 1, LINE)
        return b
    add("static_map_dlg_bg_top_s.bmp", 40, 28, bar(40, 28) + rect(0, 0, 1, 28, LINE)
        + glyph("map", GLYPH_DIM, 10, 4, 20), PANEL, False)
    add("static_map_dlg_bg_top_m.bmp", 8, 28, bar(8, 28), PANEL, False)
    add("static_map_dlg_bg_top_e.bmp", 8, 28, bar(8, 28) + rect(7, 0, 1, 28, LINE), PANEL, False)
    add("static_map_dlg_bg_left.bmp", 4, 8, rect(0, 0, 4, 8, PANEL) + rect(0, 0, 1, 8, LINE),
        PANEL, False)
    add("static_map_dlg_bg_right.bmp", 4, 8, rect(0, 0, 4, 8, PANEL) + rect(3, 0, 1, 8, LINE),
        PANEL, False)
    add("static_map_dlg_bg_bottom_s.bmp", 8, 4, bar(8, 4, False, True) + rect(0, 0, 1, 4, LINE),
        PANEL, False)
    add("static_map_dlg_bg_bottom_m.bmp", 8, 4, bar(8, 4, False, True), PANEL, False)
    add("static_map_dlg_bg_bottom_e.bmp", 8, 4, bar(8, 4, False, True) + rect(7, 0, 1, 4, LINE),
        PANEL, False)

    # The playlist's background and its button bar use the same three pieces: the bar shows
    # their top rows, whose top line then separates it from the list.
    add("static_playlist_bg_s.bmp", 8, h, bar(8, h) + rect(0, 0, 1, h, LINE), PANEL, False)
    add("static_playlist_bg_m.bmp", 8, h, bar(8, h), PANEL, False)
    add("static_playlist_bg_e.bmp", 8, h, bar(8, h) + rect(7, 0, 1, h, LINE), PANEL, False)
    add("static_playlist_info_text.bmp", 300, 16, rect(0, 0, 300, 16, PANEL), PANEL, False)


def define_list():
    hdr, hdr_line = "#2a2a2a", "#3a3a3a"
    add("list_col_hdr_start.bmp", 2, 24, rect(0, 0, 2, 24, hdr) + rect(0, 23, 2, 1, hdr_line), hdr, False)
    add("list_col_hdr_span.bmp", 8, 24, rect(0, 0, 8, 24, hdr) + rect(0, 23, 8, 1, hdr_line), hdr, False)
    add("list_col_hdr_end.bmp", 2, 24, rect(0, 0, 2, 24, hdr) + rect(1, 5, 1, 14, hdr_line)
        + rect(0, 23, 2, 1, hdr_line), hdr, False)
    track = "#1d1d1d"

    def chevron(w, h, direction):
        cx, cy = w / 2, h / 2
        pts = {"up": f"M{cx - 3} {cy + 1.5} L{cx} {cy - 1.5} L{cx + 3} {cy + 1.5}",
               "down": f"M{cx - 3} {cy - 1.5} L{cx} {cy + 1.5} L{cx + 3} {cy - 1.5}",
               "left": f"M{cx + 1.5} {cy - 3} L{cx - 1.5} {cy} L{cx + 1.5} {cy + 3}",
               "right": f"M{cx - 1.5} {cy - 3} L{cx + 1.5} {cy} L{cx - 1.5} {cy + 3}"}[direction]
        return rect(0, 0, w, h, track) + f'<path d="{pts}" {stroke(GLYPH_DIM, 1.4)}/>'
    add("list_ver_scrollbar_top.bmp", 12, 2, rect(0, 0, 12, 2, track), track, False)
    add("list_ver_scrollbar_bottom.bmp", 12, 2, rect(0, 0, 12, 2, track), track, False)
    add("list_ver_scrollbar_up_arrow.bmp", 12, 14, chevron(12, 14, "up"), track, False)
    add("list_ver_scrollbar_down_arrow.bmp", 12, 14, chevron(12, 14, "down"), track, False)
    add("list_ver_scrollbar_span.bmp", 12, 8, rect(0, 0, 12, 8, track), track, False)
    add("list_ver_scrollbar_thumb.bmp", 12, 40,
        rect(0, 0, 12, 40, track) + rect(3, 1, 6, 38, "#565656", rx=3), track, False)
    add("list_hor_scrollbar_left_arrow.bmp", 14, 12, chevron(14, 12, "left"), track, False)
    add("list_hor_scrollbar_right_arrow.bmp", 14, 12, chevron(14, 12, "right"), track, False)
    add("list_hor_scrollbar_span.bmp", 8, 12, rect(0, 0, 8, 12, track), track, False)
    add("list_hor_scrollbar_thumb.bmp", 40, 12,
        rect(0, 0, 40, 12, track) + rect(1, 3, 38, 6, "#565656", rx=3), track, False)


def define_defog():
    w = DEFOG_W
    top = rect(0, 0, w, 36, TITLE) + rect(0, 35, w, 1, "#141414") + glyph("defog", GLYPH_DIM, 12, 7, 22)
    add("static_defog_bg_top.bmp", w, 36, top, TITLE, False)
    for name in ("static_defog_bg_left.bmp", "static_defog_bg_center.bmp",
                 "static_defog_bg_right.bmp"):
        add(name, 8, 243, rect(0, 0, 8, 243, BORDER), BORDER, False)
    bottom = rect(0, 0, w, 56, PANEL) + rect(0, 0, w, 1, LINE)
    bottom += groove(140, 380, 26) + groove(580, 820, 26)
    bottom += ticks(140, 240, 15, 34) + ticks(580, 240, 15, 34)
    add("static_defog_bg_bottom.bmp", w, 56, bottom, PANEL, False)
    add("static_defog_bg.bmp", 16, 16, rect(0, 0, 16, 16, PANEL), PANEL, False)
    add("static_defog_level.bmp", 44, 24,
        rect(0.5, 0.5, 43, 23, DEEP, rx=5, extra=f'stroke="{LINE}" stroke-width="1"'), PANEL, False)


def define_all():
    define_buttons()
    define_sliders()
    define_main_statics()
    define_control_bar()
    define_satellites()
    define_list()
    define_defog()
    missing = sorted(set(bitmap_ids()) - set(BITMAPS))
    extra = sorted(set(BITMAPS) - set(bitmap_ids()))
    assert not missing and not extra, (missing, extra)


# The loading dialog's banner (bitmap 311) and its animation (GIF 327), program resources.
def loading_banner():
    w, h = 556, 114
    body = (f'<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">'
            f'<stop offset="0" stop-color="#262626"/><stop offset="1" stop-color="#121212"/>'
            f'</linearGradient></defs>' + rect(0, 0, w, h, "url(#g)")
            + rect(0, h - 3, w, 3, ACCENT) + glyph("lenses", "#d0d0d0", 28, 25, 56)
            + f'<text x="100" y="62" font-family="{FONT}" font-size="34" font-weight="bold" '
              f'fill="#f0f0f0" letter-spacing="1">Kavrin</text>'
            + ''.join(rect(100 + 16 * i, 78, 10, 4, ACCENT if i == 0 else "#3a3a3a", rx=2)
                      for i in range(6)))
    return svg(w, h, body)


def spinner_frame(i, n=12):
    body = rect(0, 0, 100, 100, PANEL)
    for k in range(n):
        angle = 360.0 * k / n
        age = (i - k) % n
        opacity = max(0.12, 1.0 - age / (n * 0.75))
        body += (f'<rect x="47" y="14" width="6" height="20" rx="3" fill="{ACCENT}" '
                 f'opacity="{opacity:.3f}" transform="rotate({angle} 50 50)"/>')
    return svg(100, 100, body)


# ---------------------------------------------------------------------------------------------
# Rendering: rsvg-convert to PNG, a small PNG reader, a BMP writer.

def read_png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            assert depth == 8 and ctype in (2, 6) and interlace == 0, "expects 8-bit RGB(A)"
        elif kind == b"IDAT":
            idat += chunk
    raw = zlib.decompress(idat)
    bpp = 4 if ctype == 6 else 3
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 0xFF
            elif f == 2:
                line[x] = (line[x] + b) & 0xFF
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        if bpp == 3:  # opaque: add the alpha channel
            rows.append(b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        else:
            rows.append(bytes(line))
        prev = line
    return width, height, rows


def hex_rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def to_bmp(width, height, rows, matte, keyed):
    mr, mg, mb = hex_rgb(matte)
    pad = (4 - (width * 3) % 4) % 4
    out = bytearray()
    for y in range(height - 1, -1, -1):
        row = rows[y]
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            if keyed and a == 0:
                px = (255, 0, 255)
            else:
                px = tuple((v * a + m * (255 - a) + 127) // 255
                           for v, m in ((r, mr), (g, mg), (b, mb)))
                if px == (255, 0, 255):
                    px = (254, 0, 255)  # never the transparent colour by accident
            out += bytes((px[2], px[1], px[0]))
        out += b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(out), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(out), 2835, 2835, 0, 0)
    return header + info + bytes(out)


def rsvg(svg_path, png_path):
    subprocess.run(["rsvg-convert", "-f", "png", "-o", png_path, svg_path], check=True)


def write_svgs():
    define_all()
    if os.path.isdir(SVG_DIR):
        shutil.rmtree(SVG_DIR)
    os.makedirs(SVG_DIR)
    for name, (text, _, _) in sorted(BITMAPS.items()):
        with open(os.path.join(SVG_DIR, name[:-4] + ".svg"), "w", encoding="utf-8") as f:
            f.write(text)
    os.makedirs(os.path.join(SVG_DIR, "loading"), exist_ok=True)
    with open(os.path.join(SVG_DIR, "loading", "311.svg"), "w", encoding="utf-8") as f:
        f.write(loading_banner())
    for i in range(12):
        with open(os.path.join(SVG_DIR, "loading", f"327_{i:02d}.svg"), "w", encoding="utf-8") as f:
            f.write(spinner_frame(i))


def render():
    define_all()
    ids = bitmap_ids()
    os.makedirs(BMP_DIR, exist_ok=True)
    for old in os.listdir(BMP_DIR):
        if old.endswith(".bmp"):
            os.remove(os.path.join(BMP_DIR, old))
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "out.png")
        for name, (_, matte, keyed) in sorted(BITMAPS.items()):
            rsvg(os.path.join(SVG_DIR, name[:-4] + ".svg"), png)
            w, h, rows = read_png(open(png, "rb").read())
            with open(os.path.join(BMP_DIR, f"{ids[name]}.bmp"), "wb") as f:
                f.write(to_bmp(w, h, rows, matte, keyed))
        os.makedirs(PROGRAM_DIR, exist_ok=True)
        rsvg(os.path.join(SVG_DIR, "loading", "311.svg"), png)
        w, h, rows = read_png(open(png, "rb").read())
        with open(os.path.join(PROGRAM_DIR, "311.bmp"), "wb") as f:
            f.write(to_bmp(w, h, rows, PANEL, False))
        frames = []
        for i in range(12):
            out = os.path.join(tmp, f"f{i:02d}.png")
            rsvg(os.path.join(SVG_DIR, "loading", f"327_{i:02d}.svg"), out)
            frames.append(out)
        # Whole frames: simple players need no disposal handling.
        subprocess.run(["convert", "-delay", "8", "-loop", "0", *frames,
                        os.path.join(PROGRAM_DIR, "327.gif")], check=True)


def write_xml():
    os.makedirs(XML_DIR, exist_ok=True)
    for lang, name in LANGUAGES.items():
        lines = ['<?xml version="1.0" encoding="UTF-8"?>',
                 f"<!-- Default skin, {name} ({lang}). Generated by "
                 "resources/library_src/skin/make_skin.py; edit the layout there. -->",
                 "<component>"]
        for c in COMPONENTS:
            x, y, w, h = c["rect"]
            lines.append(f'  <item type="{c["type"]}" id="{c["id"]:08X}">')
            lines.append(f'    <location x="{x}" y="{y}"/>')
            lines.append(f'    <size width="{w}" height="{h}"/>')
            if c["images"]:
                lines.append("    <image>")
                for field, file_name in c["images"].items():
                    lines.append(f"      <{field}>{file_name}</{field}>")
                lines.append("    </image>")
            lines.append("  </item>")
        lines.append("</component>")
        with open(os.path.join(XML_DIR, f"{lang}.xml"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    step = sys.argv[1] if len(sys.argv) > 1 else "all"
    if step in ("svg", "all"):
        write_svgs()
    if step in ("render", "all"):
        render()
    if step in ("xml", "all"):
        write_xml()

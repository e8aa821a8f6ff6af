"""Colours and the component layout of the default skin, shared by the generator."""

# Statics are recoloured to the user's base colour at run time (hue only), so every static
# surface is a pure grey; colour accents live in buttons and sliders, which are not recoloured.
TITLE = "#1e1e1e"
PANEL = "#242424"
BORDER = "#171717"
BORDER_EDGE = "#0e0e0e"
RAISED = "#2d2d2d"
RAISED_EDGE = "#363636"
LINE = "#333333"
HILITE = "#3a3a3a"
DEEP = "#121212"
VIDEO = "#0b0b0b"
GROOVE = "#3c3c3c"
TICK = "#4a4a4a"
GLYPH = "#c9c9c9"
GLYPH_DIM = "#8c8c8c"
STATIC_GLYPH = "#6a6a6a"
WHITE = "#ffffff"
ACCENT = "#8decff"        # RGB(141, 236, 255), the speed read-out's colour
ACCENT_HOVER = "#b6f4ff"
ACCENT_PRESS = "#5cc4dc"
ACCENT_DEEP = "#0f2a31"
DANGER = "#d6454f"
DANGER_PRESS = "#a8323b"
HOVER_PLATE = "#383838"
PRESS_PLATE = "#181818"

# Main window geometry: the two panes keep 16:9.
MAIN_W, TITLE_H, PANE_W, PANE_H, BOTTOM_H, EDGE = 1234, 32, 608, 342, 100, 6
MAIN_H = TITLE_H + PANE_H + BOTTOM_H
PANEL_Y = TITLE_H + PANE_H
SAT_H = 260
SENSOR_W, PLAYLIST_W, MAP_W = 390, 440, 390
BAR_W, BAR_H = 800, 90
DEFOG_W, DEFOG_H = 888, 335


def comp(cid, kind, x, y, w, h, **images):
    return {"id": cid, "type": kind, "rect": (x, y, w, h), "images": images}


def bottom(rel_y):
    return PANEL_Y + rel_y


COMPONENTS = [
    # Main window.
    comp(0x1000001E, "dummy", 0, 0, MAIN_W, MAIN_H),
    comp(0x1000001B, "dummy", EDGE, TITLE_H, PANE_W, PANE_H, bg="front_window_0.bmp"),
    comp(0x1000001C, "dummy", 2 * EDGE + PANE_W, TITLE_H, PANE_W, PANE_H, bg="rear_window_0.bmp"),
    comp(0x10000036, "static", 0, 0, MAIN_W, TITLE_H, start="static_main_bg_top_s.bmp",
         middle="static_main_bg_top_m.bmp", end="static_main_bg_top_e.bmp"),
    comp(0x100000D5, "button", 1112, 3, 36, 26, normal="button_about_normal.bmp",
         hover="button_about_hover.bmp", press="button_about_press.bmp"),
    comp(0x10000003, "button", 1150, 3, 36, 26, normal="button_min_normal.bmp",
         hover="button_min_hover.bmp", press="button_min_press.bmp"),
    comp(0x10000002, "button", 1188, 3, 36, 26, normal="button_close_normal.bmp",
         hover="button_close_hover.bmp", press="button_close_press.bmp"),
    comp(0x10000017, "static", 0, 0, EDGE, MAIN_H, start="static_main_bg_left.bmp"),
    comp(0x10000018, "static", EDGE + PANE_W, 0, EDGE, MAIN_H, start="static_main_bg_left.bmp"),
    comp(0x10000019, "static", MAIN_W - EDGE, 0, EDGE, MAIN_H, start="static_main_bg_right.bmp"),
    comp(0x1000001A, "static", 0, PANEL_Y, MAIN_W, BOTTOM_H, start="static_main_bg_bottom_s.bmp",
         middle="static_main_bg_bottom_m.bmp", end="static_main_bg_bottom_e.bmp"),
    comp(0x10000015, "slider", 16, bottom(10), MAIN_W - 32, 16,
         thumb_normal="slider_playback_thumb.bmp", blank="slider_playback_bg.bmp"),
    comp(0x1000005D, "static", 20, bottom(40), 112, 36, start="static_speed.bmp"),
    comp(0x1000002A, "static", 136, bottom(49), 40, 18, start="kmh.bmp"),
    comp(0x1000002B, "static", 136, bottom(49), 40, 18, start="mph.bmp"),
    comp(0x10000010, "button", 196, bottom(40), 36, 36, normal="button_capture_normal.bmp",
         hover="button_capture_hover.bmp", press="button_capture_press.bmp"),
    comp(0x10000013, "button", 240, bottom(40), 36, 36, normal="button_defog_normal.bmp",
         hover="button_defog_hover.bmp", press="button_defog_press.bmp"),
    comp(0x10000012, "button", 284, bottom(40), 36, 36, normal="button_map_normal.bmp",
         hover="button_map_hover.bmp", press="button_map_press.bmp"),
    comp(0x10000014, "button", 328, bottom(40), 36, 36, normal="button_sensor_normal.bmp",
         hover="button_sensor_hover.bmp", press="button_sensor_press.bmp"),
    comp(0x1000000D, "button", 497, bottom(38), 40, 40, normal="button_stop_normal.bmp",
         hover="button_stop_hover.bmp", press="button_stop_press.bmp"),
    comp(0x1000000B, "button", 545, bottom(38), 40, 40, normal="button_prev_file_normal.bmp",
         hover="button_prev_file_hover.bmp", press="button_prev_file_press.bmp"),
    comp(0x1000000C, "button", 593, bottom(34), 48, 48, normal="button_play_normal.bmp",
         hover="button_play_hover.bmp", press="button_play_press.bmp"),
    comp(0x10000011, "button", 593, bottom(34), 48, 48, normal="button_pause_normal.bmp",
         hover="button_pause_hover.bmp", press="button_pause_press.bmp"),
    comp(0x1000000F, "button", 649, bottom(38), 40, 40, normal="button_next_file_normal.bmp",
         hover="button_next_file_hover.bmp", press="button_next_file_press.bmp"),
    comp(0x1000000E, "button", 697, bottom(38), 40, 40, normal="button_next_frame_normal.bmp",
         hover="button_next_frame_hover.bmp", press="button_next_frame_press.bmp"),
    comp(0x10000029, "static", 900, bottom(47), 48, 22, start="static_playback_speed_text.bmp"),
    comp(0x1000000A, "static", 954, bottom(39), 260, 38, start="static_vol_speed_bg.bmp"),
    comp(0x10000005, "slider", 984, bottom(50), 100, 16, thumb_normal="slider_volume_thumb.bmp",
         blank="slider_volume.bmp"),
    comp(0x10000009, "slider", 1116, bottom(50), 86, 16, thumb_normal="slider_volume_thumb.bmp",
         blank="slider_volume.bmp"),
    comp(0x10000008, "button", (MAIN_W - 56) // 2, bottom(86), 56, 14,
         normal="button_playlist_normal.bmp", hover="button_playlist_hover.bmp",
         press="button_playlist_press.bmp"),

    # Full-screen control bar.
    comp(0x10000001, "static", 0, 0, BAR_W, BAR_H, start="static_playback_control_bg.bmp"),
    comp(0x10000048, "slider", 16, 10, BAR_W - 32, 16, thumb_normal="slider_playback_thumb.bmp",
         blank="slider_fullscreen_playback_bg.bmp"),
    comp(0x1000005E, "static", 16, 42, 112, 36, start="static_speed.bmp"),
    comp(0x1000002C, "static", 132, 51, 40, 18, start="kmh.bmp"),
    comp(0x1000002D, "static", 132, 51, 40, 18, start="mph.bmp"),
    comp(0x10000046, "button", 186, 42, 36, 36, normal="button_capture_normal.bmp",
         hover="button_capture_hover.bmp", press="button_capture_press.bmp"),
    comp(0x10000047, "button", 228, 42, 36, 36, normal="button_defog_normal.bmp",
         hover="button_defog_hover.bmp", press="button_defog_press.bmp"),
    comp(0x10000043, "button", 284, 40, 40, 40, normal="button_stop_normal.bmp",
         hover="button_stop_hover.bmp", press="button_stop_press.bmp"),
    comp(0x10000040, "button", 332, 40, 40, 40, normal="button_prev_file_normal.bmp",
         hover="button_prev_file_hover.bmp", press="button_prev_file_press.bmp"),
    comp(0x10000041, "button", 380, 36, 48, 48, normal="button_play_normal.bmp",
         hover="button_play_hover.bmp", press="button_play_press.bmp"),
    comp(0x10000042, "button", 380, 36, 48, 48, normal="button_pause_normal.bmp",
         hover="button_pause_hover.bmp", press="button_pause_press.bmp"),
    comp(0x10000045, "button", 436, 40, 40, 40, normal="button_next_file_normal.bmp",
         hover="button_next_file_hover.bmp", press="button_next_file_press.bmp"),
    comp(0x10000044, "button", 484, 40, 40, 40, normal="button_next_frame_normal.bmp",
         hover="button_next_frame_hover.bmp", press="button_next_frame_press.bmp"),
    comp(0x10000049, "slider", 562, 52, 80, 16, thumb_normal="slider_volume_thumb.bmp",
         blank="slider_volume.bmp"),
    comp(0x1000004A, "slider", 674, 52, 60, 16, thumb_normal="slider_volume_thumb.bmp",
         blank="slider_volume.bmp"),
    comp(0x1000004B, "static", 742, 49, 48, 22, start="static_playback_speed_text.bmp"),

    # Sensor window.
    comp(0x10000021, "static", 0, 0, SENSOR_W, SAT_H, start="static_sensor_dlg_bg.bmp"),
    comp(0x10000007, "button", SENSOR_W - 32, 2, 24, 24, normal="button_sensor_dlg_close_normal.bmp",
         hover="button_sensor_dlg_close_hover.bmp", press="button_sensor_dlg_close_press.bmp"),
    comp(0x1000001F, "dummy", 8, 32, 374, 220, bg="dummy_sensor_graph_bg.bmp"),
    comp(0x10000020, "dummy", 20, 62, 350, 180),
    comp(0x10000030, "dummy", 60, 37, 80, 18),
    comp(0x10000031, "dummy", 170, 37, 80, 18),
    comp(0x10000032, "dummy", 280, 37, 80, 18),

    # Map frame.
    comp(0x10000027, "dummy", 0, 0, MAP_W, SAT_H),
    comp(0x10000028, "dummy", 4, 28, MAP_W - 8, SAT_H - 32),
    comp(0x10000022, "static", 0, 0, MAP_W, 28, start="static_map_dlg_bg_top_s.bmp",
         middle="static_map_dlg_bg_top_m.bmp", end="static_map_dlg_bg_top_e.bmp"),
    comp(0x10000023, "static", 0, 0, 4, SAT_H, start="static_map_dlg_bg_left.bmp"),
    comp(0x10000024, "static", MAP_W - 4, 0, 4, SAT_H, start="static_map_dlg_bg_right.bmp"),
    comp(0x10000025, "static", 0, SAT_H - 4, MAP_W, 4, start="static_map_dlg_bg_bottom_s.bmp",
         middle="static_map_dlg_bg_bottom_m.bmp", end="static_map_dlg_bg_bottom_e.bmp"),
    comp(0x10000026, "button", MAP_W - 30, 2, 24, 24, normal="button_map_dlg_close_normal.bmp",
         hover="button_map_dlg_close_hover.bmp", press="button_map_dlg_close_press.bmp"),

    # Playlist.
    comp(0x100000CD, "dummy", 0, 0, PLAYLIST_W, SAT_H),
    comp(0x10000006, "list", 4, 8, PLAYLIST_W - 8, 210,
         col_hdr_start="list_col_hdr_start.bmp", col_hdr_span="list_col_hdr_span.bmp",
         col_hdr_end="list_col_hdr_end.bmp",
         hor_scrollbar_left_arrow="list_hor_scrollbar_left_arrow.bmp",
         hor_scrollbar_right_arrow="list_hor_scrollbar_right_arrow.bmp",
         hor_scrollbar_thumb="list_hor_scrollbar_thumb.bmp",
         hor_scrollbar_span="list_hor_scrollbar_span.bmp",
         ver_scrollbar_top="list_ver_scrollbar_top.bmp",
         ver_scrollbar_bottom="list_ver_scrollbar_bottom.bmp",
         ver_scrollbar_up_arrow="list_ver_scrollbar_up_arrow.bmp",
         ver_scrollbar_down_arrow="list_ver_scrollbar_down_arrow.bmp",
         ver_scrollbar_span="list_ver_scrollbar_span.bmp",
         ver_scrollbar_thumb="list_ver_scrollbar_thumb.bmp"),
    comp(0x100000C8, "static", 0, 0, PLAYLIST_W, SAT_H, start="static_playlist_bg_s.bmp",
         middle="static_playlist_bg_m.bmp", end="static_playlist_bg_e.bmp"),
    comp(0x100000C9, "static", 0, 222, PLAYLIST_W, 38, start="static_playlist_bg_s.bmp",
         middle="static_playlist_bg_m.bmp", end="static_playlist_bg_e.bmp"),
    comp(0x100000CA, "button", 8, 229, 24, 24, normal="button_add_normal.bmp",
         hover="button_add_hover.bmp", press="button_add_press.bmp"),
    comp(0x100000CB, "button", 38, 229, 24, 24, normal="button_remove_normal.bmp",
         hover="button_remove_hover.bmp", press="button_remove_press.bmp"),
    comp(0x100000CC, "button", PLAYLIST_W - 32, 229, 24, 24,
         normal="button_map_dlg_close_normal.bmp", hover="button_map_dlg_close_hover.bmp",
         press="button_map_dlg_close_press.bmp"),
    comp(0x100000C7, "static", 70, 234, 300, 16, start="static_playlist_info_text.bmp"),

    # Defog window.
    comp(0x1000006F, "dummy", 0, 0, DEFOG_W, DEFOG_H),
    comp(0x10000065, "static", 0, 0, DEFOG_W, 36, start="static_defog_bg_top.bmp"),
    comp(0x10000066, "static", 0, 36, 8, 243, start="static_defog_bg_left.bmp"),
    comp(0x10000067, "static", 440, 36, 8, 243, start="static_defog_bg_center.bmp"),
    comp(0x10000068, "static", 880, 36, 8, 243, start="static_defog_bg_right.bmp"),
    comp(0x10000069, "static", 0, 279, DEFOG_W, 56, start="static_defog_bg_bottom.bmp"),
    comp(0x1000006A, "dummy", 8, 36, 432, 243),
    comp(0x1000006B, "dummy", 448, 36, 432, 243),
    comp(0x1000006C, "button", 772, 4, 32, 28, normal="button_defog_save_normal.bmp",
         hover="button_defog_save_hover.bmp", press="button_defog_save_press.bmp"),
    comp(0x1000006D, "button", 808, 4, 32, 28, normal="button_defog_print_normal.bmp",
         hover="button_defog_print_hover.bmp", press="button_defog_print_press.bmp"),
    comp(0x1000006E, "button", 848, 4, 32, 28, normal="button_defog_close_normal.bmp",
         hover="button_defog_close_hover.bmp", press="button_defog_close_press.bmp"),
]

for pane, dx in ((0, 0), (1, 440)):
    zin, zout, fit, slider, level = (0x10000070, 0x10000071, 0x10000072, 0x10000076,
                                     0x10000077) if pane == 0 else (
        0x10000073, 0x10000074, 0x10000075, 0x10000078, 0x10000079)
    COMPONENTS += [
        comp(zin, "button", 12 + dx, 291, 32, 32, normal="button_defog_zoomin_normal.bmp",
             hover="button_defog_zoomin_hover.bmp", press="button_defog_zoomin_press.bmp"),
        comp(zout, "button", 50 + dx, 291, 32, 32, normal="button_defog_zoomout_normal.bmp",
             hover="button_defog_zoomout_hover.bmp", press="button_defog_zoomout_press.bmp"),
        comp(fit, "button", 88 + dx, 291, 32, 32, normal="button_defog_orig_normal.bmp",
             hover="button_defog_orig_hover.bmp", press="button_defog_orig_press.bmp"),
        comp(slider, "slider", 140 + dx, 299, 240, 16,
             thumb_normal="slider_defog_level_thumb.bmp", blank="slider_defog_level_bg.bmp"),
        comp(level, "static", 392 + dx, 295, 44, 24, start="static_defog_level.bmp"),
    ]

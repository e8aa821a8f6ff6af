#pragma once
// Numbered window messages between windows and from engine threads. Handles are integer
// ids resolved on the UI thread, so a message to a window that is gone is dropped.
#include <cstdint>

namespace kavrin {

using WindowHandle = std::int32_t;  // 0 = no window
using WPARAM_ = std::uintptr_t;
using LPARAM_ = std::intptr_t;

enum : std::uint32_t {
  WM_BACKGROUND_REQUEST = 2026,  // a skinned child asks its owner to paint its background
  WM_SLIDESON_CLOSED = 1029,     // a docking dialog closed
  WM_MESSAGE_HOOK = 1031,
  WM_OPEN_FOLDER_PATH = 10002,
  WM_ADD_FILE_PATH = 10003,
  WM_PLAYLIST_FILTER_MENU = 10005,
  WM_RENDERER_LOST = 10007,
  WM_READ_ERROR = 10009,
  WM_GRAPH_SEEK = 10010,
  WM_TOGGLE_PLAY = 10011,
  WM_DETECT_CARD = 10014,
};

// Menu commands keep their numbers (32771 and up) where they travel between windows as
// command events; wx takes menu item ids only below 32767, so a menu's items carry the
// number less this offset and the handler turns it back.
inline constexpr int kMenuItemIdOffset = 30000;
constexpr int MenuItemId(int command) { return command - kMenuItemIdOffset; }
constexpr int MenuCommand(int item_id) { return item_id + kMenuItemIdOffset; }

// Scroll notifications keep the classic numbers: wparam = (position << 16) | code,
// lparam = the slider's handle.
enum : std::uint32_t {
  WM_HSCROLL = 0x0114,
};
enum : std::uint32_t {
  TB_THUMBTRACK = 5,
  TB_ENDTRACK = 8,
};

// Safe from any thread; returns false when the handle names no live window.
bool PostWindowMessage(WindowHandle window, std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam);
// UI thread only; returns the handler's result, 0 when the window is gone.
LPARAM_ SendWindowMessage(WindowHandle window, std::uint32_t message, WPARAM_ wparam,
                          LPARAM_ lparam);

}  // namespace kavrin

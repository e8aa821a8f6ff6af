#pragma once
// Keys the map window keeps from its page, by virtual-key number.

namespace kavrin {

enum class MapKeyAction {
  kPass,             // normal handling
  kConsume,          // neither the window nor the page sees it
  kCloseMainWindow,  // Alt+F4: destroy the main window, consumed
};

inline constexpr int VK_CANCEL_ = 3;  // Ctrl+Break
inline constexpr int VK_RETURN_ = 13;
inline constexpr int VK_ESCAPE_ = 27;
inline constexpr int VK_SPACE_ = 32;
inline constexpr int VK_F4_ = 115;

MapKeyAction FilterMapKeyDown(int virtual_key, bool alt);

// The map frame filters the same key-downs and turns a Space key-up into play/pause; that
// key-up still goes on to the window.
enum class MapFrameKeyAction {
  kPass,
  kConsume,
  kCloseMainWindow,
  kTogglePlay,  // not consumed
};

MapFrameKeyAction FilterMapFrameKey(bool key_up, int virtual_key, bool alt);

}  // namespace kavrin

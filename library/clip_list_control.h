#pragma once
// The rows the library appends to the playlist: a report-view list whose rows carry a
// reference to their clip's key. The playlist window implements it.
#include <string>

namespace kavrin {

class ClipListControl {
 public:
  virtual ~ClipListControl() = default;
  // Appends a row with `text` in the hidden column 0; returns its index, or -1.
  virtual int InsertItem(const std::string& text) = 0;
  virtual void SetItemText(int row, int column, const std::string& text) = 0;
  // `key` stays valid while its clip is in the library.
  virtual void SetItemData(int row, const std::string* key) = 0;
  // Marks a row as the header of a drive (no key; the clips of the drive follow it).
  virtual void SetItemGroup(int /*row*/) {}
};

}  // namespace kavrin

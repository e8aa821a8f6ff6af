#pragma once
// The overlays of one renderer, keyed by a 16-bit identifier and drawn in ascending order.
// Adds, removals and clearing may come from any thread; drawing and the freeing of device
// resources happen on the device's owner thread, under the same lock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/render/overlay.h"

namespace kavrin {

class OverlayStore {
 public:
  OverlayStore() = default;
  ~OverlayStore();
  OverlayStore(const OverlayStore&) = delete;
  OverlayStore& operator=(const OverlayStore&) = delete;

  // Stores `overlay` under `id`, replacing (and retiring) what was there.
  void Put(std::uint16_t id, std::unique_ptr<Overlay> overlay);
  // Nothing happens for an identifier that is not stored.
  void Remove(std::uint16_t id);
  void Clear();

  // Owner thread: frees retired overlays, then draws every overlay in identifier order.
  void DrawAll(const OverlayCanvas& canvas);
  // Owner thread: frees the retired overlays and their device resources now.
  void PurgeRetired();

  std::size_t size() const;
  std::vector<std::uint16_t> Ids() const;
  // Runs `fn` on the overlay stored under `id` while the lock is held; false if none.
  bool Inspect(std::uint16_t id, const std::function<void(const Overlay&)>& fn) const;

 private:
  // With the lock held: an overlay without device resources is deleted at once, any other
  // waits for the owner thread.
  void RetireLocked(std::unique_ptr<Overlay> overlay);
  void PurgeLocked();

  mutable std::mutex lock_;
  std::map<std::uint16_t, std::unique_ptr<Overlay>> items_;
  std::vector<std::unique_ptr<Overlay>> retired_;
};

}  // namespace kavrin

/*
 * Keeps overlays in an ordered map and defers deletion of those that hold textures. Put, Remove
 * and Clear move such overlays to a retired list, which DrawAll, PurgeRetired or the destructor
 * empties. One mutex guards both containers, and helpers ending in Locked expect it to be held
 * already.
 */
#include "engine/render/overlay_store.h"

namespace kavrin {

OverlayStore::~OverlayStore() {
  // The renderer clears and purges on its owner thread before it goes; this only catches a
  // store used on its own.
  std::lock_guard<std::mutex> hold(lock_);
  for (auto& [id, overlay] : items_) overlay->Release();
  items_.clear();
  PurgeLocked();
}

void OverlayStore::RetireLocked(std::unique_ptr<Overlay> overlay) {
  if (!overlay) return;
  // The answer cannot change meanwhile, because DrawAll lets overlays create textures only under
  // this same lock.
  if (overlay->HasDeviceResources()) {
    retired_.push_back(std::move(overlay));
  } else {
    overlay->Release();
  }
}

void OverlayStore::PurgeLocked() {
  for (auto& overlay : retired_) overlay->Release();
  retired_.clear();
}

void OverlayStore::Put(std::uint16_t id, std::unique_ptr<Overlay> overlay) {
  if (!overlay) return;
  std::lock_guard<std::mutex> hold(lock_);
  auto& slot = items_[id];
  // A new identifier starts with a null slot, which RetireLocked ignores.
  RetireLocked(std::move(slot));
  slot = std::move(overlay);
}

void OverlayStore::Remove(std::uint16_t id) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = items_.find(id);
  if (it == items_.end()) return;
  RetireLocked(std::move(it->second));
  items_.erase(it);
}

void OverlayStore::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  // The entries are left null until the clear below; the lock keeps others from seeing them.
  for (auto& [id, overlay] : items_) RetireLocked(std::move(overlay));
  items_.clear();
}

void OverlayStore::DrawAll(const OverlayCanvas& canvas) {
  std::lock_guard<std::mutex> hold(lock_);
  PurgeLocked();
  for (auto& [id, overlay] : items_) overlay->Draw(canvas);
}

void OverlayStore::PurgeRetired() {
  std::lock_guard<std::mutex> hold(lock_);
  PurgeLocked();
}

std::size_t OverlayStore::size() const {
  std::lock_guard<std::mutex> hold(lock_);
  return items_.size();
}

std::vector<std::uint16_t> OverlayStore::Ids() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::uint16_t> ids;
  for (const auto& [id, overlay] : items_) ids.push_back(id);
  return ids;
}

bool OverlayStore::Inspect(std::uint16_t id, const std::function<void(const Overlay&)>& fn) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = items_.find(id);
  if (it == items_.end()) return false;
  // `fn` must not call back into the store, since the mutex is not recursive, nor keep the
  // reference afterwards.
  fn(*it->second);
  return true;
}

}  // namespace kavrin

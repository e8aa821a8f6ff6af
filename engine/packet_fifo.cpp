/*
 * A mutex-guarded linked list passes compressed packets from the putting side to the getting side
 * in order. Puts append at the tail and signal the condition; gets take from the head and may
 * sleep on that condition until a packet or an abort arrives. Links, count and byte total change
 * together under the lock, so the fill level matches the list. A flush marker travels as an
 * ordinary node and is recognised by its data pointer, not by its content.
 */
#include "engine/packet_fifo.h"

#include <new>

#include "engine/engine_shared.h"

namespace kavrin {
namespace {

void free_link(PacketLink* link) {
  if (is_flush_packet(link->packet)) {
    // The marker's data is static; detach it before the packet is freed.
    link->packet->data = nullptr;
    link->packet->size = 0;
  }
  av_packet_free(&link->packet);
  delete link;
}

// A 1000-byte packet counts 1080 and a flush marker 80. Put adds this and removal subtracts it, so
// both must compute it from an unchanged packet.
int payload_bytes(const AVPacket* p) {
  return (is_flush_packet(p) ? 0 : p->size) + kPacketLinkBytes;
}

// The caller holds q->lock. The node is linked in after its allocations succeed, so a failure
// leaves the queue as it was.
int put_locked(PacketFifo* q, const AVPacket* packet) {
  if (engine_allocation_should_fail(AllocSite::kPacketNode)) return -1;
  PacketLink* link = new (std::nothrow) PacketLink{nullptr, nullptr};
  if (!link) return -1;
  link->packet = av_packet_alloc();
  if (!link->packet) {
    delete link;
    return -1;
  }
  if (is_flush_packet(packet)) {
    link->packet->data = const_cast<std::uint8_t*>(flush_marker_data());
    link->packet->size = 0;
  } else if (av_packet_ref(link->packet, packet) < 0) {
    av_packet_free(&link->packet);
    delete link;
    return -1;
  }
  if (q->tail)
    q->tail->next = link;
  else
    q->head = link;
  q->tail = link;
  q->count++;
  q->bytes += payload_bytes(link->packet);
  SDL_CondSignal(q->cond);
  return 0;
}

}  // namespace

bool is_flush_packet(const AVPacket* packet) {
  return packet && packet->data == flush_marker_data();
}

// Overwrites the list pointers without freeing anything, so the queue must hold no nodes on entry.
int packet_fifo_init(PacketFifo* q) {
  q->kind = -1;
  q->head = q->tail = nullptr;
  q->count = q->bytes = 0;
  q->aborted.store(0);
  q->lock = SDL_CreateMutex();
  q->cond = SDL_CreateCond();
  if (!q->lock || !q->cond) {
    packet_fifo_end(q);
    return -1;
  }
  return packet_fifo_put_flush(q);
}

int packet_fifo_put(PacketFifo* q, const AVPacket* packet) {
  SDL_LockMutex(q->lock);
  int r = put_locked(q, packet);
  SDL_UnlockMutex(q->lock);
  return r;
}

int packet_fifo_put_flush(PacketFifo* q) {
  AVPacket marker{};
  marker.data = const_cast<std::uint8_t*>(flush_marker_data());
  return packet_fifo_put(q, &marker);
}

void packet_fifo_flush(PacketFifo* q) {
  if (!q->lock) return;
  SDL_LockMutex(q->lock);
  for (PacketLink* link = q->head; link;) {
    PacketLink* next = link->next;
    free_link(link);
    link = next;
  }
  q->head = q->tail = nullptr;
  q->count = 0;
  q->bytes = 0;
  SDL_UnlockMutex(q->lock);
}

// Setting the flag under the lock means a getter cannot test it, miss the signal and then go to
// sleep.
void packet_fifo_abort(PacketFifo* q) {
  if (!q->lock) return;
  SDL_LockMutex(q->lock);
  q->aborted.store(1);
  SDL_CondSignal(q->cond);
  SDL_UnlockMutex(q->lock);
}

int packet_fifo_get(PacketFifo* q, AVPacket* out) {
  SDL_LockMutex(q->lock);
  int r;
  for (;;) {
    // Tested before the list, so an abort wins even while packets are still queued.
    if (q->aborted) {
      r = -1;
      break;
    }
    PacketLink* link = q->head;
    if (link) {
      q->head = link->next;
      if (!q->head) q->tail = nullptr;
      q->count--;
      // Must come before the move below, which resets the node's packet and its size.
      q->bytes -= payload_bytes(link->packet);
      av_packet_unref(out);
      if (is_flush_packet(link->packet)) {
        out->data = link->packet->data;
        out->size = 0;
      } else {
        av_packet_move_ref(out, link->packet);
      }
      free_link(link);
      r = 1;
      break;
    }
    if (q->kind == 1) {
      r = engine().eof[0].load(std::memory_order_relaxed) == 1 ? -1 : 0;
      break;
    }
    // Releases the lock while asleep; the loop then tests everything again, since a wake-up does
    // not promise a packet.
    SDL_CondWait(q->cond, q->lock);
  }
  SDL_UnlockMutex(q->lock);
  return r;
}

// With unit 0.5 and t 2, a packet of pts 3 (1.5) goes and one of pts 4 (2.0) stays.
int packet_fifo_drop_before(PacketFifo* q, double unit, double t) {
  if (!q->lock) return 0;
  SDL_LockMutex(q->lock);
  int dropped = 0;
  while (PacketLink* link = q->head) {
    const AVPacket* p = link->packet;
    if (is_flush_packet(p) || p->pts == AV_NOPTS_VALUE || !(p->pts * unit < t)) break;
    q->head = link->next;
    if (!q->head) q->tail = nullptr;
    q->count--;
    q->bytes -= payload_bytes(p);
    free_link(link);
    dropped++;
  }
  SDL_UnlockMutex(q->lock);
  return dropped;
}

// Also cleans up a half-built queue from a failed init, and a second call does nothing. No other
// thread may still be using the lock or condition.
void packet_fifo_end(PacketFifo* q) {
  packet_fifo_abort(q);
  packet_fifo_flush(q);
  if (q->cond) SDL_DestroyCond(q->cond);
  if (q->lock) SDL_DestroyMutex(q->lock);
  q->cond = nullptr;
  q->lock = nullptr;
}

}  // namespace kavrin

#pragma once
// FIFO of compressed packets between the demux thread and a decoder.
#include <SDL.h>

#include <atomic>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

namespace kavrin {

// Every node counts this much on top of its payload in the fill level, so even an empty
// end-of-stream packet occupies the queue.
constexpr int kPacketLinkBytes = 80;

struct PacketLink {
  AVPacket* packet;
  PacketLink* next;
};

struct PacketFifo {
  int kind = -1;  // -1 after init, 0 video (get blocks), 1 audio (get never blocks)
  PacketLink* head = nullptr;
  PacketLink* tail = nullptr;
  int count = 0;
  int bytes = 0;
  std::atomic<int> aborted{0};  // also read under the picture lock
  SDL_mutex* lock = nullptr;
  SDL_cond* cond = nullptr;
};

// Zeroes the queue, creates its lock and condition and puts the FLUSH marker.
// Returns 0, or -1 when the lock, condition or marker node cannot be made.
int packet_fifo_init(PacketFifo* q);
// Queues a reference to `packet` (the caller keeps its own); the FLUSH marker is queued
// without touching its data. -1 when a reference or node cannot be allocated.
int packet_fifo_put(PacketFifo* q, const AVPacket* packet);
int packet_fifo_put_flush(PacketFifo* q);
void packet_fifo_flush(PacketFifo* q);
void packet_fifo_abort(PacketFifo* q);
// 1: the head packet was moved into `out`; -1: aborted (or, for an audio queue, empty
// while the front channel is at its end); 0: audio queue empty for now.
int packet_fifo_get(PacketFifo* q, AVPacket* out);
// Drops packets from the head while their time stamp × `unit` lies before `t` (stops at
// a FLUSH marker or a packet without time stamp); returns how many were dropped.
int packet_fifo_drop_before(PacketFifo* q, double unit, double t);
// Abort, flush and destroy the lock and condition.
void packet_fifo_end(PacketFifo* q);

bool is_flush_packet(const AVPacket* packet);

}  // namespace kavrin

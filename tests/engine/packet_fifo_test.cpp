/*
 * Pins down the packet queue's contract: what a fresh queue holds, how its fill level is counted,
 * who owns packet references, and when a read returns or blocks. Each fixture test gets a newly
 * initialised queue with channel 0 marked as running, and the mark goes back to finished
 * afterwards. The queue's kind decides how an empty read behaves, so tests set it before their
 * first get: 1 returns at once, 0 blocks until a put or an abort.
 */
#include "engine/packet_fifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/engine_shared.h"

namespace kavrin {
namespace {

// Size 0 gives a packet with no payload buffer. The caller frees the packet.
AVPacket* MakePacket(int size) {
  AVPacket* p = av_packet_alloc();
  if (size > 0) av_new_packet(p, size);
  return p;
}

class PacketFifoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(packet_fifo_init(&q), 0);
    engine().eof[0].store(0);
  }
  void TearDown() override {
    packet_fifo_end(&q);
    engine().eof[0].store(1);
  }
  PacketFifo q;
};

TEST_F(PacketFifoTest, FreshQueueHoldsOnlyTheFlushMarker) {
  EXPECT_EQ(q.kind, -1);
  EXPECT_EQ(q.count, 1);
  EXPECT_EQ(q.bytes, kPacketLinkBytes);
  AVPacket* out = av_packet_alloc();
  q.kind = 0;
  ASSERT_EQ(packet_fifo_get(&q, out), 1);
  EXPECT_TRUE(is_flush_packet(out));
  EXPECT_EQ(out->data, flush_marker_data());  // the marker's data is never duplicated
  EXPECT_EQ(q.count, 0);
  EXPECT_EQ(q.bytes, 0);
  av_packet_free(&out);
}

TEST_F(PacketFifoTest, FillLevelCountsPayloadPlusNodeSize) {
  struct Case {
    int payload;
    int expected_bytes;
  };
  // Every node costs 80 bytes on top of its payload, so the fill level climbs 80, 161, 1241 and
  // falls back 1161, 1080, 0 as the packets leave in order.
  const Case cases[] = {{0, 80}, {1, 81}, {1000, 1080}};
  // Removes the marker queued by init, which would otherwise be counted in the totals.
  packet_fifo_flush(&q);
  int total = 0;
  for (const Case& c : cases) {
    AVPacket* p = MakePacket(c.payload);
    ASSERT_EQ(packet_fifo_put(&q, p), 0);
    av_packet_free(&p);
    total += c.expected_bytes;
    EXPECT_EQ(q.bytes, total) << c.payload;
  }
  EXPECT_EQ(q.count, 3);
  AVPacket* out = av_packet_alloc();
  q.kind = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(packet_fifo_get(&q, out), 1);
    EXPECT_EQ(out->size, c.payload);
    total -= c.expected_bytes;
    EXPECT_EQ(q.bytes, total);
  }
  av_packet_free(&out);
}

TEST_F(PacketFifoTest, PutKeepsItsOwnReferenceAndFlushReleasesIt) {
  AVPacket* p = MakePacket(64);
  // An extra reference keeps the buffer countable after the packet is freed: two owners while it
  // is queued, one after the flush.
  AVBufferRef* watch = av_buffer_ref(p->buf);
  ASSERT_EQ(packet_fifo_put(&q, p), 0);
  av_packet_free(&p);  // the caller's reference is gone; the queue's stays
  EXPECT_EQ(av_buffer_get_ref_count(watch), 2);
  packet_fifo_flush(&q);
  EXPECT_EQ(q.count, 0);
  EXPECT_EQ(q.bytes, 0);
  EXPECT_EQ(q.head, nullptr);
  EXPECT_EQ(q.tail, nullptr);
  EXPECT_EQ(av_buffer_get_ref_count(watch), 1);
  av_buffer_unref(&watch);
}

TEST_F(PacketFifoTest, AllocationFailureIsReportedAndQueuesNothing) {
  AVPacket* p = MakePacket(10);
  // Arms a single failure, so the first put fails and the second, with the same packet, succeeds.
  engine_fail_next_allocations(AllocSite::kPacketNode, 1);
  EXPECT_EQ(packet_fifo_put(&q, p), -1);
  EXPECT_EQ(q.count, 1);
  EXPECT_EQ(q.bytes, kPacketLinkBytes);
  EXPECT_EQ(packet_fifo_put(&q, p), 0);
  av_packet_free(&p);
}

TEST_F(PacketFifoTest, EmptyAudioQueueNeverWaits) {
  packet_fifo_flush(&q);
  q.kind = 1;
  AVPacket* out = av_packet_alloc();
  // While the channel runs, an empty read gives 0 for nothing yet; once it is finished, or the
  // queue is aborted, the answer is -1.
  engine().eof[0].store(0);
  EXPECT_EQ(packet_fifo_get(&q, out), 0);
  engine().eof[0].store(1);
  EXPECT_EQ(packet_fifo_get(&q, out), -1);
  packet_fifo_abort(&q);
  engine().eof[0].store(0);
  EXPECT_EQ(packet_fifo_get(&q, out), -1);
  av_packet_free(&out);
}

TEST_F(PacketFifoTest, EmptyVideoQueueBlocksUntilPutOrAbort) {
  packet_fifo_flush(&q);
  q.kind = 0;
  // The put round comes first, because an aborted queue answers -1 instead of waiting. Its reader
  // takes the packet, which leaves the queue empty for the second round.
  for (bool abort : {false, true}) {
    // 99 is none of the results a get gives in these tests, so finding it after the delay shows
    // the reader is still waiting.
    std::atomic<int> result{99};
    std::thread reader([&] {
      AVPacket* out = av_packet_alloc();
      result = packet_fifo_get(&q, out);
      av_packet_free(&out);
    });
    SDL_Delay(50);
    EXPECT_EQ(result.load(), 99) << "get returned on an empty video queue";
    if (abort) {
      packet_fifo_abort(&q);
    } else {
      AVPacket* p = MakePacket(5);
      packet_fifo_put(&q, p);
      av_packet_free(&p);
    }
    reader.join();
    EXPECT_EQ(result.load(), abort ? -1 : 1);
  }
}

TEST(EngineSharedTest, BothChannelsCountAsFinishedBeforeAnyClip) {
  EXPECT_EQ(engine().eof[0].load(), 1);
  EXPECT_EQ(engine().eof[1].load(), 1);
  EXPECT_EQ(engine().fullscreen_state.load(), 0xFFFF0000u);
  EXPECT_EQ(engine().volume.load(), 50);
  EXPECT_EQ(engine().saved_volume.load(), 50);
  EXPECT_EQ(avi_video_stream[0].load(), -1);
  EXPECT_EQ(avi_frame_count[1].load(), -1);
}

}  // namespace
}  // namespace kavrin

/*
 * Exercises a FIFO of owned packets and the reusable scratch packet that feeds it. Packets enter
 * by push and leave by pop, which hands ownership to the caller and yields null when nothing
 * waits. Consumed slots stay at the front of the array until compaction drops them, so the tests
 * watch head and storageCount beside count and byteCount. The payload tag repeats the pts, which
 * lets a test tell which packet came out and whether its bytes survived.
 */
#include "PlaybackCore/Packets/PacketQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <vector>

namespace orvanto {
namespace {

// A packet with `size` payload bytes, each set to `tag`, and pts `tag`.
AVPacketPtr packet(int size, int tag) {
    AVPacketPtr p = makePacket();
    EXPECT_EQ(av_new_packet(p.get(), size), 0);
    // av_new_packet leaves the payload uninitialised, so it is filled here. Only the low byte of
    // the tag fits: tag 300 fills with 44, while pts keeps 300.
    std::memset(p->data, tag & 0xff, static_cast<std::size_t>(size));
    p->pts = tag;
    return p;
}

TEST(PacketQueue, PopEmptyReturnsNoneAndChangesNothing) {
    PacketQueue queue;
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_EQ(queue.byteCount(), 0);

    queue.push(packet(10, 1));
    EXPECT_EQ(queue.pop()->pts, 1);
    EXPECT_EQ(queue.pop(), nullptr);
    // The popped slot still counts as storage, because one removal is far too few to trigger
    // compaction.
    EXPECT_EQ(queue.head(), 1u);
    EXPECT_EQ(queue.storageCount(), 1u);
    EXPECT_EQ(queue.byteCount(), 0);
}

TEST(PacketQueue, HandsOutPacketsInArrivalOrderAcrossCompaction) {
    PacketQueue queue;
    int next = 0;
    int pushed = 0;
    // Interleave so that the consumed prefix is dropped several times while packets wait.
    for (int round = 0; round < 20; ++round) {
        // Each round leaves five packets behind, so after 20 rounds 1000 were pushed, 900 popped
        // and 100 remain for the final drain.
        for (int i = 0; i < 50; ++i) {
            queue.push(packet(1 + pushed % 7, pushed));
            ++pushed;
        }
        for (int i = 0; i < 45; ++i) {
            AVPacketPtr p = queue.pop();
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p->pts, next++);
            // The pts check has already advanced next, hence the minus one.
            ASSERT_EQ(p->data[0], (next - 1) & 0xff);
        }
    }
    while (AVPacketPtr p = queue.pop()) {
        ASSERT_EQ(p->pts, next++);
    }
    EXPECT_EQ(next, pushed);
}

TEST(PacketQueue, CompactsOnlyPastSixtyFourAndHalfTheArray) {
    struct Case {
        int pushes;
        int pops;
        std::size_t storageAfter;
        std::size_t headAfter;
    };
    // Both conditions must hold: more than 64 consumed, and the array shorter than twice the
    // prefix. With 200 pushes, 100 pops fail since 200 < 200 is false; the 101st gives 200 < 202,
    // leaving 99 stored and head 0.
    const Case cases[] = {
        {100, 64, 100, 64}, // 64 removals never compact
        {100, 65, 35, 0},   // 65 > 64 and 100 < 130
        {200, 65, 200, 65}, // array still holds at least twice the prefix
        {200, 100, 200, 100}, {200, 101, 99, 0},
        {10, 10, 10, 10}, // short queues keep their prefix, even when fully consumed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pushes << " pushes, " << c.pops << " pops");
        PacketQueue queue;
        for (int i = 0; i < c.pushes; ++i) {
            queue.push(packet(4, i));
        }
        for (int i = 0; i < c.pops; ++i) {
            ASSERT_EQ(queue.pop()->pts, i);
        }
        EXPECT_EQ(queue.storageCount(), c.storageAfter);
        EXPECT_EQ(queue.head(), c.headAfter);
        // Waiting packets equal storage minus head whether or not compaction ran: 200 - 65 and 35
        // - 0 both match pushes minus pops.
        EXPECT_EQ(queue.count(), static_cast<std::size_t>(c.pushes - c.pops));
        EXPECT_EQ(queue.byteCount(), 4 * (c.pushes - c.pops));
    }
}

TEST(PacketQueue, ArrayStaysBoundedWhileConsumedFromTheFront) {
    PacketQueue queue;
    std::size_t largest = 0;
    for (int i = 0; i < 10000; ++i) {
        queue.push(packet(1, i));
        queue.push(packet(1, i));
        queue.pop();
        queue.pop();
        // Sampled after the pops, when nothing waits, so whatever is stored is consumed prefix.
        largest = std::max(largest, queue.storageCount());
    }
    EXPECT_LE(largest, 2 * (PacketQueue::compactionThreshold + 1));
}

TEST(PacketQueue, ByteCountMatchesWaitingPacketsAfterAnyMix) {
    // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    PacketQueue queue;
    std::deque<int> sizes; // model of the waiting packets
    for (int step = 0; step < 5000; ++step) {
        // Of 100 values, 55 push, 44 pop and only 99 clears, so a backlog tends to build up
        // between clears.
        const int action = static_cast<int>(random() % 100);
        if (action < 55) {
            // Zero is a possible size; such a packet raises count but not byteCount.
            const int size = static_cast<int>(random() % 4000);
            queue.push(packet(size, step));
            sizes.push_back(size);
        } else if (action < 99) {
            AVPacketPtr p = queue.pop();
            if (sizes.empty()) {
                ASSERT_EQ(p, nullptr);
            } else {
                ASSERT_NE(p, nullptr);
                ASSERT_EQ(p->size, sizes.front());
                sizes.pop_front();
            }
        } else {
            queue.removeAll();
            sizes.clear();
        }
        std::int64_t expected = 0;
        for (int s : sizes) {
            expected += s;
        }
        ASSERT_EQ(queue.byteCount(), expected);
        ASSERT_EQ(queue.count(), sizes.size());
        ASSERT_EQ(queue.isEmpty(), sizes.empty());
    }
}

TEST(PacketQueue, RemoveAllLeavesPoppedPacketsToTheirOwners) {
    PacketQueue queue;
    for (int i = 0; i < 10; ++i) {
        queue.push(packet(100, i));
    }
    // These four packets belong to the test from here on, so clearing the queue must not free
    // them.
    std::vector<AVPacketPtr> handedOut;
    for (int i = 0; i < 4; ++i) {
        handedOut.push_back(queue.pop());
    }
    queue.removeAll();
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.byteCount(), 0);
    EXPECT_EQ(queue.head(), 0u);
    EXPECT_EQ(queue.pop(), nullptr);
    // Still intact (a use after free here is reported by the address sanitizer).
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(handedOut[i]->pts, i);
        EXPECT_EQ(handedOut[i]->data[99], i);
    }
    // The queue is usable again after removeAll.
    queue.push(packet(5, 42));
    EXPECT_EQ(queue.byteCount(), 5);
    EXPECT_EQ(queue.pop()->pts, 42);
}

TEST(PacketQueue, NullPacketIsIgnored) {
    PacketQueue queue;
    // A stored null would look like pop's empty result and end a drain loop early.
    queue.push(nullptr);
    EXPECT_TRUE(queue.isEmpty());
}

TEST(ScratchPacket, MovesContentsIntoAFreshPacket) {
    ScratchPacket scratch;
    ASSERT_NE(scratch.pointer(), nullptr);
    ASSERT_EQ(av_new_packet(scratch.pointer(), 32), 0);
    scratch.pointer()->pts = 9;
    scratch.pointer()->stream_index = 2;

    PacketQueue queue;
    queue.push(scratch.takeContents());
    EXPECT_EQ(scratch.pointer()->data, nullptr);
    EXPECT_EQ(scratch.pointer()->size, 0);
    EXPECT_EQ(queue.byteCount(), 32);

    // The scratch packet can be filled again while the moved contents wait in the queue.
    ASSERT_EQ(av_new_packet(scratch.pointer(), 8), 0);
    // Releases the second payload but keeps the packet itself, so pointer() can still be read
    // below.
    scratch.unref();
    EXPECT_EQ(scratch.pointer()->size, 0);

    AVPacketPtr moved = queue.pop();
    EXPECT_EQ(moved->pts, 9);
    EXPECT_EQ(moved->stream_index, 2);
    EXPECT_EQ(moved->size, 32);
}

} // namespace
} // namespace orvanto

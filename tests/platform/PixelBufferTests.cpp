/*
 * Exercises pooled and wrapped pixel buffers, page allocations, media times and audio frame counts
 * without any device or decoder. Pool tests follow one cycle: create a pool from a description,
 * take reference-counted buffers, drop the last reference, then compare the free and allocated
 * counts. Wrapped buffers run a callback instead, so those tests count its calls. Layout and time
 * checks run tables of inputs with expected results worked out by hand. Each test builds its own
 * pool, buffers or values, so none relies on another having run.
 */
#include "MediaPlatform/MediaSamples.h"
#include "MediaPlatform/PageMemory.h"
#include "MediaPlatform/PixelBufferPool.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace orvanto {
namespace {

// The final false leaves the range at video; the layout table below expects full range for nv12
// when it is true.
PixelBufferDescription nv12(int width, int height) {
    return {PixelFormat::nv12, width, height, false};
}

TEST(PixelBufferPool, RecyclesBuffersAndStopsAllocatingOnceInFlightCountIsStable) {
    auto pool = PixelBufferPool::create(nv12(64, 32));
    ASSERT_NE(pool, nullptr);
    // With no second argument, create() allocates its minimum of eight buffers up front, before
    // any is requested.
    EXPECT_EQ(pool->allocatedBufferCount(), 8u);

    // Ten in flight: two more than the minimum get allocated.
    std::vector<PixelBufferRef> inFlight;
    for (int i = 0; i < 10; ++i) {
        inFlight.push_back(pool->createPixelBuffer());
        ASSERT_NE(inFlight.back(), nullptr);
    }
    EXPECT_EQ(pool->allocatedBufferCount(), 10u);
    // Dropping the references hands the buffers back but does not shrink the pool, so all ten are
    // free afterwards.
    inFlight.clear();
    EXPECT_EQ(pool->freeBufferCount(), 10u);

    // Steady state: a rolling window of up to ten buffers, as a decoder feeding a renderer
    // would keep, allocates nothing at all (neither pixels nor control blocks).
    inFlight.reserve(10);
    // Counting starts after the reserve, so growth of the vector's own storage can't be mistaken
    // for an allocation by the pool.
    test::AllocationScope scope;
    for (int round = 0; round < 200; ++round) {
        inFlight.push_back(pool->createPixelBuffer());
        // Erasing the oldest as soon as there are ten makes the window swing between nine and ten.
        // The peak equals the ten buffers already allocated, so no request should find the pool
        // empty.
        if (inFlight.size() == 10) {
            inFlight.erase(inFlight.begin());
        }
    }
    // The scope is still open here, so handing buffers back has to be free of allocations too.
    inFlight.clear();
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_EQ(pool->allocatedBufferCount(), 10u);
}

TEST(PixelBufferPool, BufferReturnsOnlyWhenLastReferenceGoes) {
    // A minimum of one makes the pool run dry after a single request, so the buffer's identity can
    // be followed exactly.
    auto pool = PixelBufferPool::create(nv12(16, 16), 1);
    ASSERT_NE(pool, nullptr);
    PixelBufferRef first = pool->createPixelBuffer();
    // Kept for comparing addresses only; it holds no reference and does not delay the buffer's
    // return.
    PixelBuffer* raw = first.get();
    PixelBufferRef second = first;
    first.reset();
    EXPECT_EQ(pool->freeBufferCount(), 0u);
    // Another request while the buffer is still held must not hand out the same memory.
    PixelBufferRef other = pool->createPixelBuffer();
    EXPECT_NE(other.get(), raw);
    second.reset();
    // `other` is still held, so the one free buffer must be the first one, and the next request
    // has to give back the same address.
    EXPECT_EQ(pool->freeBufferCount(), 1u);
    EXPECT_EQ(pool->createPixelBuffer().get(), raw);
}

TEST(PixelBufferPool, RecycledBufferHasDefaultAttachments) {
    auto pool = PixelBufferPool::create(nv12(16, 16), 1);
    ColorAttachments tagged{ColorPrimaries::bt2020,
                            TransferFunction::pq,
                            YCbCrMatrix::bt2020,
                            {4, 3},
                            MasteringDisplay{.maxLuminance = 1000},
                            ContentLightLevel{1000, 400}};
    // The temporary reference dies at the end of this statement, returning the pool's only buffer.
    // The next line therefore gets the tagged buffer again, not a fresh one that would have
    // defaults anyway.
    pool->createPixelBuffer()->setAttachments(tagged);
    EXPECT_EQ(pool->createPixelBuffer()->attachments(), ColorAttachments{});
}

// A wrapped buffer shows the owner's planes as they are and runs the release callback
// exactly once: when its last reference goes, or at once when no buffer could be made.
TEST(PixelBuffer, WrappedPlanesAreReleasedOnceWithTheLastReference) {
    std::vector<std::uint8_t> luma(40 * 8), cb(24 * 4), cr(24 * 4);
    BorrowedPlanes planes;
    planes.data[0] = luma.data();
    planes.data[1] = cb.data();
    planes.data[2] = cr.data();
    planes.bytesPerRow[0] = 40;
    planes.bytesPerRow[1] = 24;
    planes.bytesPerRow[2] = 24;
    int releases = 0;
    // Odd sizes make the chroma rounding visible: 33 × 7 halves to 16.5 × 3.5 and must round up to
    // 17 × 4.
    const PixelBufferDescription planar{PixelFormat::yuv420p, 33, 7, true};
    PixelBufferRef buffer = PixelBuffer::wrap(planar, planes, [&releases] { ++releases; });
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->isBorrowed());
    EXPECT_EQ(buffer->range(), ColorRange::full);
    EXPECT_EQ(buffer->planeData(2), cr.data());
    // The owner's stride is reported as given, not worked out again from the 17 samples in the
    // row.
    EXPECT_EQ(buffer->bytesPerRow(1), 24u);
    EXPECT_EQ(buffer->planeWidth(1), 17);
    EXPECT_EQ(buffer->planeHeight(1), 4);
    PixelBufferRef copy = buffer;
    buffer.reset();
    EXPECT_EQ(releases, 0);
    copy.reset();
    EXPECT_EQ(releases, 1);

    struct Case {
        const char* what;
        PixelBufferDescription description;
        std::size_t cbStride;
        bool dropCr;
    };
    // Chroma rows hold 17 samples, so 16 bytes are one short. With yuv420p10 a sample takes two
    // bytes, so 17 need 34 and a stride of 24 fails; so does the luma stride of 40, where 33
    // samples need 66.
    const Case refused[] = {
        {"zero size", {PixelFormat::yuv420p, 0, 7, false}, 24, false},
        {"chroma row shorter than its samples", planar, 16, false},
        {"missing plane", planar, 24, true},
        {"16-bit rows too short", {PixelFormat::yuv420p10, 33, 7, false}, 24, false},
    };
    for (const Case& c : refused) {
        BorrowedPlanes bad = planes;
        bad.bytesPerRow[1] = c.cbStride;
        if (c.dropCr) {
            bad.data[2] = nullptr;
        }
        // The counter is shared with the successful wrap and the earlier cases, so it has to
        // restart for each one.
        releases = 0;
        // Even a refused wrap() takes over the planes and runs the callback, so a caller that gets
        // null must not release them a second time.
        EXPECT_EQ(PixelBuffer::wrap(c.description, bad, [&releases] { ++releases; }), nullptr)
            << c.what;
        EXPECT_EQ(releases, 1) << c.what;
    }
}

TEST(PixelBufferPool, PoolAndBuffersMayDieInEitherOrder) {
    PixelBufferRef survivor;
    std::weak_ptr<PixelBuffer> watcher;
    {
        auto pool = PixelBufferPool::create(nv12(32, 32));
        survivor = pool->createPixelBuffer();
        // A weak reference sees when the buffer's last owner goes without being an owner itself.
        watcher = survivor;
    }
    // The pool is gone; the buffer is still usable and is freed (not recycled) at release.
    std::memset(survivor->planeData(0), 0x10, survivor->bytesPerRow(0) * 32);
    survivor.reset();
    EXPECT_TRUE(watcher.expired());
}

TEST(PixelBufferPool, RefusesInvalidDescriptions) {
    EXPECT_EQ(PixelBufferPool::create(nv12(0, 10)), nullptr);
    EXPECT_EQ(PixelBufferPool::create(nv12(10, -1)), nullptr);
    // A width of 1048576 is positive, yet beyond what the pool accepts, so sizes are bounded above
    // as well as below.
    EXPECT_EQ(PixelBufferPool::create(nv12(1 << 20, 16)), nullptr);
}

TEST(PixelBufferPool, BuffersReleasedOnOtherThreadsReturnSafely) {
    auto pool = PixelBufferPool::create(nv12(32, 16));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool] {
            for (int i = 0; i < 100; ++i) {
                PixelBufferRef buffer = pool->createPixelBuffer();
                // A failed ASSERT inside the lambda only leaves that worker; the others carry on
                // and are still joined.
                ASSERT_NE(buffer, nullptr);
                buffer->planeData(0)[0] = static_cast<std::uint8_t>(i);
                // Moving the reference into the inner thread makes that thread drop it. The join
                // waits for this before the next request, so each worker holds at most one buffer
                // and no more than four are in flight.
                std::thread([b = std::move(buffer)] {}).join();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_LE(pool->allocatedBufferCount(), 8u + 4u);
    // Comparable only after all workers are joined; until then some buffers could still be out.
    EXPECT_EQ(pool->freeBufferCount(), pool->allocatedBufferCount());
}

struct LayoutCase {
    PixelBufferDescription description;
    int planes;
    // For bgra this is the whole four-byte pixel, since its row is measured in pixels.
    int bytesPerSample;
    int chromaWidth; // Cb,Cr pairs per row
    int chromaHeight;
    ColorRange range;
};

TEST(PixelBuffer, PlaneLayoutIsAlignedAndLargeEnough) {
    const LayoutCase cases[] = {
        {{PixelFormat::nv12, 1920, 1080, false}, 2, 1, 960, 540, ColorRange::video},
        {{PixelFormat::nv12, 1921, 1081, true}, 2, 1, 961, 541, ColorRange::full},
        {{PixelFormat::p010, 1280, 721, false}, 2, 2, 640, 361, ColorRange::video},
        {{PixelFormat::p010, 3, 3, true}, 2, 2, 2, 2, ColorRange::full},
        {{PixelFormat::bgra, 33, 7, false}, 1, 4, 0, 0, ColorRange::full},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.description.width << "x" << c.description.height);
        auto pool = PixelBufferPool::create(c.description, 1);
        ASSERT_NE(pool, nullptr);
        PixelBufferRef buffer = pool->createPixelBuffer();
        ASSERT_EQ(buffer->planeCount(), c.planes);
        EXPECT_EQ(buffer->isPlanar(), c.planes == 2);
        // The bgra row passes false for the range flag and still expects full, so the flag does
        // not decide the range there.
        EXPECT_EQ(buffer->range(), c.range);
        for (int plane = 0; plane < c.planes; ++plane) {
            const auto address = reinterpret_cast<std::uintptr_t>(buffer->planeData(plane));
            EXPECT_EQ(address % PixelBuffer::kAlignment, 0u);
            EXPECT_EQ(buffer->bytesPerRow(plane) % PixelBuffer::kAlignment, 0u);
            // Chroma is interleaved, so a row holds two samples per pair. A width of 1921 gives
            // 961 pairs and 1922 samples, one more than the luma row.
            const int samplesPerRow = plane == 0 ? c.description.width : c.chromaWidth * 2;
            EXPECT_GE(buffer->bytesPerRow(plane),
                      static_cast<std::size_t>(samplesPerRow * c.bytesPerSample));
            const int rows = plane == 0 ? c.description.height : c.chromaHeight;
            EXPECT_EQ(buffer->planeHeight(plane), rows);
            if (plane == 1) {
                EXPECT_EQ(buffer->planeWidth(plane), c.chromaWidth);
            }
            // Writing every row in full stays inside the allocation (ASan checks this).
            std::memset(buffer->planeData(plane), 0xAB, buffer->bytesPerRow(plane) * rows);
        }
        if (c.planes == 2) {
            const std::uint8_t* endOfLuma =
                buffer->planeData(0) + buffer->bytesPerRow(0) * c.description.height;
            // Chroma may start later because of alignment, but never inside the last luma row,
            // padding included.
            EXPECT_GE(buffer->planeData(1), endOfLuma);
        }
    }
}

struct SecondsCase {
    double seconds;
    std::int32_t timescale;
    std::int64_t value;
};

// Small blocks come from the heap, large ones are mapped: both aligned, writable, and
// mapping the pages of a written block keeps what was written.
TEST(PageMemory, BlocksAreAlignedWritableAndKeepTheirContents) {
    using PageMemory::Mapping;
    // 256 KiB and one byte less sit on either side of the switch from heap to mapped blocks.
    for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{256 * 1024 - 1},
                                   std::size_t{256 * 1024}, std::size_t{8 << 20}}) {
        for (const Mapping mapping : {Mapping::now, Mapping::later}) {
            SCOPED_TRACE(::testing::Message() << size << " bytes, mapped "
                                              << (mapping == Mapping::now ? "now" : "later"));
            auto* memory = static_cast<std::uint8_t*>(PageMemory::allocate(size, mapping));
            ASSERT_NE(memory, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 64, 0u);
            for (std::size_t i = 0; i < size; ++i) {
                // The pattern runs 1, 8, 15 and wraps at 256, so a page that was zeroed or
                // replaced would not match it.
                memory[i] = static_cast<std::uint8_t>(i * 7 + 1);
            }
            PageMemory::mapPages(memory, size);
            // One flag for the whole block avoids an expectation per byte, which would be over
            // eight million for the largest size.
            bool kept = true;
            for (std::size_t i = 0; i < size; ++i) {
                kept = kept && memory[i] == static_cast<std::uint8_t>(i * 7 + 1);
            }
            EXPECT_TRUE(kept);
            PageMemory::release(memory, size);
        }
    }
    PageMemory::release(nullptr, 1 << 20); // ignored
}

TEST(MediaTime, FromSecondsRoundsToNearestTick) {
    // 0.0005 s at 1000 ticks is half a tick and rounds up to 1, while 123.4567 ticks round down to
    // 123. Ten hours at 90000 give 3240000000, which no longer fits in 32 bits.
    const SecondsCase cases[] = {
        {1.5, 90000, 135000},
        {0.0, 48000, 0},
        {-0.25, 90000, -22500},
        {1.0 / 3.0, 90000, 30000},
        {0.1234567, 1000, 123},
        {0.0005, 1000, 1},
        {3600.0 * 10, 90000, 3240000000LL},
    };
    for (const SecondsCase& c : cases) {
        const MediaTime t = MediaTime::fromSeconds(c.seconds, c.timescale);
        EXPECT_EQ(t.value, c.value) << c.seconds;
        EXPECT_EQ(t.timescale, c.timescale);
        EXPECT_TRUE(t.isValid());
    }
    EXPECT_DOUBLE_EQ(MediaTime::fromSeconds(2.5, 44100).seconds(), 2.5);
}

TEST(MediaTime, UnrepresentableSecondsGiveInvalid) {
    // 1e300 is finite, but its tick count is far beyond 64 bits, so a check for NaN and infinity
    // alone would let it through.
    for (double seconds : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
        EXPECT_FALSE(MediaTime::fromSeconds(seconds, 90000).isValid()) << seconds;
    }
    EXPECT_FALSE(MediaTime::fromSeconds(1.0, 0).isValid());
    EXPECT_TRUE(std::isnan(MediaTime::invalid().seconds()));
    EXPECT_EQ(MediaTime::zero().seconds(), 0.0);
}

TEST(MediaTime, ComparesExactlyAcrossTimescales) {
    const MediaTime a{48000, 48000}; // 1 s
    const MediaTime b{90000, 90000}; // 1 s
    // One tick, 1/90000 s, past the other two; a comparison with a tolerance could miss it.
    const MediaTime c{90001, 90000};
    EXPECT_EQ(a, b);
    EXPECT_LT(a, c);
    EXPECT_GT(c, b);
    EXPECT_LT(MediaTime::fromSeconds(-1, 1), MediaTime::zero());
    // Invalid sorts after every valid time and equals itself.
    EXPECT_GT(MediaTime::invalid(), (MediaTime{INT64_MAX, 1}));
    // Unlike the NaN that seconds() gives for an invalid time, which equals nothing, not even
    // itself.
    EXPECT_EQ(MediaTime::invalid(), MediaTime::invalid());
    // Large values do not overflow the cross multiplication.
    EXPECT_LT((MediaTime{INT64_MAX / 2, 90000}), (MediaTime{INT64_MAX / 2, 48000}));
}

TEST(MediaTime, ConvertsBetweenTimescalesWithRounding) {
    EXPECT_EQ(MediaTime({1, 48000}).converted(90000).value, 2);         // 1.875 → 2
    // -1.875 goes to -2; plain integer division would cut it to -1.
    EXPECT_EQ(MediaTime({-1, 48000}).converted(90000).value, -2);       // symmetric
    EXPECT_EQ(MediaTime({44100, 44100}).converted(90000).value, 90000); // exact
    EXPECT_FALSE(MediaTime::invalid().converted(90000).isValid());
}

TEST(MediaSamples, AudioSampleCountsStereoFrames) {
    AudioSample sample;
    // 960 interleaved floats make 480 stereo frames, and 480 / 48000 is 0.01 s.
    sample.samples.assign(2 * 480, 0.0f);
    sample.sampleRate = 48000;
    EXPECT_EQ(sample.frameCount(), 480);
    EXPECT_DOUBLE_EQ(sample.durationSeconds(), 0.01);
}

} // namespace
} // namespace orvanto

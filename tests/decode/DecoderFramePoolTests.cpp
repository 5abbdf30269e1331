// The decoder's picture memory: buffers a seek or a burst of held pictures leaves unused are
// released once decoding has gone on without them; a new picture size releases the old
// size's buffers as they come back.

#include "PlaybackCore/Decode/DecoderFramePool.h"
#include "PlaybackCore/Foundation/FFmpegPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanto::test {
namespace {

// An H.264 decoder context with the pool installed, asked for pictures the way its decoder
// threads ask (through get_buffer2), without decoding anything.
class PoolRig {
public:
    PoolRig() : context_(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264))) {
        pool_.install(context_.get());
    }

    AVFramePtr picture(int width, int height) {
        AVFramePtr frame = makeFrame();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        context_->width = width;
        context_->height = height;
        context_->pix_fmt = AV_PIX_FMT_YUV420P;
        EXPECT_EQ(context_->get_buffer2(context_.get(), frame.get(), 0), 0);
        return frame;
    }

private:
    DecoderFramePool pool_; // outlives the context, as in the decoder
    AVCodecContextPtr context_;
};

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr std::size_t kPictureBytes = kWidth * kHeight * 3 / 2;

TEST(DecoderFramePool, ReleasesBuffersLeftUnusedAfterABurst) {
    const std::size_t before = DecoderFramePool::planeMemoryInUse();
    {
        PoolRig rig;
        // A seek: the old playback's pictures are still held while the new ones decode.
        std::vector<AVFramePtr> held;
        for (int i = 0; i < 24; ++i) {
            held.push_back(rig.picture(kWidth, kHeight));
        }
        const std::size_t burst = DecoderFramePool::planeMemoryInUse() - before;
        EXPECT_GE(burst, 24 * kPictureBytes);
        held.clear();
        // Kept for reuse at first: the next pictures need no new memory.
        EXPECT_EQ(DecoderFramePool::planeMemoryInUse() - before, burst);

        // Steady decoding with at most three pictures alive at once.
        std::vector<AVFramePtr> window;
        for (std::uint64_t i = 0; i < 2 * DecoderFramePool::kIdleAllocations; ++i) {
            window.push_back(rig.picture(kWidth, kHeight));
            if (window.size() > 3) {
                window.erase(window.begin());
            }
        }
        const std::size_t steady = DecoderFramePool::planeMemoryInUse() - before;
        EXPECT_LE(steady, 5 * (kPictureBytes + 4096)) << "of a burst of " << burst;
        EXPECT_GE(steady, 3 * kPictureBytes);
    }
    EXPECT_EQ(DecoderFramePool::planeMemoryInUse(), before);
}

TEST(DecoderFramePool, SizeChangeReleasesTheOldSizeAsPicturesComeBack) {
    const std::size_t before = DecoderFramePool::planeMemoryInUse();
    PoolRig rig;
    std::vector<AVFramePtr> large;
    for (int i = 0; i < 6; ++i) {
        large.push_back(rig.picture(kWidth, kHeight));
    }
    large.resize(2); // four go back to the pool
    AVFramePtr small = rig.picture(kWidth / 2, kHeight / 2);
    // The four pooled large buffers are gone; the two still held stay until let go.
    const std::size_t afterChange = DecoderFramePool::planeMemoryInUse() - before;
    EXPECT_LT(afterChange, 3 * kPictureBytes);
    EXPECT_GE(afterChange, 2 * kPictureBytes);
    large.clear();
    EXPECT_LT(DecoderFramePool::planeMemoryInUse() - before, kPictureBytes);
}

} // namespace
} // namespace orvanto::test

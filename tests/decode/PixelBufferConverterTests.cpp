// The converter on hand-made frames: skipped frames, range kept, planar 4:2:0 shared by
// reference, plane copies of display layouts, and scaler/pool rebuilds only on a key change.

#include "PlaybackCore/Decode/PixelBufferConverter.h"
#include "PlaybackCore/Foundation/FFmpegPtr.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace orvanto {
namespace {

// A frame of `format` whose samples follow a deterministic pattern that covers the whole
// sample range (0…255 or 0…1023), so clipping or range expansion would show.
AVFramePtr patternFrame(AVPixelFormat format, int width, int height,
                        AVColorRange range = AVCOL_RANGE_UNSPECIFIED) {
    FFmpegRuntime::configure(); // keeps libswscale quiet
    AVFramePtr frame = makeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->color_range = range;
    // Format and size must be set before this call, since it derives the planes from them. The
    // planes it allocates are reference-counted, which the sharing test relies on.
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        ADD_FAILURE() << "no frame buffer";
        return frame;
    }
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    const bool wide = descriptor->comp[0].depth > 8;
    // Ends at the first plane without data, so one loop serves packed, semi-planar and planar
    // formats.
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        // Chroma rows round up: a 4:2:0 frame 17 lines high has 9 of them. The planes of an RGB
        // format are all full height.
        const int rows = plane == 0 || (descriptor->flags & AV_PIX_FMT_FLAG_RGB)
                             ? height
                             : AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h);
        for (int row = 0; row < rows; ++row) {
            std::uint8_t* line = frame->data[plane] + row * frame->linesize[plane];
            // Runs over the whole stride, so the padding is filled as well. For packed and
            // interleaved layouts the index counts single components, not pixels.
            for (int i = 0; i < frame->linesize[plane] / (wide ? 2 : 1); ++i) {
                // Row, column and plane each shift the value, so a swapped plane or a wrong stride
                // shows up as a mismatch. Plane 1, row 2, index 3 gives 74 + 33 + 101 = 208.
                // Larger sums wrap at 256 for 8-bit samples and at 1024 for 10-bit ones.
                const unsigned value = static_cast<unsigned>(row * 37 + i * 11 + plane * 101);
                if (!wide) {
                    line[i] = static_cast<std::uint8_t>(value);
                } else if (format == AV_PIX_FMT_P010LE) {
                    // P010 wants the ten bits at the top of the word, so 1023 is stored as 65472
                    // and the low six bits stay zero.
                    reinterpret_cast<std::uint16_t*>(line)[i] =
                        static_cast<std::uint16_t>((value & 1023) << 6);
                } else {
                    reinterpret_cast<std::uint16_t*>(line)[i] =
                        static_cast<std::uint16_t>(value & 1023);
                }
            }
        }
    }
    return frame;
}

// The index counts 16-bit samples, not bytes.
std::uint16_t sample16(const std::uint8_t* row, int index) {
    return reinterpret_cast<const std::uint16_t*>(row)[index];
}

// Besides the null result, a rebuild count of 0 shows that such a frame is turned away before a
// scaler or pool is set up for it. Each case gets a new converter so that the count starts at 0.
TEST(PixelBufferConverter, SkipsFramesThatHoldNoPicture) {
    struct Case {
        const char* what;
        // The format is an int because one case needs a number past the end of the AVPixelFormat
        // list.
        int format, width, height;
    };
    const Case cases[] = {
        {"zero width", AV_PIX_FMT_YUV420P, 0, 240},
        {"zero height", AV_PIX_FMT_YUV420P, 320, 0},
        {"negative size", AV_PIX_FMT_YUV420P, -2, -2},
        {"no pixel format", AV_PIX_FMT_NONE, 320, 240},
        {"undescribed pixel format", AV_PIX_FMT_NB + 7, 320, 240},
        {"hardware frame without a surface", AV_PIX_FMT_VAAPI, 320, 240},
    };
    for (const Case& c : cases) {
        PixelBufferConverter converter;
        AVFramePtr frame = makeFrame();
        frame->format = c.format;
        frame->width = c.width;
        frame->height = c.height;
        EXPECT_EQ(converter.convert(frame.get()), nullptr) << c.what;
        EXPECT_EQ(converter.rebuildCount(), 0) << c.what;
    }
}

// Checks the choice alone, without converting a frame. 8-bit and 10-bit planar 4:2:0 keep their
// layout; the other YUV and gray sources here become NV12 at 8 bits and P010 at 12. RGB goes to
// BGRA even at 10 bits, and a hardware format has no target of its own.
TEST(PixelBufferConverter, ChoosesTheDisplayLayoutBySourceKind) {
    struct Case {
        AVPixelFormat source, target;
    };
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P},
        {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P},
        {AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV420P10LE},
        {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_NV12},
        {AV_PIX_FMT_GRAY8, AV_PIX_FMT_NV12},
        {AV_PIX_FMT_YUV420P12LE, AV_PIX_FMT_P010LE},
        {AV_PIX_FMT_YUV444P12LE, AV_PIX_FMT_P010LE},
        {AV_PIX_FMT_RGB24, AV_PIX_FMT_BGRA},
        {AV_PIX_FMT_GBRP10LE, AV_PIX_FMT_BGRA},
        {AV_PIX_FMT_VAAPI, AV_PIX_FMT_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PixelBufferConverter::targetFormat(c.source), c.target)
            << av_get_pix_fmt_name(c.source);
    }
}

// Range is kept: full-range and video-range sources keep every sample value, including
// those outside the video range, and the buffer says which range it holds.
TEST(PixelBufferConverter, KeepsTheSourceRangeAndSamples) {
    struct Case {
        AVPixelFormat format;
        AVColorRange range;
        ColorRange expected;
    };
    // An unspecified range reads as video, except for the YUVJ format, whose name alone implies
    // full range.
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, ColorRange::video},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED, ColorRange::video},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, ColorRange::full},
        {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED, ColorRange::full},
        {AV_PIX_FMT_YUV420P10LE, AVCOL_RANGE_MPEG, ColorRange::video},
        {AV_PIX_FMT_YUV420P10LE, AVCOL_RANGE_JPEG, ColorRange::full},
    };
    // Even and odd sizes (odd: chroma planes round up).
    const std::pair<int, int> sizes[] = {{64, 48}, {33, 17}};
    for (const Case& c : cases) {
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + " " +
                         av_color_range_name(c.range) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
            // A new converter for each combination, so no result depends on the frame converted
            // before.
            PixelBufferConverter converter;
            AVFramePtr frame = patternFrame(c.format, width, height, c.range);
            PixelBufferRef buffer = converter.convert(frame.get());
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(buffer->range(), c.expected);
            const bool wide = c.format == AV_PIX_FMT_YUV420P10LE;
            EXPECT_EQ(buffer->format(), wide ? PixelFormat::yuv420p10 : PixelFormat::yuv420p);
            // Source and target rows are located by their own strides and compared over the
            // visible width only, so padding can't cause a mismatch. At 33x17 the chroma planes
            // are 17x9.
            for (int plane = 0; plane < 3; ++plane) {
                for (int row = 0; row < buffer->planeHeight(plane); ++row) {
                    const std::uint8_t* source = frame->data[plane] + row * frame->linesize[plane];
                    const std::uint8_t* target =
                        buffer->planeData(plane) + row * buffer->bytesPerRow(plane);
                    for (int x = 0; x < buffer->planeWidth(plane); ++x) {
                        if (wide) {
                            ASSERT_EQ(sample16(target, x), sample16(source, x)) << row << "," << x;
                        } else {
                            ASSERT_EQ(target[x], source[x]) << row << "," << x;
                        }
                    }
                }
            }
        }
    }
}

// Planar 4:2:0 with counted planes is not copied: the buffer shows the frame's own planes and
// holds a reference to them until its last holder lets go; no pool is made. A frame whose
// planes are not reference-counted is copied into a pool buffer of the same layout instead.
TEST(PixelBufferConverter, SharesCountedPlanarPlanesAndCopiesOthers) {
    // Both planar layouts that are passed through must behave alike, at one and at two bytes a
    // sample.
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P10LE}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        PixelBufferConverter converter;
        AVFramePtr frame = patternFrame(format, 33, 17);
        PixelBufferRef shared = converter.convert(frame.get());
        ASSERT_NE(shared, nullptr);
        EXPECT_TRUE(shared->isBorrowed());
        // Sharing needs no memory from the converter, so no pool may exist yet. The check has to
        // come before the uncounted frame below, which creates one.
        EXPECT_EQ(converter.pool(), nullptr);
        for (int plane = 0; plane < 3; ++plane) {
            // Equal addresses, not just equal samples, prove that nothing was copied. The stride
            // must then be the frame's own too.
            EXPECT_EQ(shared->planeData(plane), frame->data[plane]);
            EXPECT_EQ(shared->bytesPerRow(plane), static_cast<std::size_t>(frame->linesize[plane]));
        }
        // One reference belongs to the frame and one to the pixel buffer.
        EXPECT_EQ(av_buffer_get_ref_count(frame->buf[0]), 2);
        // Copying the handle shares the one pixel buffer, so the plane count stays at 2. It falls
        // to 1 only when the second handle goes as well, which also shows that the converter keeps
        // no reference itself.
        PixelBufferRef second = shared;
        shared.reset();
        EXPECT_EQ(av_buffer_get_ref_count(frame->buf[0]), 2);
        second.reset();
        EXPECT_EQ(av_buffer_get_ref_count(frame->buf[0]), 1);

        // The same picture over planes nobody counts (as a caller-owned frame would be).
        AVFramePtr borrowed = makeFrame();
        // After av_frame_ref both frames point at the same planes. Dropping the new frame's buffer
        // references leaves its data pointers in place, and they stay valid because the first
        // frame still owns the memory.
        ASSERT_GE(av_frame_ref(borrowed.get(), frame.get()), 0);
        // Bound by reference because av_buffer_unref also sets the pointer to null; that null is
        // what marks the planes as uncounted.
        for (AVBufferRef*& buffer : borrowed->buf) {
            av_buffer_unref(&buffer);
        }
        PixelBufferRef copy = converter.convert(borrowed.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->isBorrowed());
        EXPECT_NE(converter.pool(), nullptr);
        EXPECT_NE(copy->planeData(0), frame->data[0]);
        // memcmp counts bytes, so the width is scaled by the sample size: 33 ten-bit samples are
        // 66 bytes.
        const int sampleBytes = format == AV_PIX_FMT_YUV420P ? 1 : 2;
        for (int plane = 0; plane < 3; ++plane) {
            for (int row = 0; row < copy->planeHeight(plane); ++row) {
                ASSERT_EQ(0, std::memcmp(copy->planeData(plane) + row * copy->bytesPerRow(plane),
                                         frame->data[plane] + row * frame->linesize[plane],
                                         copy->planeWidth(plane) * sampleBytes))
                    << "plane " << plane << " row " << row;
            }
        }
        // The copy stands alone: it holds no reference to the frame's planes.
        EXPECT_EQ(av_buffer_get_ref_count(frame->buf[0]), 1);
    }
}

// These layouts are already display targets, so the bytes must arrive unchanged. Rows are compared
// one at a time over their visible bytes.
TEST(PixelBufferConverter, CopiesDisplayLayoutsPlaneByPlane) {
    const AVPixelFormat formats[] = {AV_PIX_FMT_NV12, AV_PIX_FMT_P010LE, AV_PIX_FMT_BGRA};
    for (AVPixelFormat format : formats) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        PixelBufferConverter converter;
        // Odd sizes: chroma planes round up, and rows of source and buffer differ in stride.
        AVFramePtr frame = patternFrame(format, 33, 17);
        PixelBufferRef buffer = converter.convert(frame.get());
        ASSERT_NE(buffer, nullptr);
        // For BGRA this is the size of a whole pixel, since its plane width counts pixels rather
        // than components.
        const int bytesPerSample = format == AV_PIX_FMT_NV12     ? 1
                                   : format == AV_PIX_FMT_P010LE ? 2
                                                                 : 4;
        for (int plane = 0; plane < buffer->planeCount(); ++plane) {
            // Chroma widths count U/V pairs, hence the factor of two. At width 33 a luma row is 33
            // bytes in NV12 and 66 in P010, a chroma row 34 and 68; BGRA has one plane, with rows
            // of 132.
            const int rowBytes =
                (plane == 0 ? buffer->planeWidth(0) : buffer->planeWidth(plane) * 2) *
                bytesPerSample;
            for (int row = 0; row < buffer->planeHeight(plane); ++row) {
                ASSERT_EQ(0,
                          std::memcmp(buffer->planeData(plane) + row * buffer->bytesPerRow(plane),
                                      frame->data[plane] + row * frame->linesize[plane], rowBytes))
                    << "plane " << plane << " row " << row;
            }
        }
    }
}

// Planar 4:2:2 and 4:4:4 can't be passed through, so each conversion here needs the scaler and a
// pool. The frames differ from one another in a single part of the key: aFull from a in range, b
// from a in width, c from b in source format.
TEST(PixelBufferConverter, RebuildsScalerAndPoolOnlyWhenTheKeyChanges) {
    PixelBufferConverter converter;
    AVFramePtr a = patternFrame(AV_PIX_FMT_YUV422P, 64, 48);
    AVFramePtr aFull = patternFrame(AV_PIX_FMT_YUV422P, 64, 48, AVCOL_RANGE_JPEG);
    AVFramePtr b = patternFrame(AV_PIX_FMT_YUV422P, 32, 48);
    AVFramePtr c = patternFrame(AV_PIX_FMT_YUV444P, 32, 48);

    ASSERT_NE(converter.convert(a.get()), nullptr);
    // Holding the pointer lets the later check tell the same pool from a new one of equal size.
    const std::shared_ptr<PixelBufferPool> firstPool = converter.pool();
    // Buffers are released at once: the pool recycles its first buffers.
    for (int i = 0; i < 20; ++i) {
        // The returned buffer is dropped at the end of the statement and goes back to the pool
        // before the next conversion asks for one.
        ASSERT_NE(converter.convert(a.get()), nullptr);
    }
    EXPECT_EQ(converter.rebuildCount(), 1);
    EXPECT_EQ(converter.pool(), firstPool);
    // After 21 conversions the pool still has just its minimum number of buffers, so they were
    // reused and not added to.
    EXPECT_EQ(firstPool->allocatedBufferCount(),
              std::size_t(PixelBufferPool::kDefaultMinimumBufferCount));

    // The counts are running totals that go on from the 1 above. A repeated frame leaves the total
    // alone, and coming back to a raises it to 5, because only the latest key is kept and earlier
    // setups are not remembered.
    const struct {
        const AVFrame* frame;
        int rebuilds;
    } sequence[] = {{aFull.get(), 2}, {aFull.get(), 2}, {b.get(), 3}, {b.get(), 3},
                    {c.get(), 4},     {a.get(), 5},     {a.get(), 5}};
    for (const auto& step : sequence) {
        PixelBufferRef buffer = converter.convert(step.frame);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->width(), step.frame->width);
        EXPECT_EQ(converter.rebuildCount(), step.rebuilds);
    }
    // The key is empty until a setup has been made, so it is asserted before being read. The last
    // step converted a, so the key must describe that frame: 64 wide, 4:2:2, and not full range
    // because its range was left unspecified.
    ASSERT_TRUE(converter.key());
    EXPECT_EQ(converter.key()->width, 64);
    EXPECT_EQ(converter.key()->source, AV_PIX_FMT_YUV422P);
    EXPECT_FALSE(converter.key()->fullRange);
}

} // namespace
} // namespace orvanto

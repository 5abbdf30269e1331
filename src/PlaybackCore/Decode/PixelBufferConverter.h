#pragma once
// Turns decoded FFmpeg frames into pool pixel buffers the display takes natively:
// RGB sources → BGRA, sources of up to 8 bits → NV12, deeper sources → P010. The source's
// range is kept (full-range sources give full-range buffers). One scaler and one pool serve
// every frame of the same Key; they are rebuilt only when the Key changes.
//
// A source already in the target layout (NV12, P010, BGRA) is copied plane by plane, 10-bit
// 4:2:0 is shifted and interleaved into P010 by our own vector row kernels (P010Rows.h), and
// every other source is converted by libswscale straight into the pool buffer, so a picture
// is written exactly once.
// Hardware surfaces (VA-API here) are mapped for reading and copied into a pool buffer of the
// matching layout (NV12, P010), or converted when they have any other layout.
//
// Owning thread: the video decoder's (the engine's queue). Buffers handed out may be read on
// any thread.

#include "MediaPlatform/PixelBuffer.h"
#include "MediaPlatform/PixelBufferPool.h"
#include "PlaybackCore/Foundation/FFmpegPtr.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace orvanto {

class PixelBufferConverter {
public:
    // What the scaler and pool were built for; compared field by field.
    struct Key {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t source = AV_PIX_FMT_NONE; // AVPixelFormat of the input
        std::int32_t target = AV_PIX_FMT_NONE; // AV_PIX_FMT_NV12, _P010LE or _BGRA
        bool fullRange = false;
        bool operator==(const Key&) const = default;
    };

    PixelBufferConverter();
    ~PixelBufferConverter();
    PixelBufferConverter(const PixelBufferConverter&) = delete;
    PixelBufferConverter& operator=(const PixelBufferConverter&) = delete;

    // The target layout for a software pixel format: BGRA, NV12 or P010LE; AV_PIX_FMT_NONE
    // for a format FFmpeg does not describe.
    static AVPixelFormat targetFormat(AVPixelFormat source);
    // Whether `frame`'s samples are full range (always false for RGB sources).
    static bool isFullRange(const AVFrame* frame);

    // A buffer holding `frame`'s picture, or nullptr when there is none to make (zero size,
    // unknown pixel format, the scaler produced no rows). Hardware frames are mapped and copied.
    // Throws PlaybackError decoderUnavailable("this pixel format") when no scaler can be
    // made, outOfMemory when no pool or buffer can be made, FFmpegError "Decode video" when
    // a hardware download fails.
    PixelBufferRef convert(const AVFrame* frame);

    // How a key's frames are turned into buffers.
    enum class Method { copy, planar10ToP010, scale };
    static Method methodFor(const Key& key);

    const std::optional<Key>& key() const { return key_; }
    const std::shared_ptr<PixelBufferPool>& pool() const { return pool_; }
    // How many times the scaler and pool were (re)built. For statistics and tests.
    int rebuildCount() const { return rebuildCount_; }

private:
    PixelBufferRef convertSoftware(const AVFrame* frame);
    PixelBufferRef download(const AVFrame* frame);
    // Makes the scaler (when the key needs one) and the pool for `key`.
    void rebuild(const Key& key);
    void ensure(const Key& key);
    PixelBufferRef takeBuffer();

    SwsContextPtr sws_;
    std::shared_ptr<PixelBufferPool> pool_;
    std::optional<Key> key_;
    Method method_ = Method::scale;
    int rebuildCount_ = 0;
    // A hardware frame's surface mapped (or transferred) into memory; reused.
    AVFramePtr surface_;
};

} // namespace orvanto

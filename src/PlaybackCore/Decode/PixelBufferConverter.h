#pragma once
// Turns decoded FFmpeg frames into pixel buffers the display takes natively: planar 4:2:0
// (8-bit, and 10-bit in 16-bit words) stays as it is; other RGB sources → BGRA, other sources
// of up to 8 bits → NV12, deeper ones → P010. The source's range is kept (full-range sources
// give full-range buffers). One scaler and one pool serve every frame of the same Key; they
// are rebuilt only when the Key changes, and the pool is made only once a picture needs it.
//
// Planar 4:2:0 frames with reference-counted planes (every software decoder's output) are
// not copied at all: the buffer wraps the decoder's planes and holds a reference to the frame
// until its last holder lets go. A source already in the target layout without such planes
// is copied plane by plane into the pool, and every other source is converted by libswscale
// straight into the pool buffer, so a picture is written at most once.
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

    // The target layout for a software pixel format: YUV420P, YUV420P10LE, BGRA, NV12 or
    // P010LE; AV_PIX_FMT_NONE for a format FFmpeg does not describe.
    static AVPixelFormat targetFormat(AVPixelFormat source);
    // Whether `frame`'s samples are full range (always false for RGB sources).
    static bool isFullRange(const AVFrame* frame);

    // A buffer holding `frame`'s picture, or nullptr when there is none to make (zero size,
    // unknown pixel format, the scaler produced no rows). Hardware frames are mapped and copied.
    // Throws PlaybackError decoderUnavailable("this pixel format") when no scaler can be
    // made, outOfMemory when no pool or buffer can be made, FFmpegError "Decode video" when
    // a hardware download fails.
    PixelBufferRef convert(const AVFrame* frame);

    // How a key's frames are turned into buffers: `share` wraps reference-counted planes
    // (a frame without them is copied), `copy` copies them, `scale` converts.
    enum class Method { share, copy, scale };
    static Method methodFor(const Key& key);

    const std::optional<Key>& key() const { return key_; }
    // The pool of copied or converted pictures; none until one was made.
    const std::shared_ptr<PixelBufferPool>& pool() const { return pool_; }
    // How many times the scaler and pool were (re)built. For statistics and tests.
    int rebuildCount() const { return rebuildCount_; }

private:
    // A mapped hardware surface belongs to the device's small pool: it is never held on to.
    enum class Planes { mayShare, copy };
    PixelBufferRef convertSoftware(const AVFrame* frame, Planes sharing);
    PixelBufferRef download(const AVFrame* frame);
    // Makes the scaler (when the key needs one) and the pool for `key`.
    void rebuild(const Key& key);
    void ensure(const Key& key);
    PixelBufferRef takeBuffer();
    // A buffer over `frame`'s planes, holding a new reference to it.
    PixelBufferRef share(const AVFrame* frame);

    SwsContextPtr sws_;
    std::shared_ptr<PixelBufferPool> pool_;
    std::optional<Key> key_;
    PixelBufferDescription description_; // of the current key's buffers
    Method method_ = Method::scale;
    int rebuildCount_ = 0;
    // A hardware frame's surface mapped (or transferred) into memory; reused.
    AVFramePtr surface_;
};

} // namespace orvanto

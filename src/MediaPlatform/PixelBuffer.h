#pragma once
// A decoded picture in CPU memory: one of five formats, up to three planes, rows aligned
// for SIMD, and colour tags that tell the display how to interpret the samples.
//
// Ownership and threads: buffers are handed out by a PixelBufferPool as
// std::shared_ptr<PixelBuffer>; the last reference returns the buffer to its pool (or frees
// it when the pool is gone). A buffer may instead wrap planes someone else owns (a decoder's
// picture) without copying them: wrap() takes a release callback that runs once, on whichever
// thread drops the last reference. The producer (decoder, on the engine's queue) writes the
// planes and the attachments before enqueueing the buffer; after that every holder only reads
// it, from any thread (wrapped planes may still be read by their owner, e.g. as a reference
// picture, so nobody writes them). The renderer's queue lock orders the producer's writes
// before the drawing thread's reads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvanto {

// Memory layouts. All are little-endian.
enum class PixelFormat : std::uint8_t {
    nv12, // 8-bit 4:2:0: plane 0 Y (1 byte/sample), plane 1 interleaved Cb,Cr (2 bytes/pair)
    p010, // 10-bit 4:2:0 like nv12 with 16-bit samples, value in the high 10 bits
    bgra, // 8-bit packed B,G,R,A, one plane
    // Planar 4:2:0 as decoders produce it: plane 0 Y, plane 1 Cb, plane 2 Cr (chroma planes
    // half size, rounded up).
    yuv420p,   // 1 byte per sample
    yuv420p10, // 16-bit samples, value in the low 10 bits (0..1023)
};

enum class ColorPrimaries : std::uint8_t {
    unspecified,
    bt709,   // ITU-R BT.709
    ebu3213, // EBU Tech 3213 (BT.470 B/G, PAL)
    smpteC,  // SMPTE 170M / 240M (BT.601 525-line)
    bt2020,  // ITU-R BT.2020
    p3D65,   // Display P3 (SMPTE EG 432-1)
};

enum class TransferFunction : std::uint8_t {
    unspecified,
    bt709, // ITU-R BT.709 (also used for BT.601 and BT.2020 SDR)
    linear,
    sRGB, // IEC 61966-2-1
    pq,   // SMPTE ST 2084
    hlg,  // ARIB STD-B67 / ITU-R BT.2100 HLG
};

enum class YCbCrMatrix : std::uint8_t {
    unspecified,
    bt709,     // ITU-R BT.709
    bt601,     // ITU-R BT.601 (BT.470 BG, SMPTE 170M)
    smpte240m, // SMPTE 240M
    bt2020,    // ITU-R BT.2020 non-constant luminance
};

enum class ColorRange : std::uint8_t {
    video, // limited ("studio") range: Y 16..235, C 16..240 (scaled for 10 bits)
    full,  // 0..255 (0..1023)
};

// Pixel aspect ratio as horizontal:vertical spacing; 1:1 is square.
struct PixelAspectRatio {
    int num = 1;
    int den = 1;
    bool isSquare() const { return num == den; }
    friend bool operator==(const PixelAspectRatio&, const PixelAspectRatio&) = default;
};

// HDR light levels a stream may state, used to tone-map PQ and HLG pictures. Luminances
// are in cd/m² (nits); chromaticities are CIE 1931 x, y. A zero means "not stated".
struct MasteringDisplay {
    double redX = 0, redY = 0, greenX = 0, greenY = 0, blueX = 0, blueY = 0;
    double whiteX = 0, whiteY = 0;
    double minLuminance = 0;
    double maxLuminance = 0;
    friend bool operator==(const MasteringDisplay&, const MasteringDisplay&) = default;
};

struct ContentLightLevel {
    double maxCLL = 0;  // brightest pixel of the stream
    double maxFALL = 0; // brightest frame average
    friend bool operator==(const ContentLightLevel&, const ContentLightLevel&) = default;
};

// The colour tags of one picture. Range is not a tag: it is part of the buffer's format
// (see PixelBuffer::range()).
struct ColorAttachments {
    ColorPrimaries primaries = ColorPrimaries::unspecified;
    TransferFunction transfer = TransferFunction::unspecified;
    YCbCrMatrix matrix = YCbCrMatrix::unspecified;
    PixelAspectRatio pixelAspect; // square unless tagged otherwise
    std::optional<MasteringDisplay> masteringDisplay;
    std::optional<ContentLightLevel> contentLightLevel;
    friend bool operator==(const ColorAttachments&, const ColorAttachments&) = default;
};

// Geometry and format shared by every buffer of one pool.
struct PixelBufferDescription {
    PixelFormat format = PixelFormat::bgra;
    int width = 0;
    int height = 0;
    // Chooses between the video-range and full-range variants of the YCbCr formats;
    // bgra is always full range and ignores it.
    bool fullRange = false;
    friend bool operator==(const PixelBufferDescription&, const PixelBufferDescription&) = default;
};

class PixelBufferPool;
class PixelBuffer;
using PixelBufferRef = std::shared_ptr<PixelBuffer>;

// Planes owned elsewhere, for PixelBuffer::wrap(): one pointer and row stride (bytes, > 0)
// per plane of the format.
struct BorrowedPlanes {
    const std::uint8_t* data[3] = {};
    std::size_t bytesPerRow[3] = {};
};

class PixelBuffer {
public:
    // Rows of pool buffers are multiples of this, and their planes start on such a boundary
    // (wrapped planes keep their owner's layout).
    static constexpr std::size_t kAlignment = 64;
    static constexpr int kMaxPlanes = 3;

    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    ~PixelBuffer();

    const PixelBufferDescription& description() const { return description_; }
    PixelFormat format() const { return description_.format; }
    int width() const { return description_.width; }
    int height() const { return description_.height; }
    ColorRange range() const;
    bool isPlanar() const { return planeCount_ > 1; }
    int planeCount() const { return planeCount_; }

    // Plane pointers and row strides in bytes; `plane` in [0, planeCount()).
    std::uint8_t* planeData(int plane) { return planes_[plane]; }
    const std::uint8_t* planeData(int plane) const { return planes_[plane]; }
    std::size_t bytesPerRow(int plane) const { return strides_[plane]; }
    // Samples per row and rows of a plane (chroma planes of 4:2:0 are half size, rounded up;
    // for nv12/p010 plane 1 the width counts Cb,Cr pairs).
    int planeWidth(int plane) const;
    int planeHeight(int plane) const;
    // Bytes of one sample of `format` (a Cb,Cr pair counts as two samples).
    static int bytesPerSample(PixelFormat format);

    const ColorAttachments& attachments() const { return attachments_; }
    void setAttachments(const ColorAttachments& attachments) { attachments_ = attachments; }

    // A buffer over `planes` without copying them. `release` runs exactly once, when the last
    // reference goes (on that thread), also when this returns nullptr (invalid description,
    // a missing plane or a stride shorter than the plane's row, out of memory). Rows and
    // planes keep the owner's alignment, which may be less than kAlignment.
    static PixelBufferRef wrap(const PixelBufferDescription& description,
                               const BorrowedPlanes& planes, std::function<void()> release);
    // True for a buffer made by wrap().
    bool isBorrowed() const { return static_cast<bool>(release_); }

    // Bytes per row and plane size a description needs; used by the pool and by tests.
    static std::size_t strideFor(const PixelBufferDescription& description, int plane);
    static int planeCountFor(PixelFormat format);
    static bool isValid(const PixelBufferDescription& description);

private:
    friend class PixelBufferPool;
    // Allocates the planes; returns nullptr when memory runs out or the description is
    // invalid. Only pools make buffers.
    static std::unique_ptr<PixelBuffer> make(const PixelBufferDescription& description);
    explicit PixelBuffer(const PixelBufferDescription& description);
    // The pool maps a buffer's pages in one go the first time it hands the buffer out, so a
    // pool can be made ahead cheaply and the first picture is not written page fault by fault.
    void mapPagesOnce();
    // Plane 1 of nv12/p010: Cb,Cr pairs.
    bool isInterleavedChroma(int plane) const;

    PixelBufferDescription description_;
    ColorAttachments attachments_;
    int planeCount_ = 0;
    std::uint8_t* memory_ = nullptr; // one allocation holding all planes, kAlignment-aligned
    std::size_t memorySize_ = 0;
    bool pagesMapped_ = false;
    std::uint8_t* planes_[kMaxPlanes] = {};
    std::size_t strides_[kMaxPlanes] = {};
    std::function<void()> release_; // set for wrapped planes; runs in the destructor
};

} // namespace orvanto

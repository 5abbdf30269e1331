/*
 * Turns a picture buffer into PNG bytes in one chain: png() calls render(), which converts and
 * scales the pixels to packed RGB and passes them through rotated(), and then hands the result to
 * encodePNG(). A step that fails returns an empty optional, and the chain ends there. The scaler
 * context is the only state kept between calls and only render() uses it; turning and encoding
 * work on the image they are given.
 */
#include "PlaybackCore/Engine/FrameCapture.h"

#include "PlaybackCore/Engine/EnginePolicy.h"
#include "PlaybackCore/Engine/PictureScaler.h"
#include "PlaybackCore/Foundation/FFmpegPtr.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace orvanto {

FrameCapture::~FrameCapture() {
    sws_freeContext(sws_);
}

std::optional<std::vector<std::uint8_t>> FrameCapture::png(const PixelBuffer& buffer,
                                                           double sampleAspectRatio, int rotation) {
    auto image = render(buffer, sampleAspectRatio, rotation);
    if (!image) {
        return std::nullopt;
    }
    return encodePNG(*image);
}

std::optional<FrameCapture::Image> FrameCapture::render(const PixelBuffer& buffer,
                                                        double sampleAspectRatio, int rotation) {
    const int width = buffer.width();
    const int height = buffer.height();
    const auto source = static_cast<AVPixelFormat>(swscaleFormatOf(buffer.format()));
    // Checked before the scaler is touched, so a buffer that is turned down leaves the cached
    // context as it was.
    if (width <= 0 || height <= 0 || source == AV_PIX_FMT_NONE) {
        return std::nullopt;
    }
    // The horizontal scale is done by the scaler together with the colour conversion.
    const auto [scaledWidth, scaledHeight] =
        EnginePolicy::captureSize(width, height, sampleAspectRatio, 0);
    // Returns the same context while sizes, formats and flags match, otherwise frees it and builds
    // another. The result must go back into sws_, even when null, or the destructor would free a
    // stale pointer.
    sws_ = sws_getCachedContext(
        sws_, width, height, source, scaledWidth, scaledHeight, AV_PIX_FMT_RGB24,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!sws_) {
        return std::nullopt;
    }
    // Set on every call because the cache lookup does not compare matrix or range: two buffers of
    // equal size and format may differ in both. BGRA has no YCbCr matrix to choose. The output is
    // full range, and 1 << 16 is 1.0 in 16.16 fixed point, which leaves contrast and saturation
    // unchanged.
    if (buffer.format() != PixelFormat::bgra) {
        const int* coefficients = sws_getCoefficients(swscaleColorspaceOf(buffer));
        const int fullRange = buffer.range() == ColorRange::full ? 1 : 0;
        sws_setColorspaceDetails(sws_, coefficients, fullRange, coefficients, 1, 0, 1 << 16,
                                 1 << 16);
    }

    Image image;
    image.width = scaledWidth;
    image.height = scaledHeight;
    // Rows carry no padding, and the strides here and in encodePNG() rely on that. At 1920 × 1080
    // a row is 5760 bytes and the image 6,220,800. The cast makes the product a size_t before it
    // can overflow an int.
    image.rgb.resize(static_cast<std::size_t>(scaledWidth) * scaledHeight * 3);
    const std::uint8_t* sourceData[4] = {};
    int sourceStrides[4] = {};
    for (int plane = 0; plane < buffer.planeCount(); ++plane) {
        sourceData[plane] = buffer.planeData(plane);
        sourceStrides[plane] = static_cast<int>(buffer.bytesPerRow(plane));
    }
    std::uint8_t* destination[4] = {image.rgb.data(), nullptr, nullptr, nullptr};
    int destinationStrides[4] = {scaledWidth * 3, 0, 0, 0};
    const int rows =
        sws_scale(sws_, sourceData, sourceStrides, 0, height, destination, destinationStrides);
    if (rows < 1) {
        return std::nullopt;
    }
    // Turning comes last, so the aspect ratio has already been applied along the stored picture's
    // own width.
    return rotated(image, rotation);
}

// Walks the output and looks up the source pixel for each position, so every output pixel is
// written exactly once. For a 3 × 2 image turned by 90 the output is 2 × 3, and its top-right
// pixel (x 1, y 0) reads sx 0, sy 2 - 1 - 1 = 0, the source's top-left.
FrameCapture::Image FrameCapture::rotated(const Image& image, int rotation) {
    if (rotation != 90 && rotation != 180 && rotation != 270) {
        return image;
    }
    const int w = image.width;
    const int h = image.height;
    Image out;
    out.width = rotation == 180 ? w : h;
    out.height = rotation == 180 ? h : w;
    out.rgb.resize(image.rgb.size());
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = 0;
            int sy = 0;
            if (rotation == 90) { // clockwise: the top-left corner goes to the top-right
                sx = y;
                sy = h - 1 - x;
            } else if (rotation == 180) {
                sx = w - 1 - x;
                sy = h - 1 - y;
            } else { // 270 clockwise: the top-left corner goes to the bottom-left
                sx = w - 1 - y;
                sy = x;
            }
            const std::uint8_t* from = &image.rgb[(static_cast<std::size_t>(sy) * w + sx) * 3];
            std::uint8_t* to = &out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> FrameCapture::encodePNG(const Image& image) {
    // The frame below points straight into this vector, so a buffer shorter than the stated size
    // would make the encoder read past its end.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() < static_cast<std::size_t>(image.width) * image.height * 3) {
        return std::nullopt;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) {
        return std::nullopt;
    }
    AVCodecContextPtr context(avcodec_alloc_context3(codec));
    AVFramePtr frame = makeFrame();
    AVPacketPtr packet = makePacket();
    if (!context || !frame || !packet) {
        return std::nullopt;
    }
    context->width = image.width;
    context->height = image.height;
    context->pix_fmt = AV_PIX_FMT_RGB24;
    // A video encoder needs a time base to open; with a single picture at pts 0 its value has no
    // effect on the image.
    context->time_base = AVRational{1, 1};
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return std::nullopt;
    }
    frame->width = image.width;
    frame->height = image.height;
    frame->format = AV_PIX_FMT_RGB24;
    frame->pts = 0;
    // The frame borrows the image's pixels: the encoder copies what it needs.
    frame->data[0] = const_cast<std::uint8_t*>(image.rgb.data());
    frame->linesize[0] = image.width * 3;
    // The null frame tells the encoder that no more input follows, so the loop below drains it and
    // ends at end of stream.
    if (avcodec_send_frame(context.get(), frame.get()) < 0 ||
        avcodec_send_frame(context.get(), nullptr) < 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    while (avcodec_receive_packet(context.get(), packet.get()) >= 0) {
        // Copied out before the unref, which releases the packet's data.
        bytes.insert(bytes.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    // The loop stops on errors as well as at end of stream; no bytes at all means nothing was
    // encoded.
    if (bytes.empty()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace orvanto

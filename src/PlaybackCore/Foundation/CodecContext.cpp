/*
 * Builds an FFmpeg decoder context from a stream's parameters, attaches a hardware device or
 * chooses a software thread count, then opens it at once or leaves that to a later open(). Device
 * and thread count are settled before opening, because avcodec_open2 sets the decoder up from
 * them. Failures surface as exceptions, except a hardware device that cannot be attached, which
 * leads to software decoding.
 */
#include "PlaybackCore/Foundation/CodecContext.h"

#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/PlaybackError.h"

#include <algorithm>
#include <sched.h>
#include <unistd.h>

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace orvanto {

namespace {

// The hardware device type that stands for the platform's video acceleration.
constexpr AVHWDeviceType kHardwareDevice =
#if defined(__APPLE__)
    AV_HWDEVICE_TYPE_VIDEOTOOLBOX;
#else
    AV_HWDEVICE_TYPE_VAAPI;
#endif

// Attaches a hardware device when the decoder supports one; false leaves software decoding.
bool attachHardwareDevice(const AVCodec* codec, AVCodecContext* context) {
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (!config) {
            return false;
        }
        // A config counts only if it is for this platform's device type and takes the device
        // through hw_device_ctx, the field filled below.
        if (config->device_type != kHardwareDevice ||
            !(config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX)) {
            continue;
        }
        AVBufferRef* device = nullptr;
        if (av_hwdevice_ctx_create(&device, kHardwareDevice, nullptr, nullptr, 0) < 0 || !device) {
            av_buffer_unref(&device);
            return false;
        }
        // The context gets its own reference, so the local one is released. A null result means
        // the reference could not be made, and the caller goes on in software.
        context->hw_device_ctx = av_buffer_ref(device);
        av_buffer_unref(&device);
        return context->hw_device_ctx != nullptr;
    }
}

} // namespace

int CodecContext::softwareThreadCount(int activeCores) {
    // 0 gives 1, 4 gives 4 and 32 gives 8.
    return std::clamp(activeCores, 1, 8);
}

int CodecContext::activeProcessorCount() {
    // The cores this process may run on (taskset, cpusets), not every core of the machine.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int count = CPU_COUNT(&allowed);
        if (count > 0) {
            return count;
        }
    }
    // Used when the affinity mask cannot be read or is empty; if this count fails too, one core is
    // assumed.
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

CodecContext::CodecContext(AVStream* stream, int streamIndex, bool preferHardware,
                           const Options& options, Opening opening)
    : stream_(stream), streamIndex_(streamIndex), options_(options) {
    if (!stream || !stream->codecpar) {
        throw PlaybackError::noPlayableStreams("stream " + std::to_string(streamIndex));
    }
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        const char* name = avcodec_get_name(stream->codecpar->codec_id);
        throw PlaybackError::decoderUnavailable(name && *name ? name : "this codec");
    }
    AVCodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        throw PlaybackError::outOfMemory();
    }
    int status = avcodec_parameters_to_context(context.get(), stream->codecpar);
    if (status < 0) {
        throw FFmpegError(status, "Configure decoder");
    }
    // Tells the decoder the unit of the packets' timestamps, which the codec parameters do not
    // carry.
    context->pkt_timebase = stream->time_base;

    if (preferHardware && attachHardwareDevice(codec, context.get())) {
        isHardwareAccelerated_ = true;
        context->thread_count = 1;
    } else {
        context->thread_count = softwareThreadCount(activeProcessorCount());
    }
    codecName_ = codec->name && *codec->name ? codec->name : "unknown";

    // Stored before opening, because open() works on the member.
    context_ = std::move(context);
    if (opening == Opening::now) {
        open();
    }
}

void CodecContext::open() {
    if (isOpen_) {
        return;
    }
    AVDictionary* dictionary = nullptr;
    for (const auto& [key, value] : options_) {
        av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
    }
    const int status = avcodec_open2(context_.get(), context_->codec, &dictionary);
    // avcodec_open2 leaves options it did not recognise in the dictionary, so it is freed before
    // the status check, on success and failure alike.
    av_dict_free(&dictionary);
    if (status < 0) {
        throw FFmpegError(status, "Open decoder");
    }
    isOpen_ = true;
}

} // namespace orvanto

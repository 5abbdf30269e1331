/*
 * Defines the FFmpeg functions the program calls under their own names, so that calls link to
 * these forwarders instead of the shared libraries. A forwarder's first call goes through resolve,
 * which obtains the handles from libraries, loading both libraries if nobody has yet, and looks
 * the real function up; the pointer is then kept in a static, so later calls skip the lookup.
 * CodecLibraryPreload merely triggers the same load early on another thread. Failure to load a
 * library or find a function aborts the process, so forwarders have no error path of their own.
 */
#include "CodecLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version_major.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavformat/version_major.h>
#include <libavutil/macros.h>
}

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace orvanto {
namespace {

// The dlopen handles. They are never closed, because the function pointers kept by the forwarders
// stay valid only while the libraries are loaded.
struct Libraries {
    void* codec = nullptr;
    void* format = nullptr;
};

void* openOrDie(const char* name) {
    // RTLD_LAZY puts off binding the library's functions until they are called, which shortens the
    // load. RTLD_LOCAL keeps its symbols out of the global scope, so they are reached through the
    // handle.
    void* handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror describes the latest failure, so it is read before any other dl call.
        std::fprintf(stderr, "orvanto: cannot load %s: %s\n", name, dlerror());
        std::abort();
    }
    return handle;
}

// Thread-safe: the first caller loads, the others wait for it.
const Libraries& libraries() {
    // The initialisers follow the member order of Libraries, codec then format; swapping them
    // would send lookups to the wrong handle. The file names carry the major version of the
    // headers compiled against, for example "libavcodec.so.61" for major 61, so that the loaded
    // library has the structure layouts this program was built with.
    static const Libraries loaded{
        openOrDie("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)),
        openOrDie("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR))};
    return loaded;
}

// Function is a plain function type, taken by the forwarders from the FFmpeg header's own
// declaration, so the returned pointer has exactly the declared signature. The member pointer
// selects the handle: &Libraries::codec for avcodec_open2, &Libraries::format for av_read_frame.
// Either choice loads both libraries.
template <typename Function>
Function* resolve(void* Libraries::*library, const char* name) {
    // Searching through the handle matters: the program defines a function of the same name, and a
    // lookup in the global scope could find that forwarder, which would then call itself.
    void* symbol = dlsym(libraries().*library, name);
    // Null can only mean a failed lookup here, as a real function has no null address.
    if (symbol == nullptr) {
        std::fprintf(stderr, "orvanto: %s is missing from the codec libraries\n", name);
        std::abort();
    }
    // Standard C++ leaves this object-to-function pointer cast to the implementation; POSIX
    // systems support it for dlsym.
    return reinterpret_cast<Function*>(symbol);
}

} // namespace

void loadCodecLibraries() {
    // The result is dropped: the call matters for initialising the static inside. No function is
    // looked up yet, so each forwarder still does that on its first call.
    libraries();
}

CodecLibraryPreload::~CodecLibraryPreload() {
    // Destroying a std::thread that is still joinable terminates the process, so a started load is
    // waited for, however long it takes. Without start there is nothing to join.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CodecLibraryPreload::start() {
    // A thread stays joinable after its function has returned, until it is joined, so this also
    // holds off a second start once the load is done. Assigning over a joinable thread would
    // terminate the process. A forwarder called during the load waits inside libraries for it to
    // finish.
    if (!thread_.joinable()) {
        thread_ = std::thread(loadCodecLibraries);
    }
}

} // namespace orvanto

// The functions of the two libraries the program calls, each forwarding to the library's own.
// A function missing here is linked from the library at start-up again (the program still
// works, but starts slower); a test checks that the program does not list the libraries.
#define ORVANTO_FORWARD(library, result, name, parameters, arguments)                              \
    extern "C" result name parameters {                                                            \
        static auto* const real =                                                                  \
            orvanto::resolve<decltype(name)>(&orvanto::Libraries::library, #name);                 \
        return real arguments;                                                                     \
    }

// clang-format off
ORVANTO_FORWARD(format, int, av_find_best_stream, (AVFormatContext* ic, enum AVMediaType type, int wanted, int related, const AVCodec** decoder, int flags), (ic, type, wanted, related, decoder, flags))
ORVANTO_FORWARD(format, int, av_read_frame, (AVFormatContext* s, AVPacket* packet), (s, packet))
ORVANTO_FORWARD(format, uint8_t*, av_stream_get_side_data, (const AVStream* stream, enum AVPacketSideDataType type, size_t* size), (stream, type, size))
ORVANTO_FORWARD(format, AVFormatContext*, avformat_alloc_context, (void), ())
ORVANTO_FORWARD(format, void, avformat_close_input, (AVFormatContext** s), (s))
ORVANTO_FORWARD(format, int, avformat_find_stream_info, (AVFormatContext* ic, AVDictionary** options), (ic, options))
ORVANTO_FORWARD(format, int, avformat_open_input, (AVFormatContext** ps, const char* url, const AVInputFormat* format, AVDictionary** options), (ps, url, format, options))
ORVANTO_FORWARD(format, int, avformat_seek_file, (AVFormatContext* s, int stream, int64_t minimum, int64_t target, int64_t maximum, int flags), (s, stream, minimum, target, maximum, flags))
ORVANTO_FORWARD(format, unsigned, avformat_version, (void), ())
ORVANTO_FORWARD(format, AVIOContext*, avio_alloc_context, (unsigned char* buffer, int size, int writeFlag, void* opaque, int (*readPacket)(void*, uint8_t*, int), int (*writePacket)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int)), (buffer, size, writeFlag, opaque, readPacket, writePacket, seek))
ORVANTO_FORWARD(format, void, avio_context_free, (AVIOContext** s), (s))
ORVANTO_FORWARD(codec, AVPacket*, av_packet_alloc, (void), ())
ORVANTO_FORWARD(codec, void, av_packet_free, (AVPacket** packet), (packet))
ORVANTO_FORWARD(codec, void, av_packet_move_ref, (AVPacket* destination, AVPacket* source), (destination, source))
ORVANTO_FORWARD(codec, void, av_packet_unref, (AVPacket* packet), (packet))
ORVANTO_FORWARD(codec, void, avcodec_align_dimensions2, (AVCodecContext* s, int* width, int* height, int alignments[AV_NUM_DATA_POINTERS]), (s, width, height, alignments))
ORVANTO_FORWARD(codec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
ORVANTO_FORWARD(codec, int, avcodec_decode_subtitle2, (AVCodecContext* context, AVSubtitle* subtitle, int* got, AVPacket* packet), (context, subtitle, got, packet))
ORVANTO_FORWARD(codec, int, avcodec_default_get_buffer2, (AVCodecContext* s, AVFrame* frame, int flags), (s, frame, flags))
ORVANTO_FORWARD(codec, const AVCodecDescriptor*, avcodec_descriptor_get, (enum AVCodecID id), (id))
ORVANTO_FORWARD(codec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
ORVANTO_FORWARD(codec, const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id))
ORVANTO_FORWARD(codec, void, avcodec_flush_buffers, (AVCodecContext* context), (context))
ORVANTO_FORWARD(codec, void, avcodec_free_context, (AVCodecContext** context), (context))
ORVANTO_FORWARD(codec, const AVCodecHWConfig*, avcodec_get_hw_config, (const AVCodec* codec, int index), (codec, index))
ORVANTO_FORWARD(codec, const char*, avcodec_get_name, (enum AVCodecID id), (id))
ORVANTO_FORWARD(codec, int, avcodec_open2, (AVCodecContext* context, const AVCodec* codec, AVDictionary** options), (context, codec, options))
ORVANTO_FORWARD(codec, int, avcodec_parameters_to_context, (AVCodecContext* context, const AVCodecParameters* parameters), (context, parameters))
ORVANTO_FORWARD(codec, const char*, avcodec_profile_name, (enum AVCodecID id, int profile), (id, profile))
ORVANTO_FORWARD(codec, int, avcodec_receive_frame, (AVCodecContext* context, AVFrame* frame), (context, frame))
ORVANTO_FORWARD(codec, int, avcodec_receive_packet, (AVCodecContext* context, AVPacket* packet), (context, packet))
ORVANTO_FORWARD(codec, int, avcodec_send_frame, (AVCodecContext* context, const AVFrame* frame), (context, frame))
ORVANTO_FORWARD(codec, int, avcodec_send_packet, (AVCodecContext* context, const AVPacket* packet), (context, packet))
ORVANTO_FORWARD(codec, unsigned, avcodec_version, (void), ())
ORVANTO_FORWARD(codec, void, avsubtitle_free, (AVSubtitle* subtitle), (subtitle))
// clang-format on

// ThreadSanitizer suppressions for this test program. FFmpeg's frame-threaded decoders hand
// frames between their worker threads with atomics inside the (uninstrumented) libraries,
// which ThreadSanitizer cannot see: its reports here have both accesses inside libavcodec or
// libavutil (a buffer allocated on a decoder thread, freed by the caller after the hand-over).

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:libavcodec.so\n"
           "race:libavutil.so\n";
}
#endif

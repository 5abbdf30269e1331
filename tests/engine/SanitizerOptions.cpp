// ThreadSanitizer suppressions for this test program. FFmpeg's frame-threaded decoders hand
// frames between their worker threads with atomics inside the (uninstrumented) libraries,
// which ThreadSanitizer cannot see: every report it makes there has both accesses inside
// libavcodec or libavutil. Races in the engine's own code are still reported.

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:libavcodec.so\n"
           "race:libavutil.so\n";
}
#endif

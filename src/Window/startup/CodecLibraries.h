#pragma once
// The program loads libavformat and libavcodec (and the hundred libraries of codecs they
// bring) when the first of their functions is called, not when the process starts: the empty
// window needs none of them. CodecLibraries.cpp defines those functions in the program itself
// as forwarders that load the libraries once, on whichever thread calls first, and then call
// the real function. Only the `orvanto` program is built this way; tests and tools link the
// libraries as usual.

#include <thread>

namespace orvanto {

// Loads the libraries now (no-op once loaded); any thread. Ends the process with a message
// when they cannot be loaded, as the dynamic linker would at start-up.
void loadCodecLibraries();

// Loads the libraries on a thread of its own, once started, so that the first open finds them
// ready. The destructor waits for it.
class CodecLibraryPreload {
public:
    CodecLibraryPreload() = default;
    ~CodecLibraryPreload();
    CodecLibraryPreload(const CodecLibraryPreload&) = delete;
    CodecLibraryPreload& operator=(const CodecLibraryPreload&) = delete;

    // Starts the load; later calls do nothing. Main thread.
    void start();

private:
    std::thread thread_;
};

} // namespace orvanto

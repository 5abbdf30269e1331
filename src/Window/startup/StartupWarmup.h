#pragma once
// Work the first frame will wait for, started on a plain thread once the application object
// exists (earlier, its loading of libraries would hold up the application object's own) so it
// runs beside the main thread's loading of the window: fontconfig's configuration and font
// caches, and, where the windows draw with OpenGL, Mesa's driver with the libraries it pulls in
// (the dynamic linking and static initialisers of LLVM under the software rasteriser). Qt later
// finds them loaded. Only what is safe off the main thread is touched here: no Qt GUI classes. The
// destructor waits for the thread; the libraries stay loaded for the life of the process.

#include <atomic>
#include <thread>

namespace orvanto {

class StartupWarmup {
public:
    // Whether the windows will draw with OpenGL, whose driver is then worth loading early.
    enum class Graphics { none, openGl };

    explicit StartupWarmup(Graphics graphics);
    ~StartupWarmup();
    StartupWarmup(const StartupWarmup&) = delete;
    StartupWarmup& operator=(const StartupWarmup&) = delete;

    // Skips the steps not yet begun: a launch that hands its files over and exits needs none.
    void cancel() { cancelled_ = true; }

private:
    void run();

    const Graphics graphics_;
    std::atomic<bool> cancelled_ = false;
    std::thread thread_;
};

} // namespace orvanto

// The main of the test programs that run Qt (application, desktop and window tests): a
// QApplication on the main thread, private settings, library and cache folders for each
// process (CTest runs test cases as separate processes, in parallel), the offscreen platform
// unless the runner chose one, and SDL's silent audio driver.

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTO_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVANTO_TEST_ASAN 1
#endif

#ifdef ORVANTO_TEST_ASAN
// LeakSanitizer reports at exit, after Qt and Mesa have unloaded their plugins and drivers: a
// leak from an unloaded library has no module name, so no suppression could match it. Under
// AddressSanitizer these programs keep every library mapped, so each report names its library
// and lsan.supp can suppress the system ones by name. Test programs only.
extern "C" int dlclose(void*) {
    return 0;
}
#endif

// LeakSanitizer: ALSA keeps a small output handle for the life of the process when SDL probes
// its driver, and libdbus keeps its connection state until exit; both are the libraries'.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libasound.so\n"
           "leak:libdbus-1.so\n";
}

// ThreadSanitizer: Qt and FFmpeg are not built with it, so the allocations they make on one
// thread and free on another after synchronising inside themselves (Qt's event queue,
// FFmpeg's frame threads) look unsynchronised. Only their own allocator calls are ignored.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libavformat.so\n";
}

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) {
        return 2;
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = home.path() + QLatin1Char('/') + QString::fromLatin1(name);
        qputenv(name, folder.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) {
        qputenv("SDL_AUDIODRIVER", "dummy");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

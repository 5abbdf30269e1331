// The application tests need a QApplication on the main thread, so they bring their own
// main. Each process gets private settings and library folders: CTest runs test cases as
// separate processes, in parallel.

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// LeakSanitizer: ALSA keeps a small output handle for the life of the process when SDL probes
// its driver; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libasound.so\n";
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

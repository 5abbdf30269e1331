// The desktop tests bring their own main: the services need an application object on the
// main thread. Each process gets private settings and library folders; CTest runs each test
// case in its own process, on its own private session bus (run-with-bus.sh).

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// LeakSanitizer: ALSA keeps a small output handle for the life of the process when SDL probes
// its driver, and libdbus keeps its connection state until exit; both are the libraries'.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libasound.so\n"
           "leak:libdbus-1.so\n";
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

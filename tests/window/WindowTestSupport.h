#pragma once
// Shared by the window tests: waiting on the event loop, generated media, pictures made by
// the ffmpeg tool for comparison, and a QML scene loaded in-process.

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QThread>

#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanto::test {

// A file made by tests/fixtures/make-fixtures.sh, e.g. fixture("video/one-frame.mp4").
inline QString fixture(const QString& relativePath) {
    return qEnvironmentVariable("ORVANTO_FIXTURES") + QLatin1Char('/') + relativePath;
}

// The ffmpeg tool's own RGB picture of `path`'s first frame, after `filters` (may be empty);
// a null image when it fails. ffmpeg turns pictures upright by their display matrix.
inline QImage ffmpegPicture(const QString& path, const QString& filters = {}) {
    QStringList args{"-nostdin", "-v", "error", "-i", path, "-frames:v", "1"};
    QString chain = filters;
    if (!chain.isEmpty()) {
        chain += QLatin1Char(',');
    }
    args << "-vf" << chain + QStringLiteral("format=rgb24") << "-f"
         << "image2pipe"
         << "-c:v"
         << "ppm"
         << "-";
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed on " << path.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QImage::fromData(process.readAllStandardOutput(), "PPM");
}

// Raw planes of `path`'s first frame in the ffmpeg pixel format `pixelFormat`.
inline QByteArray ffmpegRawFrame(const QString& path, const QString& pixelFormat) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", path, "-frames:v",
                                             "1", "-f", "rawvideo", "-pix_fmt", pixelFormat, "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed on " << path.toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// Largest difference of the red, green and blue values.
inline int colourDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

inline std::string describe(QRgb c) {
    return QColor(c).name().toStdString();
}

// A window loaded from QML text, shown, destroyed with the test.
// The hdr10-patches fixture (0, 100, 203, 300, 500 and 1000 cd/m², 64 px each) grabbed
// twice as large: black stays black, reference white comes out near white and neutral, and
// the highlights above it keep distinct levels instead of clipping.
inline void expectToneMappedPatches(const QImage& frame) {
    std::vector<QRgb> patches;
    for (int i = 0; i < 6; ++i) {
        patches.push_back(frame.pixel(64 + i * 128, 128));
    }
    for (QRgb patch : patches) {
        EXPECT_LE(std::abs(qRed(patch) - qGreen(patch)), 4) << describe(patch);
        EXPECT_LE(std::abs(qBlue(patch) - qGreen(patch)), 4) << describe(patch);
    }
    EXPECT_LE(qGreen(patches[0]), 8);
    EXPECT_GE(qGreen(patches[2]), 215) << "reference white " << describe(patches[2]);
    // Shown as SDR code values the PQ signal would be grey and flat: 509 → ~148.
    EXPECT_GE(qGreen(patches[1]), 165) << "100 cd/m² " << describe(patches[1]);
    for (int i = 2; i < 5; ++i) {
        EXPECT_GE(qGreen(patches[i + 1]) - qGreen(patches[i]), i < 4 ? 3 : 1)
            << "patch " << i << " " << describe(patches[i]) << " then " << describe(patches[i + 1]);
    }
}

class QmlWindow {
public:
    explicit QmlWindow(const QByteArray& qml) {
        // Where the window's module keeps its QML files.
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine_);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window_) {
            ADD_FAILURE() << component.errorString().toStdString();
        }
    }

    QQuickWindow* window() const { return window_.get(); }
    template <typename T>
    T* find(const QString& objectName) const {
        return window_ ? window_->findChild<T*>(objectName) : nullptr;
    }
    bool exposed() const {
        return window_ && waitUntil([this] { return window_->isExposed(); });
    }

private:
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
};

} // namespace orvanto::test

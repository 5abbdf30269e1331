/*
 * Builds each extension list once, as a function-local static handed out by reference, and derives
 * from such lists the audio test on a path and the filter text for a file dialog.
 */
#include "Orvanto/MediaTypes.h"

#include <QFileInfo>

namespace orvanto::MediaTypes {

const QStringList& videoExtensions() {
    static const QStringList list{"mp4", "m4v",  "mov",  "qt",   "mkv",   "mk3d", "webm", "avi",
                                  "wmv", "asf",  "flv",  "f4v",  "ts",    "m2ts", "mts",  "m2t",
                                  "mpg", "mpeg", "mpe",  "m1v",  "m2v",   "vob",  "ogv",  "ogm",
                                  "3gp", "3g2",  "divx", "xvid", "rm",    "rmvb", "dv",   "mxf",
                                  "y4m", "nut",  "hevc", "h264", "h265",  "264",  "265",  "av1",
                                  "ivf", "amv",  "evo",  "wtv",  "dvr-ms"};
    return list;
}

const QStringList& audioExtensions() {
    static const QStringList list{"mp3", "m4a",  "aac", "flac", "wav",  "aif", "aiff", "ogg",
                                  "oga", "opus", "wma", "ac3",  "eac3", "dts", "mka",  "ape",
                                  "wv",  "alac", "caf", "mid",  "amr",  "tta", "mpc"};
    return list;
}

const QStringList& subtitleExtensions() {
    static const QStringList list{"srt", "ass", "ssa", "vtt", "sub", "smi", "sami", "txt", "lrc"};
    return list;
}

bool isAudioPath(const QString& path) {
    // suffix() is the text after the last dot, so "live.2.MP3" gives "MP3", which is lowered to
    // match the list. A name without a dot gives an empty suffix, which no entry equals. Only the
    // name counts; the file need not exist.
    return audioExtensions().contains(QFileInfo(path).suffix().toLower());
}

QStringList nameFilters(const QString& label, const QStringList& extensions) {
    QStringList patterns;
    patterns.reserve(extensions.size());
    for (const QString& extension : extensions) {
        patterns << QStringLiteral("*.") + extension;
    }
    // Label "Audio" with {"mp3", "wav"} gives "Audio (*.mp3 *.wav)". The second entry lets the
    // user reach files whose extension is not listed.
    return {label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
            QStringLiteral("All files (*)")};
}

} // namespace orvanto::MediaTypes

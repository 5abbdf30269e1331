#pragma once
// File-name extensions (lower case, no dot) the open panels admit; the recents list uses
// audioExtensions to pick its icon.

#include <QStringList>

namespace orvanto::MediaTypes {

const QStringList& videoExtensions();    // 45 entries
const QStringList& audioExtensions();    // 23 entries
const QStringList& subtitleExtensions(); // 9 entries

// True when the path's extension (case-insensitive) is in audioExtensions().
bool isAudioPath(const QString& path);

// Name filters for a file dialog: one entry listing every pattern of `extensions`
// ("Label (*.mp4 *.mkv …)") followed by "All files (*)".
QStringList nameFilters(const QString& label, const QStringList& extensions);

} // namespace orvanto::MediaTypes

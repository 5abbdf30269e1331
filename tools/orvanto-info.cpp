// orvanto-info FILE… — prints the information report of each media file, one empty line
// between reports. A file that cannot be opened gets its error's description and recovery
// suggestion on standard error; the other files are still reported and the exit status is
// then 1. "file://" arguments are paths; other "scheme://" arguments are remote URLs,
// which are refused without touching the network.

#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/MediaUrl.h"
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Media/MediaInfo.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    using namespace orvanto;
    if (argc < 2) {
        std::fputs("usage: orvanto-info FILE…\n", stderr);
        return 2;
    }
    FFmpegRuntime::configure();

    int status = 0;
    bool printedReport = false;
    for (int i = 1; i < argc; ++i) {
        try {
            std::string report = MediaInfo::probe(MediaUrl::fromString(argv[i])).reportText();
            if (printedReport) {
                std::fputs("\n", stdout);
            }
            std::fputs(report.c_str(), stdout);
            std::fputs("\n", stdout);
            std::fflush(stdout);
            printedReport = true;
        } catch (const PlaybackError& error) {
            std::fprintf(stderr, "%s\n", error.errorDescription().c_str());
            if (auto suggestion = error.recoverySuggestion()) {
                std::fprintf(stderr, "%s\n", suggestion->c_str());
            }
            status = 1;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.what());
            status = 1;
        }
    }
    return status;
}

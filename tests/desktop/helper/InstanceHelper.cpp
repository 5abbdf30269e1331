// A stand-in for a launch of the program, for the single-instance tests: it claims the
// session with its arguments as files and reports on stdout, one line each:
//   "handed over" (then ends with status 0), or "primary", then for every later launch
//   "activated" and "files URL URL…" (encoded URLs).

#include "Window/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

void report(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    orvanto::SingleInstance instance;
    const QList<QUrl> files = orvanto::SingleInstance::fileUrls(
        QCoreApplication::arguments().mid(1), QDir::currentPath());
    if (instance.claim(files) == orvanto::SingleInstance::Role::handedOver) {
        report("handed over");
        return 0;
    }
    QObject::connect(&instance, &orvanto::SingleInstance::activated, [] { report("activated"); });
    QObject::connect(&instance, &orvanto::SingleInstance::filesReceived,
                     [](const QList<QUrl>& received) {
                         QByteArrayList encoded;
                         for (const QUrl& url : received) {
                             encoded << url.toEncoded();
                         }
                         report("files " + encoded.join(' '));
                     });
    report("primary");
    return QCoreApplication::exec();
}

#pragma once
// Opt-in timing marks for the window benchmarks. With ORVANTO_TIMING set in the environment,
// prints "orvanto-timing <event> <milliseconds since the epoch> [values]" lines to standard
// error:
//   window-presented          the window's first presented frame;
//   open                      a file starts opening;
//   first-picture             the first presented frame after that file's first picture;
//   picture <seconds> <n>     a presented frame shows a picture of another presentation time;
//                             n: the pictures dropped late so far in this file;
//   seek <seconds>            a seek was sent to the engine (scrubbing included);
//   scrubber <x> <y> <w> <h>  the position bar's place in the window changed (pixels).
// Does nothing otherwise. Main thread.

class QQuickWindow;

namespace orvanto {

class PlayerController;

namespace TimingTrace {
void install(QQuickWindow* window, PlayerController* controller);
} // namespace TimingTrace

} // namespace orvanto

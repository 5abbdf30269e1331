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
//   start-up steps: main (the program's libraries linked and their initialisers run), app
//   (the application object made), single-instance (the instance claimed
//   or handed over), services (controller and desktop services made), qml-loaded (the
//   window's QML made), scene-graph (the scene graph initialised, on the render thread).
// Does nothing otherwise. Main thread unless said otherwise.

class QQuickWindow;

namespace orvanto {

class PlayerController;

namespace TimingTrace {
// Whether marks are printed (ORVANTO_TIMING is set).
bool enabled();
// Prints the mark `event` now, when enabled; any thread.
void mark(const char* event);
void install(QQuickWindow* window, PlayerController* controller);
} // namespace TimingTrace

} // namespace orvanto

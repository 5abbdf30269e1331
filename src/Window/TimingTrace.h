#pragma once
// Opt-in timing marks for the window benchmarks. With ORVANTO_TIMING set in the environment,
// prints "orvanto-timing <event> <milliseconds since the epoch>" lines to standard error:
// `window-presented` for the window's first presented frame, `open` when a file starts
// opening, and `first-picture` for the first presented frame after that file's first picture
// was drawn. Does nothing otherwise. Main thread.

class QQuickWindow;

namespace orvanto {

class PlayerController;

namespace TimingTrace {
void install(QQuickWindow* window, PlayerController* controller);
} // namespace TimingTrace

} // namespace orvanto

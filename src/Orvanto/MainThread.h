#pragma once
// Handing work from any thread to the main thread's event loop.
//
// Calls wait in a mailbox guarded by a mutex of our own; the posting thread only adds to it
// and, when it was empty, asks the main thread (by a queued call made entirely inside Qt) to
// empty it. The call objects are thus created, handed over and freed under one lock that
// every tool can see, and run and destroyed on the main thread.

#include <functional>

namespace orvanto {

// Runs `call` on the main thread, in posting order, after the events already queued there.
// Any thread. Does nothing when there is no application object.
void postToMainThread(std::function<void()> call);

// Makes the receiver of posted calls; called once on the main thread before any other
// thread posts (the controller's construction does it).
void prepareMainThreadPosting();

} // namespace orvanto

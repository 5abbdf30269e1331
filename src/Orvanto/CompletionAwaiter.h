#pragma once
// co_await for PlaybackCore's Completion<T> inside QCoro coroutines on the main thread.
//
// The completion's continuation runs on the thread that fulfils it (an engine or library
// queue); it only posts the resumption to the main thread through a queued call, so the
// coroutine always continues on the main thread, between two events, never on the core's
// queue. A rejected completion rethrows its error from the co_await.
//
// Should the application object be gone (process shutdown), the coroutine is never resumed.

#include "PlaybackCore/Foundation/Completion.h"

#include "Orvanto/MainThread.h"

#include <coroutine>
#include <optional>
#include <type_traits>

namespace orvanto {

template <class T>
class CompletionAwaiter {
public:
    explicit CompletionAwaiter(Completion<T> completion) : completion_(std::move(completion)) {}

    // An already fulfilled completion continues without a trip through the event loop.
    bool await_ready() {
        if (auto result = completion_.peek()) {
            result_.emplace(std::move(*result));
            return true;
        }
        return false;
    }

    void await_suspend(std::coroutine_handle<> handle) {
        prepareMainThreadPosting();
        completion_.then([this, handle](Result<T> result) {
            postToMainThread([this, handle, result = std::move(result)]() mutable {
                result_.emplace(std::move(result));
                handle.resume();
            });
        });
    }

    auto await_resume() {
        if constexpr (std::is_void_v<T>) {
            result_->value();
        } else {
            return std::move(result_->value());
        }
    }

private:
    Completion<T> completion_;
    std::optional<Result<T>> result_;
};

template <class T>
CompletionAwaiter<T> operator co_await(Completion<T> completion) {
    return CompletionAwaiter<T>(std::move(completion));
}

} // namespace orvanto

#pragma once
// The result of an asynchronous request: a small shared state that becomes ready once,
// holding a value or an error (std::exception_ptr). The serving side keeps a Promise and
// fulfils it on its own queue; the asking side keeps a Completion and either sets one
// continuation (called on the fulfilling thread, or at once on the caller's thread when
// the result is already there) or, in tools and tests only, blocks in get()/waitFor().

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvanto {

// A value or an error. Result<void> holds std::monostate as its value.
template <class T>
class Result {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    static Result success(Value value) { return Result(std::move(value)); }
    static Result failure(std::exception_ptr error) { return Result(std::move(error)); }

    bool ok() const { return std::holds_alternative<Value>(state_); }
    std::exception_ptr error() const {
        return ok() ? nullptr : std::get<std::exception_ptr>(state_);
    }
    // The value; rethrows the error.
    Value& value() {
        if (!ok()) {
            std::rethrow_exception(std::get<std::exception_ptr>(state_));
        }
        return std::get<Value>(state_);
    }

private:
    explicit Result(Value v) : state_(std::move(v)) {}
    explicit Result(std::exception_ptr e) : state_(std::move(e)) {}
    std::variant<Value, std::exception_ptr> state_;
};

namespace detail {
template <class T>
struct CompletionState {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Result<T>> result;
    std::function<void(Result<T>)> continuation;
};
} // namespace detail

template <class T>
class Completion;

template <class T>
class Promise {
public:
    using Value = typename Result<T>::Value;

    Promise() : state_(std::make_shared<detail::CompletionState<T>>()) {}

    Completion<T> completion() const { return Completion<T>(state_); }

    void resolve(Value value = Value{}) { finish(Result<T>::success(std::move(value))); }
    void reject(std::exception_ptr error) { finish(Result<T>::failure(std::move(error))); }
    // Resolves with what `work` returns, or rejects with what it throws.
    template <class F>
    void fulfil(F&& work) {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                resolve();
            } else {
                resolve(work());
            }
        } catch (...) {
            reject(std::current_exception());
        }
    }
    // Ready already (a second resolve or reject is ignored).
    bool isFulfilled() const {
        std::lock_guard lock(state_->mutex);
        return state_->result.has_value();
    }

private:
    void finish(Result<T> result) {
        std::function<void(Result<T>)> continuation;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->result) {
                return;
            }
            state_->result.emplace(result);
            continuation = std::move(state_->continuation);
            state_->continuation = nullptr;
        }
        state_->ready.notify_all();
        if (continuation) {
            continuation(std::move(result));
        }
    }

    std::shared_ptr<detail::CompletionState<T>> state_;
};

template <class T>
class Completion {
public:
    using Value = typename Result<T>::Value;

    Completion() = default;

    bool isValid() const { return state_ != nullptr; }
    bool isReady() const {
        std::lock_guard lock(state_->mutex);
        return state_->result.has_value();
    }

    // Sets the one continuation. Called on the fulfilling thread, or right here when the
    // result is already there.
    void then(std::function<void(Result<T>)> continuation) {
        std::unique_lock lock(state_->mutex);
        if (state_->result) {
            auto result = *state_->result;
            lock.unlock();
            continuation(std::move(result));
            return;
        }
        state_->continuation = std::move(continuation);
    }

    // Blocks until ready; returns the value or rethrows the error. Never on a queue
    // that must fulfil this very completion.
    Value get() {
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [&] { return state_->result.has_value(); });
        return state_->result->value();
    }

    // Waits at most `timeout`; true when ready.
    bool waitFor(std::chrono::nanoseconds timeout) {
        std::unique_lock lock(state_->mutex);
        return state_->ready.wait_for(lock, timeout, [&] { return state_->result.has_value(); });
    }

    // The result once ready (without rethrowing).
    std::optional<Result<T>> peek() const {
        std::lock_guard lock(state_->mutex);
        return state_->result;
    }

private:
    friend class Promise<T>;
    explicit Completion(std::shared_ptr<detail::CompletionState<T>> state)
        : state_(std::move(state)) {}
    std::shared_ptr<detail::CompletionState<T>> state_;
};

// A completion that is already resolved or rejected.
template <class T>
Completion<T> readyCompletion(typename Result<T>::Value value) {
    Promise<T> promise;
    promise.resolve(std::move(value));
    return promise.completion();
}
template <class T>
Completion<T> failedCompletion(std::exception_ptr error) {
    Promise<T> promise;
    promise.reject(std::move(error));
    return promise.completion();
}

} // namespace orvanto

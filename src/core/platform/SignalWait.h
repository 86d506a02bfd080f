#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <qcorofuture.h>
#include <qcorotask.h>
#include <tuple>
#include <type_traits>

// Waits for the next emission of a signal that may fire more than once.
//
// QCoro's own signal wait is unsafe for such signals: when the signal fires twice before the waiting coroutine has resumed, QCoro
// 0.8 resumes it a second time from the second queued call, after the
// coroutine may have finished and its frame been freed. Here the first
// emission settles a promise (later ones are ignored) and the coroutine is
// resumed once, through the promise's future.
//
// The answer is the signal's arguments, or nothing when the object went away
// or the time-out (if any, >= 0) passed first.
template <typename Obj, typename Cls, typename... Args>
QCoro::Task<std::optional<std::tuple<std::remove_cvref_t<Args>...>>>
nextEmission(Obj *obj, void (Cls::*signal)(Args...), std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
{
    using Result = std::optional<std::tuple<std::remove_cvref_t<Args>...>>;
    struct State
    {
        QPromise<Result> promise;
        bool settled = false;
        void settle(Result r)
        {
            if (settled)
                return;
            settled = true;
            promise.addResult(std::move(r));
            promise.finish();
        }
    };
    auto state = std::make_shared<State>();
    state->promise.start();
    QFuture<Result> future = state->promise.future();
    if (!obj) {
        state->settle(std::nullopt);
        co_return std::nullopt;
    }
    // The connections live as long as this wait does, whatever the order of
    // emissions and of the object's end.
    auto context = std::make_unique<QObject>();
    QObject::connect(obj, signal, context.get(), [state](const std::remove_cvref_t<Args> &...args) {
        state->settle(std::make_tuple(args...));
    });
    QObject::connect(obj, &QObject::destroyed, context.get(), [state] { state->settle(std::nullopt); });
    QTimer timer;
    if (timeout.count() >= 0) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, context.get(), [state] { state->settle(std::nullopt); });
        timer.start(timeout);
    }
    co_await future;
    co_return future.result();
}

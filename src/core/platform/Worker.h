#pragma once

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorosignal.h>
#include <qcorotask.h>
#include <type_traits>

// g++ 12 destroys twice a lambda or a brace-initialised temporary written inside
// a co_await expression. In coroutines, build such values into named locals
// first and co_await with those: `auto work = [..]{..}; co_await runInWorker(std::move(work));`
// (scripts/check-coroutines fails the build's tests on such shapes).
//
// Runs fn on a short-lived worker (the global thread pool) and resumes the
// caller on its own thread with the result. fn must own everything it uses.
template <typename Fn>
auto runInWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn>>
{
    using R = std::invoke_result_t<Fn>;
    QFuture<R> future = QtConcurrent::run(std::move(fn));
    QFutureWatcher<R> watcher;
    watcher.setFuture(future);
    if (!future.isFinished())
        co_await qCoro(&watcher, &QFutureWatcher<R>::finished);
    future.waitForFinished();
    if constexpr (!std::is_void_v<R>)
        co_return future.result();
}

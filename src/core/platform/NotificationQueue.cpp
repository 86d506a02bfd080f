#include "core/platform/NotificationQueue.h"

#include "core/platform/Clock.h"
#include "core/platform/Logging.h"

#include <algorithm>
#include <atomic>

namespace {

quint64 nextId()
{
    static std::atomic<quint64> sequence{0};
    return ++sequence;
}

} // namespace

NotificationQueue::NotificationQueue(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    m_ticker.setInterval(kTickMs);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &NotificationQueue::tick);
}

quint64 NotificationQueue::show(const QString &message, int durationMs, bool isError, bool isSticky,
                                std::function<void()> onRetry)
{
    Notifier::Options o;
    o.durationMs = durationMs;
    o.isError = isError;
    o.sticky = isSticky;
    o.onRetry = std::move(onRetry);
    return show(message, o);
}

namespace {

// What a toast says and how it behaves, as the caller asked; work under way is never a failure.
void describe(NotificationItem &n, const QString &message, const Notifier::Options &options)
{
    n.message = message;
    n.durationMs = std::max(0, options.durationMs);
    n.isError = options.isError && !options.inProgress && !options.calm && !options.warning;
    n.inProgress = options.inProgress && !options.calm && !options.warning;
    n.isCalm = options.calm && !options.warning;
    n.isWarning = options.warning;
    n.isSticky = options.sticky;
    n.onRetry = options.onRetry;
    n.work = options.work;
    n.whole = options.whole;
}

} // namespace

quint64 NotificationQueue::show(const QString &message, const Notifier::Options &options)
{
    if (!options.work.isEmpty()) {
        // Told again while it still stands (a failure that happened again): one card is enough, but
        // it comes to the top with its whole time again, so that a repeat
        // just before the first telling would go is still seen.
        NotificationItem told;
        describe(told, message, options);
        auto again = std::find_if(m_notifications.begin(), m_notifications.end(), [&](const NotificationItem &n) {
            return n.work == options.work && n.isKept() && n.message == message && n.isError == told.isError
                && n.isWarning == told.isWarning;
        });
        if (again != m_notifications.end()) {
            NotificationItem item = std::move(*again);
            m_notifications.erase(again);
            item.durationMs = told.durationMs;
            item.progress = 1.0;
            // Pinned stays pinned; under the pointer it restarts when the pointer leaves.
            if (!item.isSticky)
                startTimer(item);
            const quint64 id = item.id;
            m_notifications.prepend(std::move(item));
            updateTicker();
            Q_EMIT listChanged();
            return id;
        }
        auto same = std::find_if(m_notifications.begin(), m_notifications.end(),
                                 [&options](const NotificationItem &n) { return n.work == options.work; });
        if (same != m_notifications.end() && !same->isKept()) {
            describe(*same, message, options);
            stopTimer(*same);
            same->progress = 1.0;
            if (!same->isSticky)
                startTimer(*same);
            const quint64 id = same->id;
            updateTicker();
            Q_EMIT listChanged();
            return id;
        }
    }
    NotificationItem item;
    item.id = nextId();
    describe(item, message, options);
    m_notifications.prepend(std::move(item));
    NotificationItem &added = m_notifications.first();
    const quint64 id = added.id;
    if (!added.isSticky)
        startTimer(added);
    trim(id);
    updateTicker();
    Q_EMIT listChanged();
    return id;
}

void NotificationQueue::trim(quint64 keep)
{
    // At most five: the oldest makes room, whatever it says. What must not be
    // missed does not pass: it stands in a place of its own.
    for (qsizetype i = m_notifications.size() - 1; i >= 0 && m_notifications.size() > kMaxNotifications; --i) {
        if (m_notifications.at(i).id != keep)
            m_notifications.removeAt(i);
    }
}

NotificationItem *NotificationQueue::findItem(quint64 id)
{
    for (NotificationItem &n : m_notifications)
        if (n.id == id)
            return &n;
    return nullptr;
}

const NotificationItem *NotificationQueue::find(quint64 id) const
{
    for (const NotificationItem &n : m_notifications)
        if (n.id == id)
            return &n;
    return nullptr;
}

void NotificationQueue::startTimer(NotificationItem &item)
{
    stopTimer(item);
    if (item.isPaused || item.isSticky)
        return;
    // A countdown always starts from the full duration.
    item.startTime = m_clock.now();
    item.progress = 1.0;
    item.isRunning = true;
}

void NotificationQueue::stopTimer(NotificationItem &item)
{
    item.isRunning = false;
}

bool NotificationQueue::togglePin(quint64 id)
{
    NotificationItem *item = findItem(id);
    if (!item) {
        qCWarning(lcNotification).noquote() << LogSym::Warn << notFoundText();
        return false;
    }
    item->isSticky = !item->isSticky;
    if (!item->isSticky) {
        if (!item->isRunning && !item->isPaused)
            startTimer(*item);
    } else {
        stopTimer(*item);
    }
    updateTicker();
    Q_EMIT listChanged();
    return true;
}

void NotificationQueue::pause(quint64 id)
{
    NotificationItem *item = findItem(id);
    if (!item || item->isSticky || !item->isRunning || item->isPaused)
        return;
    item->isPaused = true;
    stopTimer(*item);
    updateTicker();
    Q_EMIT listChanged();
}

void NotificationQueue::resume(quint64 id)
{
    NotificationItem *item = findItem(id);
    if (!item || !item->isPaused)
        return;
    // The pointer has left: the pause mark goes even while the card is pinned,
    // so that unpinning it later starts its countdown.
    item->isPaused = false;
    if (!item->isSticky)
        startTimer(*item);
    updateTicker();
    Q_EMIT listChanged();
}

void NotificationQueue::remove(quint64 id)
{
    const auto before = m_notifications.size();
    m_notifications.removeIf([id](const NotificationItem &n) { return n.id == id; });
    if (m_notifications.size() == before)
        return;
    updateTicker();
    Q_EMIT listChanged();
}

int NotificationQueue::withdraw(const QString &work)
{
    if (work.isEmpty())
        return 0;
    const auto removed = m_notifications.removeIf([&work](const NotificationItem &n) { return n.work == work; });
    if (removed == 0)
        return 0;
    updateTicker();
    Q_EMIT listChanged();
    return static_cast<int>(removed);
}

void NotificationQueue::retry(quint64 id)
{
    const NotificationItem *item = find(id);
    if (!item)
        return;
    std::function<void()> action = item->onRetry;
    remove(id);
    if (action)
        action();
}

QList<NotificationItem> NotificationQueue::takeAll()
{
    QList<NotificationItem> out;
    out.swap(m_notifications);
    updateTicker();
    if (!out.isEmpty())
        Q_EMIT listChanged();
    return out;
}

void NotificationQueue::adopt(NotificationItem item)
{
    // Newest (highest id) first.
    auto at = std::find_if(m_notifications.begin(), m_notifications.end(),
                           [&item](const NotificationItem &n) { return n.id < item.id; });
    const quint64 id = item.id;
    m_notifications.insert(at, std::move(item));
    trim(id);
    updateTicker();
    Q_EMIT listChanged();
}

void NotificationQueue::tick()
{
    const QDateTime now = m_clock.now();
    QList<quint64> expired;
    bool moved = false;
    for (NotificationItem &n : m_notifications) {
        if (!n.isRunning)
            continue;
        const qint64 remaining = n.durationMs - n.startTime.msecsTo(now);
        if (remaining > 0) {
            n.progress = static_cast<double>(remaining) / n.durationMs;
            moved = true;
        } else {
            stopTimer(n);
            expired.append(n.id);
        }
    }
    if (!expired.isEmpty()) {
        m_notifications.removeIf([&expired](const NotificationItem &n) { return expired.contains(n.id); });
        updateTicker();
        Q_EMIT listChanged();
    }
    if (moved)
        Q_EMIT progressChanged();
}

void NotificationQueue::updateTicker()
{
    const bool anyRunning = std::any_of(m_notifications.cbegin(), m_notifications.cend(),
                                        [](const NotificationItem &n) { return n.isRunning; });
    if (anyRunning && !m_ticker.isActive())
        m_ticker.start();
    else if (!anyRunning && m_ticker.isActive())
        m_ticker.stop();
}

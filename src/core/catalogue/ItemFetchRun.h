#pragma once

// Internal to the catalogue service: the state of one download or resume and
// the helpers its two source files share.

#include "core/api/ApiClient.h"
#include "core/catalogue/ItemFetchService.h"

#include <QMap>
#include <QPointer>
#include <QSet>

struct ItemFetchService::Failure
{
    enum Kind { Auth, Http, Timeout, Socket, Format, Plain };
    Kind kind = Plain;
    QString text; // the error's text form, as logged
};

struct ItemFetchService::PageOutcome
{
    enum State { Ok, Cancelled, Failed };
    State state = Ok;
    QList<ItemRecord> items;
    Failure failure;
    // Failed because a check of the server found it unreachable while the
    // page was awaited (see Count::offline).
    bool offline = false;
};

struct ItemFetchService::Count
{
    qint64 total = 0; // 0: not known
    // The call got no answer and the server cannot be reached: the download gives up.
    std::optional<Failure> unreachable;
    // A check of the server found it unreachable while the call waited (or
    // just before it): the call ended there, and the download answers offline.
    bool offline = false;
};

// The token of one call of a download: cancelled with the download, and as
// soon as a check of the server (the checkout's, the queue's, the title
// bar's) finds it unreachable while the call waits, so that the call does not
// wait out its time-out with the catalogue's progress on screen.
class ItemFetchService::CallToken
{
public:
    CallToken(const Run &run, InternetProbe *probe);
    std::shared_ptr<ApiCancel> token() const { return m_token; }
    // The call was ended because the server was found unreachable.
    bool lineDown() const { return *m_lineDown; }

private:
    std::shared_ptr<ApiCancel> m_token = std::make_shared<ApiCancel>();
    std::shared_ptr<bool> m_lineDown = std::make_shared<bool>(false);
};

struct ItemFetchService::Download
{
    std::optional<Failure> failure;
    bool offline = false; // see Count::offline
    bool complete = false; // every page up to the end was received
    QList<ItemRecord> items;
};

// One download or resume: its token, its caller and what it has received.
struct ItemFetchService::Run
{
    std::shared_ptr<ApiCancel> token;
    // The service's own life (ItemFetchService::m_alive): once it is false,
    // neither the service nor `provider` may be touched.
    std::shared_ptr<const bool> alive;
    QString user;
    const SessionInfo *provider = nullptr;
    QPointer<QObject> context;
    ProgressCallback onProgress;
    bool showNotifications = false;
    qint64 startedMs = 0;
    quint64 stockChangesBefore = 0; // the stock changes told before it started: those its figures include
    qint64 total = 0; // items expected; a lower bound while openEnded
    bool openEnded = false;
    qint64 fetched = 0;
    // Codes already in the memory catalogue, for the merges during a download.
    QSet<QString> memoryCodes;
    quint64 memoryGeneration = ~quint64(0);

    bool mounted() const { return !context.isNull(); }
    // The service cancels its run when it goes, so a run of a service that
    // has gone is always cancelled as well.
    bool cancelled() const { return token->isCancelled(); }
    bool serviceGone() const { return !*alive; }
};

namespace ItemFetchDetail {

inline constexpr int kAttempts = 3;

FetchResult makeResult(bool success, const QString &message, const QList<ItemRecord> &items);
// The answer of a download or resume whose service went while it ran.
FetchResult serviceGone();
QString seconds(qint64 ms);
QJsonArray extractItemsFromResponse(const QJsonObject &answer);
// The pages in offset order, the first copy of each code kept: 50,000 records
// are too many to copy on the event loop.
QCoro::Task<QList<ItemRecord>> assembleInWorker(QMap<qint64, QList<ItemRecord>> pages);
bool isSocketError(ApiError e);
// The text shown for a failure (errors of the Auth kind always mean signing
// in again; an answer of the server that could not be read says so).
QString userFriendlyErrorMessage(bool authKind, const QString &errorText, bool unreadable);

} // namespace ItemFetchDetail

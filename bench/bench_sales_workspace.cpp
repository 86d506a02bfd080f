// Opening the sales workspace on a busy month: 5,000 invoices, 3,000 payments
// that reference an invoice, 40 users in 8 cost centres. Measures the
// attribution alone, and the real sheet against a local server: from the
// moment the owner summary is answered to the end of the first paint of the
// window that shows the loaded workspace, and the
// longest stall of the user-interface thread meanwhile (a 1 ms ticker).
// The local server runs on a thread of its own, so that writing its answer
// is not counted as the program's work.
//
//   build/<release>/bench_sales_workspace
#include "BusySalesMonth.h"
#include "ShellTestEnv.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "core/sales/SalesRecords.h"
#include "core/sales/SalesWorkspace.h"
#include "core/sales/SalesWorkspaceApi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kInvoices = 5000;
constexpr int kPayments = 3000;
constexpr int kUsers = 40;
constexpr int kCentres = 8;
constexpr int kRuns = 7;

// CPU time of the calling thread: on a loaded machine the wall-clock gaps
// also hold the time the thread waited for a processor.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

void benchAttribution(const BusySalesMonth &month)
{
    std::vector<double> parse;
    std::vector<double> attribute;
    std::vector<double> attributeCpu;
    const QByteArray answer = month.answer();
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        const QJsonDocument doc = QJsonDocument::fromJson(answer);
        parse.push_back(double(t.nsecsElapsed()) / 1e6);
        const QJsonObject data = doc.object().value(QLatin1String("message")).toObject().value(QLatin1String("data")).toObject();
        t.restart();
        const qint64 cpu = threadCpuNs();
        const SalesAttribution a = SalesRecords::attribute(data, month.userCentres, SalesOrderedMap<double>());
        attribute.push_back(double(t.nsecsElapsed()) / 1e6);
        attributeCpu.push_back(double(threadCpuNs() - cpu) / 1e6);
        if (a.userSummaries.isEmpty())
            std::printf("no users?\n");
    }
    std::printf("answer: %.1f MB\n", double(answer.size()) / 1e6);
    std::printf("parse (worker):       median %7.1f ms\n", median(parse));
    std::printf("attribution (worker): median %7.1f ms  (target <= 30 ms)\n", median(attribute));
    std::printf("  of it on the processor:  median %7.1f ms\n", median(attributeCpu));
}

// A window that reports when each of its paints began and ended.
class DrawnWindow : public QWidget
{
public:
    DrawnWindow(std::function<void(qint64, qint64)> painted, const QElapsedTimer &clock)
        : m_painted(std::move(painted)), m_clock(clock)
    {
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::UpdateRequest || !m_clock.isValid())
            return QWidget::event(e);
        const qint64 began = m_clock.nsecsElapsed();
        const bool done = QWidget::event(e);
        m_painted(began, m_clock.nsecsElapsed());
        return done;
    }

private:
    std::function<void(qint64, qint64)> m_painted;
    const QElapsedTimer &m_clock;
};

void benchScreen(const BusySalesMonth &month)
{
    std::vector<double> drawn;
    std::vector<double> stalls;
    std::vector<double> cpuStalls;
    const QByteArray answer = month.answer();
    QJsonArray users;
    for (auto it = month.userCentres.cbegin(); it != month.userCentres.cend(); ++it)
        users.append(QJsonObject{{"name", it.key()}, {"enabled", 1}, {"cost_center", it.value()}});

    for (int run = 0; run < kRuns; ++run) {
        ShellTestEnv env;
        env.signIn(QStringLiteral("Admin"));
        QElapsedTimer clock;
        std::atomic<qint64> answeredAt{-1};
        QThread serverThread;
        auto *server = new FakeServer;
        server->onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary), [&](const FakeRequest &) {
            answeredAt = clock.isValid() ? clock.nsecsElapsed() : -1;
            return FakeResponse::raw(answer, "application/json");
        });
        server->onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kEnabledUsers),
                         [&](const FakeRequest &) { return FakeResponse::message(users); });
        server->onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kPaymentModes), [](const FakeRequest &) {
            return FakeResponse::message(QJsonArray{QJsonObject{{"name", "Cash"}}});
        });
        server->onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kBackdated), [](const FakeRequest &) {
            return FakeResponse::message(QJsonObject{{"status", "success"}, {"data", QJsonObject()}});
        });
        server->onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kExcessCash), [](const FakeRequest &) {
            return FakeResponse::message(
                QJsonObject{{"success", true}, {"groups", QJsonArray()}, {"total_records", 0}});
        });
        server->moveToThread(&serverThread);
        QObject::connect(&serverThread, &QThread::finished, server, &QObject::deleteLater);
        serverThread.start();
        bool listening = false;
        QMetaObject::invokeMethod(server, [&] { listening = server->listen(); }, Qt::BlockingQueuedConnection);
        if (!listening) {
            std::printf("the local server did not start\n");
            return;
        }
        env.auth->saveBaseUrl(server->baseUrl());

        // The window notes when each of its paints ends: the workspace is drawn
        // when the first paint that began after its loaded redraw is done.
        std::atomic<qint64> redrawnAt{-1};
        qint64 drawnAt = -1;
        DrawnWindow window([&](qint64 began, qint64 ended) {
            if (drawnAt < 0 && redrawnAt >= 0 && began >= redrawnAt)
                drawnAt = ended;
        }, clock);
        window.resize(1600, 900);
        window.show();
        clock.start();
        // The longest gap between ticks while the answer is being turned into the screen.
        qint64 lastTick = clock.nsecsElapsed();
        qint64 longest = 0;
        qint64 lastCpu = threadCpuNs();
        qint64 longestCpu = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (answeredAt >= 0) {
                longest = std::max(longest, now - lastTick);
                longestCpu = std::max(longestCpu, cpu - lastCpu);
            }
            lastTick = now;
            lastCpu = cpu;
        });
        ticker.start();

        InvoicesBottomSheet sheet(env.ctx, &window, 1100);
        // Queued after the sheet's own deferred redraw, so it runs once that is done.
        QObject::connect(&sheet.workspace(), &SalesWorkspace::changed, &window, [&] {
            if (redrawnAt < 0 && !sheet.workspace().isLoading() && !sheet.workspace().allInvoices().isEmpty())
                redrawnAt = clock.nsecsElapsed();
        }, Qt::QueuedConnection);
        sheet.open();
        QElapsedTimer guard;
        guard.start();
        while (drawnAt < 0 && guard.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 done = drawnAt;
        ticker.stop();
        const qint64 doneCpu = threadCpuNs();
        longest = std::max(longest, clock.nsecsElapsed() - lastTick);
        longestCpu = std::max(longestCpu, doneCpu - lastCpu);
        const QPixmap shot = sheet.grab();
        if (shot.isNull() || sheet.workspace().allInvoices().size() < kInvoices / 2)
            std::printf("run %d: the workspace did not load (%lld invoices)\n", run,
                        static_cast<long long>(sheet.workspace().allInvoices().size()));
        drawn.push_back(double(done - answeredAt) / 1e6);
        stalls.push_back(double(longest) / 1e6);
        cpuStalls.push_back(double(longestCpu) / 1e6);
        sheet.close();
        serverThread.quit();
        serverThread.wait();
    }
    std::printf("answer to drawn workspace: median %7.1f ms  (target <= 150 ms)\n", median(drawn));
    std::printf("longest UI-thread stall:   median %7.1f ms, worst %.1f ms  (target <= 16 ms)\n", median(stalls),
                *std::max_element(stalls.begin(), stalls.end()));
    std::printf("  of it on the processor:  median %7.1f ms, worst %.1f ms\n", median(cpuStalls),
                *std::max_element(cpuStalls.begin(), cpuStalls.end()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
    QApplication app(argc, argv);
    const BusySalesMonth month = makeBusySalesMonth(kInvoices, kPayments, kUsers, kCentres);
    benchAttribution(month);
    benchScreen(month);
    return 0;
}

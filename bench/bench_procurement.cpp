// The procurement dashboard and the new purchase with a large history and
// catalogue: a search keystroke on the invoice list (filter, sort, redraw),
// the item suggestions following a keystroke, and opening the dashboard from
// warm caches to a drawn list.
//
//   QT_QPA_PLATFORM=offscreen build/<folder>/bench_procurement [--invoices 5000] [--items 20000]
#include "SamplePurchasing.h"
#include "ShellTestEnv.h"
#include "ui/purchasing/ManagementDashboard.h"
#include "core/purchasing/ProcurementModels.h"
#include "core/purchasing/ProcurementState.h"
#include "ui/purchasing/PurchaseItemsStep.h"
#include "core/purchasing/PurchaseLinesModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double ms(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void line(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-52s median %8.2f ms   worst %8.2f ms\n", what, times[times.size() / 2], times.back());
}

int argument(const QStringList &args, const char *name, int fallback)
{
    const qsizetype at = args.indexOf(QString::fromLatin1(name));
    return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    const int invoiceCount = argument(app.arguments(), "--invoices", 5000);
    const int itemCount = argument(app.arguments(), "--items", 20000);
    std::printf("Procurement, %d purchase invoices, %d purchasable items\n", invoiceCount, itemCount);

    ShellTestEnv env;
    env.clock.setAutoAdvance(true);
    env.signIn(QStringLiteral("Admin"));
    SamplePurchasing &data = SamplePurchasing::of(*env.backend);
    const QStringList suppliers = data.suppliers;
    data.invoices = QJsonArray();
    for (int i = 0; i < invoiceCount; ++i) {
        const QString day = QDate(2026, 1, 1 + i % 28).toString(Qt::ISODate);
        data.invoices.append(SamplePurchasing::invoice(suppliers.at(i % suppliers.size()), QStringLiteral("ACC-PINV-2026-%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                                                       day, 1000.0 * (1 + i % 97), (i % 3) * 500.0, i % 3 ? QStringLiteral("Partly Paid") : QStringLiteral("Unpaid")));
    }
    data.items = QJsonObject();
    for (int i = 0; i < itemCount; ++i) {
        QJsonObject item;
        item.insert(QStringLiteral("item_name"), QStringLiteral("Item %1 %2").arg(i).arg(i % 7 ? QStringLiteral("soap") : QStringLiteral("sugar")));
        item.insert(QStringLiteral("valuation_rate"), 100 + i % 900);
        item.insert(QStringLiteral("uom_conversion_details"),
                    QJsonArray{QJsonObject{{QStringLiteral("uom"), QStringLiteral("pcs")}, {QStringLiteral("conversion_factor"), 1}},
                               QJsonObject{{QStringLiteral("uom"), QStringLiteral("box")}, {QStringLiteral("conversion_factor"), 12}}});
        data.items.insert(QStringLiteral("ITM-%1").arg(i, 6, 10, QLatin1Char('0')), item);
    }

    QWidget window;
    window.resize(1400, 900);
    window.show();

    // A first opening fills the caches; the timed openings find them warm.
    auto openDashboard = [&](bool waitForServer) {
        auto dashboard = std::make_unique<ManagementDashboard>(env.server.baseUrl(), &window, env.ctx, [] {});
        dashboard->open();
        ManagementDashboardContent *c = dashboard->content();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (c->invoiceModel()->rowCount() == invoiceCount && (!waitForServer || (!c->state().isLoading() && !c->state().items().isEmpty())))
                break;
        }
        c->invoiceList()->viewport()->repaint();
        return dashboard;
    };
    openDashboard(true).reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<double> openings;
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<ManagementDashboard> d;
        openings.push_back(ms([&] { d = openDashboard(false); }));
        d.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    line("open from warm caches to a drawn list", openings);

    // Typing into the invoice search and clearing it, key by key.
    std::unique_ptr<ManagementDashboard> dashboard = openDashboard(true);
    ManagementDashboardContent *c = dashboard->content();
    auto *search = c->findChild<QLineEdit *>(QStringLiteral("InvoiceSearch"));
    std::vector<double> keys;
    for (const QString &word : {QStringLiteral("acc-pinv-2026-001"), QStringLiteral("nile")}) {
        for (int round = 0; round < 3; ++round) {
            for (int i = 1; i <= word.size(); ++i)
                keys.push_back(ms([&] {
                    search->setText(word.left(i));
                    c->invoiceList()->viewport()->repaint();
                }));
            for (int i = word.size() - 1; i >= 0; --i)
                keys.push_back(ms([&] {
                    search->setText(word.left(i));
                    c->invoiceList()->viewport()->repaint();
                }));
        }
    }
    line("invoice search keystroke (filter, sort, redraw)", keys);
    std::vector<double> sorts;
    for (int i = 0; i < 9; ++i)
        sorts.push_back(ms([&] { (void)PurchaseInvoice::sorted(c->state().invoices()); }));
    line("  sort alone, all invoices", sorts);
    std::vector<double> filters;
    for (int i = 0; i < 9; ++i)
        filters.push_back(ms([&] { (void)PurchaseInvoice::filtered(c->state().invoices(), QStringLiteral("acc-pinv-2026-001")); }));
    line("  filter alone, all invoices", filters);
    std::vector<double> paints;
    for (int i = 0; i < 9; ++i)
        paints.push_back(ms([&] { c->invoiceList()->viewport()->repaint(); }));
    line("  list repaint alone", paints);

    // The item suggestions of one line, following each keystroke.
    PurchaseLinesModel lines;
    PurchaseItemsStep step(lines, c->state().items());
    step.resize(1200, 700);
    step.show();
    lines.addNewItemRow();
    QCoreApplication::processEvents();
    PurchaseLineEditor *editor = step.editorAt(0);
    std::vector<double> suggestionKeys;
    for (const QString &word : {QStringLiteral("sugar"), QStringLiteral("itm-0199"), QStringLiteral("item 1")}) {
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i <= word.size(); ++i)
                suggestionKeys.push_back(ms([&] {
                    editor->searchField()->setText(word.left(i));
                    Q_EMIT editor->searchField()->textEdited(word.left(i));
                    editor->completer()->popup()->viewport()->repaint();
                }));
        }
    }
    line("item suggestions keystroke (filter, popup redraw)", suggestionKeys);
    std::printf("  %lld items in the catalogue\n", static_cast<long long>(c->state().items().size()));
    return 0;
}

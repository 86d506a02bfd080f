// The supplier statement with 2,000 invoices and 2,000 payments: reading,
// separating and ordering the reply; one search keystroke redrawing both
// tabs; and a ledger of as many rows rendered to PDF.
//
//   QT_QPA_PLATFORM=offscreen build/<folder>/bench_supplier_statement [--rows 2000]
#include "ManualClock.h"
#include "core/accounts/SupplierStatementPdf.h"
#include "core/purchasing/SupplierLedger.h"
#include "core/purchasing/SupplierStatement.h"
#include "ui/purchasing/SupplierStatementDelegates.h"
#include "ui/style/Tones.h"
#include "core/purchasing/SupplierStatementModels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times one call of `fn` by the wall clock; 2,500,000 ns come back as 2.5.
double ms(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Takes the samples by value, so sorting leaves the caller's list in its own order. It needs at
// least one sample; an even count gives the upper middle, as ten samples give v[5], the sixth
// smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Builds the same bytes for the same `rows`, with nothing random, so that timings of separate runs
// can be compared.
QByteArray reply(int rows)
{
    // Row i takes statuses[i % 4]. The paid_amount of 5000 below goes to i % 4 == 2, which is
    // "Partly Paid".
    const char *statuses[] = {"Paid", "Unpaid", "Partly Paid", "Overdue"};
    QJsonArray invoices;
    QJsonArray payments;
    for (int i = 0; i < rows; ++i) {
        // Steps of 37 days wrap within 2025, so the rows arrive out of date order and the ordering
        // has work to do: row 1 falls on 7 February, row 10 (370 % 365 = 5) on 6 January.
        const QString day = QDate(2025, 1, 1).addDays((i * 37) % 365).toString(Qt::ISODate);
        QJsonArray items;
        // Each invoice has three lines of its own item codes; for k = 2 the quantity is 4 and the
        // amount 6000.
        for (int k = 0; k < 3; ++k)
            items.append(QJsonObject{{"item_code", QStringLiteral("ITEM-%1").arg(i * 3 + k)}, {"qty", 2 + k}, {"uom", "pcs"},
                                     {"rate", 1500}, {"amount", 1500 * (2 + k)}});
        invoices.append(QJsonObject{{"invoice_name", QStringLiteral("ACC-PINV-2025-%1").arg(i, 5, 10, QChar(u'0'))},
                                    {"status", statuses[i % 4]},
                                    {"total_amount", 10000 + (i * 7919) % 90000},
                                    {"paid_amount", (i % 4 == 2) ? 5000 : 0},
                                    {"posting_date", day},
                                    {"remarks", QStringLiteral("Delivery note DN-%1").arg(i)},
                                    {"is_paid", 0},
                                    {"invoice_total", 0},
                                    {"items", items}});
        // The payment of row i shares the day of invoice i. Its amount is spread by the remainder:
        // row 1 gets 2000 + 4729 = 6729.
        payments.append(QJsonObject{{"payment_entry_name", QStringLiteral("ACC-PAY-2025-%1").arg(i, 5, 10, QChar(u'0'))},
                                    {"paid_amount", 2000 + (i * 104729) % 50000},
                                    {"posting_date", day},
                                    {"mode_of_payment", i % 2 ? "Cash" : "Bank Transfer"},
                                    {"particulars", QStringLiteral("Payment %1").arg(i)}});
    }
    // These totals are fixed figures, not sums of the rows above, and do not change with `rows`.
    QJsonObject message{{"balance_brought_forward", -150000}, {"grand_total_amount", 1e8}, {"total_paid_amount", 5e7},
                        {"outstanding_amount", -5e7}, {"purchase_invoice_data", invoices}, {"payments", payments}};
    return QJsonDocument(QJsonObject{{"message", message}}).toJson(QJsonDocument::Compact);
}

// Paints what a screen of each tab shows.
void paintTab(QAbstractItemModel &model, QStyledItemDelegate &delegate, QImage &canvas)
{
    // The painter ends when the function returns, which frees the canvas for the next tab's
    // painter.
    QPainter p(&canvas);
    QStyleOptionViewItem option;
    int y = 0;
    // Stops at the first row that would start below the canvas, so the cost follows the visible
    // rows and not the model's size: cards 100 high on a canvas of 700 mean seven painted.
    for (int r = 0; r < model.rowCount() && y < canvas.height(); ++r) {
        const QModelIndex i = model.index(r, 0);
        // Only the width is known yet; the delegate answers with the height, and the rectangle is
        // then set again for painting.
        option.rect = QRect(0, y, canvas.width(), 0);
        const QSize size = delegate.sizeHint(option, i);
        option.rect = QRect(0, y, canvas.width(), size.height());
        delegate.paint(&p, option, i);
        y += size.height();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Keeps debug and info lines from being written inside the timed spans.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    int rows = 2000;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--rows"));
    // A last `--rows` with no value after it leaves the 2000 in place.
    if (at >= 0 && at + 1 < args.size())
        rows = args.at(at + 1).toInt();
    const QByteArray body = reply(rows);

    std::vector<double> parseTimes;
    std::vector<double> readTimes;
    std::optional<SupplierStatement> statement;
    // Nine runs, so the median is the fifth smallest time.
    for (int run = 0; run < 9; ++run) {
        // Declared outside both timed calls, so that the parse and the reading of its result are
        // measured apart.
        QJsonDocument doc;
        parseTimes.push_back(ms([&] { doc = QJsonDocument::fromJson(body); }));
        // Each run replaces `statement`, and letting go of the earlier value is part of the time.
        // The last run's statement serves the rest of the program.
        readTimes.push_back(ms([&] {
            QString error;
            statement = SupplierStatement::readMessage(doc.object().value(QStringLiteral("message")), &error);
        }));
    }
    std::printf("JSON parse of the reply (%lld bytes): median %.2f ms\n", static_cast<long long>(body.size()), median(parseTimes));
    std::printf("read + separate + order %d invoices and %d payments: median %.2f ms\n", rows, rows, median(readTimes));

    SupplierInvoiceListModel invoices;
    SupplierPaymentListModel payments;
    SupplierInvoiceCardDelegate invoiceDelegate;
    SupplierPaymentCardDelegate paymentDelegate;
    QImage canvas(850, 700, QImage::Format_ARGB32_Premultiplied);
    // A fixed day keeps whatever depends on today the same on each run.
    const QDate today(2025, 12, 31);
    // The models are given the address of the value inside `statement`, which is not assigned
    // again from here on.
    invoices.setRows(&*statement, StatementSearch::run(*statement, {}).invoices, today);
    payments.setRows(&*statement, StatementSearch::run(*statement, {}).payments, today);
    // The screen has been drawn once before anyone types.
    paintTab(invoices, invoiceDelegate, canvas);
    paintTab(payments, paymentDelegate, canvas);
    // One word growing letter by letter, then digits, then the empty text of a cleared search box.
    const QStringList typed{QStringLiteral("a"), QStringLiteral("ac"), QStringLiteral("acc"), QStringLiteral("acc-"),
                            QStringLiteral("acc-p"), QStringLiteral("acc-pa"), QStringLiteral("1"), QStringLiteral("12"),
                            QStringLiteral("123"), QString()};
    std::vector<double> keyTimes;
    for (const QString &text : typed) {
        // One sample covers the search, the refilling of both models and the painting of both
        // tabs. The search runs once and feeds both lists.
        keyTimes.push_back(ms([&] {
            const StatementSearch found = StatementSearch::run(*statement, text);
            invoices.setRows(&*statement, found.invoices, today);
            payments.setRows(&*statement, found.payments, today);
            paintTab(invoices, invoiceDelegate, canvas);
            paintTab(payments, paymentDelegate, canvas);
        }));
    }
    std::printf("search keystroke, both tabs filtered and painted: median %.2f ms, worst %.2f ms\n", median(keyTimes),
                *std::max_element(keyTimes.begin(), keyTimes.end()));

    // A ledger of `rows` rows: half the invoices, half the payments.
    const QList<QJsonObject> halfInvoices = statement->invoices.mid(0, rows / 2);
    // Takes what the halving left over, so an odd count still adds up: 5 rows give 2 invoices and
    // 3 payments.
    const QList<QJsonObject> halfPayments = statement->payments.mid(0, rows - rows / 2);
    // Serves only the row count printed at the end; the timed runs process their own ledger.
    const SupplierLedger ledger = SupplierLedger::process(statement->data, halfInvoices, halfPayments);
    ManualClock clock(QDateTime(today, QTime(12, 0)));
    std::vector<double> pdfTimes;
    qsizetype bytes = 0;
    for (int run = 0; run < 3; ++run) {
        // The time covers working out the ledger as well as writing the PDF.
        pdfTimes.push_back(ms([&] {
            const SupplierLedger l = SupplierLedger::process(statement->data, halfInvoices, halfPayments);
            const SupplierStatementPdf pdf(QStringLiteral("Kampala Wholesalers"),
                                           DateRange{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(today, QTime(0, 0))},
                                           l.openingBalance, l.closingBalance, l.totalPurchases, l.totalPayments, l.transactions, clock,
                                           Palette::documentColours());
            // waitFor runs an event loop until the coroutine has finished, so the sample holds the
            // whole generation.
            bytes = QCoro::waitFor(pdf.generate()).size();
        }));
    }
    std::printf("ledger of %lld rows to PDF (%lld bytes): median %.0f ms\n", static_cast<long long>(ledger.transactions.size()),
                static_cast<long long>(bytes), median(pdfTimes));
    return 0;
}

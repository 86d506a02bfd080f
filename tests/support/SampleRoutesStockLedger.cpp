/*
 * Serves a stock ledger with filters and paging, and the list of warehouses. The state is filled
 * on first use through SampleStockLedger::of, which picks the newest day and has seed lay out 80
 * movements backwards from the current stock. Rows share one shape, built by movement, which seed
 * and series both use. A ledger request filters the stored rows, sorts them newest first and cuts
 * out one page, while the count covers all that matched.
 */
#include "SampleBackend.h"
#include "SampleCompany.h"
#include "SampleShop.h"
#include "SampleCatalogue.h"
#include "SampleStockLedger.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace {


// The voucher's type text and number prefix travel together with the direction in which its
// quantity counts.
struct VoucherKind
{
    const char *type;
    const char *prefix;
    int sign; // +1 into the warehouse, -1 out of it
};
// The order matters: seed picks a row with i % 6 and takes index 3, the Delivery Note, when it has
// to turn a receipt into an issue. Adding or moving rows means changing both places.
const VoucherKind kVouchers[] = {
    {"Purchase Receipt", "MAT-PRE-", 1}, {"Sales Invoice", "ACC-SINV-", -1}, {"Stock Entry", "MAT-STE-", 1},
    {"Delivery Note", "MAT-DN-", -1},    {"Stock Reconciliation", "MAT-RECO-", 1}, {"Sales Invoice", "ACC-SINV-", -1},
};

QJsonObject warehouseRow(const QString &name, int isGroup, const QString &costCenter)
{
    QJsonObject row;
    row.insert(QStringLiteral("name"), name);
    // Keeps the part before the first separator, so "Stores - NS" becomes "Stores".
    row.insert(QStringLiteral("warehouse_name"), name.section(QStringLiteral(" - "), 0, 0));
    // A warehouse without a cost centre carries an explicit null, so the key is present in the
    // reply either way.
    row.insert(QStringLiteral("custom_cost_center"), costCenter.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(costCenter));
    row.insert(QStringLiteral("company"), QLatin1String(SampleCompanyState::kCompanyName));
    row.insert(QStringLiteral("is_group"), isGroup);
    return row;
}

// The ledger's history runs back from what the stock table holds now, newest
// first, so that every row's balance is one the table passed through and none
// is below zero: a receipt that would have started below zero is laid out
// as an issue instead.
void seed(SampleStockLedger &state, SampleBackend &backend, const QDate &day)
{
    // Set before any work, so that a call back into SampleStockLedger::of while the rows are being
    // laid out cannot start a second seeding and append everything twice.
    state.seeded = true;
    for (const char *name : SampleShop::kWarehouses) {
        const QString warehouse = QString::fromLatin1(name);
        // The branch's warehouse belongs to the branch's cost centre, of the same name.
        const bool branch = warehouse == QLatin1String(std::end(SampleShop::kWarehouses)[-1]);
        state.warehouses.append(warehouseRow(warehouse, 0, branch ? warehouse : QStringLiteral("Main - NS")));
    }
    // The group row comes after the loop and gets no movements, since those are spread over
    // entries of kWarehouses.
    state.warehouses.append(warehouseRow(QStringLiteral("All Warehouses - NS"), 1, {}));

    // At most 40 catalogue items are looked at, and the loop below stops at 12 stock items. A
    // smaller catalogue gives fewer codes, and the modulo further down adapts to that.
    const QJsonArray items = SampleCatalogue::items(std::min(backend.options().catalogueSize, 40), backend.options().seed);
    QStringList codes;
    QHash<QString, double> cost; // code -> valuation rate: every movement is valued at the item's cost
    for (const QJsonValue &item : items) {
        if (item.toObject().value(QStringLiteral("is_stock_item")).toInt() == 1) {
            codes << item.toObject().value(QStringLiteral("item_code")).toString();
            cost.insert(codes.last(), item.toObject().value(QStringLiteral("valuation_rate")).toDouble());
        }
        if (codes.size() == 12)
            break;
    }
    // The modulo below needs at least one code. This stand-by item has no entry in cost, so its
    // rate falls back to 1800.
    if (codes.isEmpty())
        codes << QStringLiteral("ITEM-001");

    QHash<QString, double> after; // code + warehouse -> balance after the row being laid out
    // Runs from the newest row to the oldest, two rows a day: i = 79 and 78 fall on the given day,
    // 77 and 76 on the day before, and i = 0 lands 39 days back.
    for (int i = 79; i >= 0; --i) {
        const QDate date = day.addDays(-(79 - i) / 2);
        // Stepping by 7 reaches every one of 12 codes, because 7 and 12 share no factor. The picks
        // depend only on i, so the same catalogue, stock and day give the same items and
        // quantities again.
        const QString code = codes.at((i * 7) % codes.size());
        const QString warehouse = QString::fromLatin1(SampleShop::kWarehouses[i % 4]);
        const VoucherKind *kind = &kVouchers[i % 6];
        // Sizes run from 4 to 26, with an extra half on every ninth row. For i = 72, a receipt,
        // 360 % 23 is 15, so the quantity is 19 + 0.5 = 19.5; for i = 79, a sale, 395 % 23 is 4,
        // which gives -8.
        double qty = kind->sign * (4 + (i * 5) % 23) + (i % 9 == 0 ? kind->sign * 0.5 : 0.0);
        // The first row met for an item in a warehouse is its newest one, so its balance has to
        // equal the stock held now.
        if (!after.contains(code + warehouse))
            after.insert(code + warehouse, SampleShop::stockOf(backend, code, warehouse));
        // A reference into the hash: the subtraction at the end of the loop writes through it. It
        // is taken after the insert above, since an insert may move the entries.
        double &held = after[code + warehouse];
        // held - qty is the balance before this movement. With 5 held and a receipt of 19.5 it
        // would be -14.5; turned into an issue of -19.5, the row starts at 24.5 and still ends at
        // 5.
        if (held - qty < 0) {
            kind = &kVouchers[3];
            qty = -qty;
        }
        // For i = 78 this gives 16:54:42.395698. Every third row has a fraction, so readers meet
        // both time formats. Of the two rows on a day the higher i is an hour-step later, which
        // agrees with the newest-first layout.
        const QString time = QStringLiteral("%1:%2:%3").arg(8 + i % 10, 2, 10, QLatin1Char('0'))
                                 .arg((i * 13) % 60, 2, 10, QLatin1Char('0'))
                                 .arg((i * 29) % 60, 2, 10, QLatin1Char('0'))
                             + (i % 3 == 0 ? QStringLiteral(".%1").arg(100000 + i * 3791) : QString());
        // Numbered far above the documents this server makes, so that no seeded row names one of them.
        const QString voucherNo = QString::fromLatin1(kind->prefix) + QStringLiteral("%1-%2").arg(date.year()).arg(90001 + i);
        const QString batch = i % 5 == 0 ? QStringLiteral("BATCH-%1").arg(i + 100) : QString();
        const double rate = cost.value(code, 1800);
        QJsonObject row = SampleStockLedger::movement(code, warehouse, qty, held, qty * rate, QString::fromLatin1(kind->type),
                                                      voucherNo, date, SampleShop::timeNotAfterNow(date, time), batch);
        // Replaces the value movement worked out at its fixed rate of 1800 with one at the item's
        // own rate, so that balance value and value difference agree.
        row.insert(QStringLiteral("stock_value"), held * rate);
        state.movements.append(row);
        // Steps back to the balance before this movement, which is the closing balance of the next
        // older row for the same item and warehouse. It must follow the row's construction, which
        // needs the closing balance.
        held -= qty;
    }
}

// Tells whether a row passes all the filters given. Both date bounds are inclusive, and a bound
// that is absent or not in yyyy-MM-dd form arrives as an invalid date and limits nothing.
bool matches(const QJsonObject &row, const FakeRequest &req, const QDate &from, const QDate &to)
{
    const QDate date = QDate::fromString(row.value(QStringLiteral("posting_date")).toString(), QStringLiteral("yyyy-MM-dd"));
    if (from.isValid() && date.isValid() && date < from)
        return false;
    if (to.isValid() && date.isValid() && date > to)
        return false;
    // These three must match exactly, case included; the voucher number below is a search instead,
    // where "sinv" finds any ACC-SINV- number.
    for (const char *key : {"item_code", "warehouse", "voucher_type"}) {
        const QString wanted = req.queryValue(QString::fromLatin1(key));
        if (req.hasQuery(QString::fromLatin1(key)) && row.value(QString::fromLatin1(key)).toString() != wanted)
            return false;
    }
    if (req.hasQuery(QStringLiteral("voucher_no"))
        && !row.value(QStringLiteral("voucher_no")).toString().contains(req.queryValue(QStringLiteral("voucher_no")), Qt::CaseInsensitive))
        return false;
    return true;
}

// Comparing text works as comparing time because dates and hours are zero-padded with the largest
// unit first.
QString sortKey(const QJsonObject &row)
{
    return row.value(QStringLiteral("posting_date")).toString() + u' ' + row.value(QStringLiteral("posting_time")).toString();
}

} // namespace

// Builds one ledger row from the values given, without touching any state; the caller appends it.
// qtyAfter is the balance once actualQty has been applied, and actualQty is negative for stock
// going out.
QJsonObject SampleStockLedger::movement(const QString &itemCode, const QString &warehouse, double actualQty,
                                        double qtyAfter, double valueDifference, const QString &voucherType,
                                        const QString &voucherNo, const QDate &date, const QString &time,
                                        const QString &batchNo)
{
    QJsonObject row;
    row.insert(QStringLiteral("name"), QStringLiteral("SLE-") + voucherNo);
    row.insert(QStringLiteral("item_code"), itemCode);
    row.insert(QStringLiteral("warehouse"), warehouse);
    row.insert(QStringLiteral("actual_qty"), actualQty);
    row.insert(QStringLiteral("qty_after_transaction"), qtyAfter);
    row.insert(QStringLiteral("stock_value_difference"), valueDifference);
    row.insert(QStringLiteral("stock_value"), qtyAfter * 1800);
    row.insert(QStringLiteral("voucher_type"), voucherType);
    row.insert(QStringLiteral("voucher_no"), voucherNo);
    row.insert(QStringLiteral("posting_date"), date.toString(QStringLiteral("yyyy-MM-dd")));
    row.insert(QStringLiteral("posting_time"), time);
    row.insert(QStringLiteral("batch_no"), batchNo.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(batchNo));
    row.insert(QStringLiteral("serial_no"), QJsonValue(QJsonValue::Null));
    row.insert(QStringLiteral("project"), QJsonValue(QJsonValue::Null));
    row.insert(QStringLiteral("company"), QLatin1String(SampleCompanyState::kCompanyName));
    return row;
}

// Makes n rows for tests that need a known count: +10 receipts and -4 sales in turn, with balances
// counting 100, 101, 102 rather than adding up the quantities. From firstNumber 7 the vouchers are
// VCH-00007, VCH-00008 and so on.
QJsonArray SampleStockLedger::series(int n, const QDate &date, const QString &itemCode, int firstNumber)
{
    QJsonArray rows;
    for (int i = 0; i < n; ++i) {
        const int number = firstNumber + i;
        const double qty = i % 2 == 0 ? 10 : -4;
        rows.append(movement(itemCode, QStringLiteral("Stores - NS"), qty, 100 + i, qty * 1000,
                             i % 2 == 0 ? QStringLiteral("Purchase Receipt") : QStringLiteral("Sales Invoice"),
                             QStringLiteral("VCH-%1").arg(number, 5, 10, QLatin1Char('0')), date,
                             QStringLiteral("10:00:00")));
    }
    return rows;
}

// The way to reach the state with its rows in place. The day is read at the first call only, so
// the options have to be set before that; stock_ledger_date wins over material_requests_date, and
// today is the last resort.
SampleStockLedger &SampleStockLedger::of(SampleBackend &backend)
{
    auto &state = backend.state<SampleStockLedger>();
    if (!state.seeded) {
        const QVariantMap &extra = backend.options().extra;
        QDate day = extra.value(QStringLiteral("stock_ledger_date")).toDate();
        if (!day.isValid())
            day = extra.value(QStringLiteral("material_requests_date")).toDate();
        if (!day.isValid())
            day = QDate::currentDate();
        seed(state, backend, day);
    }
    return state;
}

// The ledger's movements with filters and one page, and the warehouse list.
SAMPLE_BACKEND_ROUTES(stockLedger)
{
    backend.server().onMethod("GET", QStringLiteral("stock.stock_ledger_movements.get_stock_ledger_movements"),
                              [&backend](const FakeRequest &req) {
                                  if (!backend.hasTokenAuth(req))
                                      return SampleBackend::unauthorised();
                                  const QDate from = QDate::fromString(req.queryValue(QStringLiteral("from_date")), QStringLiteral("yyyy-MM-dd"));
                                  const QDate to = QDate::fromString(req.queryValue(QStringLiteral("to_date")), QStringLiteral("yyyy-MM-dd"));
                                  QList<QJsonObject> hits;
                                  for (const QJsonValue &v : SampleStockLedger::of(backend).movements) {
                                      if (matches(v.toObject(), req, from, to))
                                          hits.append(v.toObject());
                                  }
                                  // Stable, so rows with the same date and time, such as those
                                  // from series, keep their stored order and do not shift between
                                  // pages.
                                  std::stable_sort(hits.begin(), hits.end(), [](const QJsonObject &a, const QJsonObject &b) {
                                      return sortKey(a) > sortKey(b);
                                  });
                                  // A missing or unreadable number reads as 0, which means the
                                  // first row here and a page of 20 below. With 80 hits, a start
                                  // of 60 and length 50, the page has 20 rows; a start beyond the
                                  // hits gives an empty page.
                                  const int start = std::max(0, req.queryValue(QStringLiteral("limit_start")).toInt());
                                  int length = req.queryValue(QStringLiteral("limit_page_length")).toInt();
                                  if (length <= 0)
                                      length = 20;
                                  QJsonArray data;
                                  for (qsizetype i = start; i < hits.size() && data.size() < length; ++i)
                                      data.append(hits.at(i));
                                  QJsonObject message;
                                  message.insert(QStringLiteral("data"), data);
                                  // Counts all hits, not just this page, so a client can tell
                                  // whether more pages follow.
                                  message.insert(QStringLiteral("count"), static_cast<int>(hits.size()));
                                  return FakeResponse::message(message);
                              });
    backend.server().onMethod("GET", QStringLiteral("stock_transfers.warehouses.get_warehouses"),
                              [&backend](const FakeRequest &req) {
                                  if (!backend.hasTokenAuth(req))
                                      return SampleBackend::unauthorised();
                                  QJsonObject message;
                                  message.insert(QStringLiteral("data"), SampleStockLedger::of(backend).warehouses);
                                  return FakeResponse::message(message);
                              });
}

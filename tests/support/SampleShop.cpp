#include "SampleShop.h"

#include "SampleCatalogue.h"
#include "SampleCompany.h"
#include "SampleCustomers.h"
#include "SampleExpenses.h"
#include "SampleMaterialRequests.h"
#include "SampleMaterialTransfers.h"
#include "SamplePurchasing.h"
#include "SampleSalesRecords.h"
#include "SampleStockLedger.h"
#include "core/format/Cents.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace {

using SampleShop::cents;

struct ShopState
{
    QHash<QString, double> stock;          // item + warehouse -> on hand
    QHash<QString, QStringList> elsewhere; // item -> other warehouses that hold or held it, in listing order
    QSet<QString> opened;                  // items whose catalogue figures are in the table
    int nextLedgerRow = 1;
};

QString stockKey(const QString &itemCode, const QString &warehouse)
{
    return itemCode + u'\n' + warehouse;
}

double num(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toDouble();
    return v.toDouble();
}

QString statusOf(double grandTotal, double paid, double outstanding)
{
    if (outstanding <= 0.005)
        return QStringLiteral("Paid");
    if (paid > 0.0 || outstanding < grandTotal - 0.005)
        return QStringLiteral("Partly Paid");
    return QStringLiteral("Unpaid");
}

QJsonObject *findSale(SampleBackend &backend, const QString &name, QString *owner = nullptr)
{
    SampleSalesRecordsState &records = sampleSalesRecords(backend);
    for (auto it = records.users.begin(); it != records.users.end(); ++it)
        for (QJsonObject &s : it.value().sales)
            if (s.value(QLatin1String("name")).toString() == name) {
                if (owner)
                    *owner = it.key();
                return &s;
            }
    return nullptr;
}

SampleSalesRecordsState::UserEntry &entryOf(SampleBackend &backend, const QString &user)
{
    SampleSalesRecordsState::UserEntry &entry = sampleSalesRecords(backend).users[user];
    if (entry.fullName.isEmpty()) {
        const SampleBackend::Account *account = SampleBackend::accountNamed(user);
        entry.fullName = account ? QString::fromLatin1(account->fullName) : user.section(u'@', 0, 0);
    }
    return entry;
}

void settleCustomerInvoice(SampleCustomer &c, const QString &name, double amount)
{
    for (SampleCustomer::Invoice &inv : c.invoices)
        if (inv.name == name) {
            inv.settled += amount;
            inv.status = statusOf(inv.grandTotal, inv.paidAtSale + inv.settled, inv.outstanding());
        }
}

// A week of the shop's stock requests and transfers, dated back from `today`,
// on stock items of the catalogue that the till holds plenty of; the
// transfers move the stock they name.
void openStockHistory(SampleBackend &backend, const QDate &today)
{
    QList<QJsonObject> stocked;
    for (const QJsonValue &v : SampleCatalogue::served(backend)) {
        const QJsonObject item = v.toObject();
        if (item.value(QLatin1String("is_stock_item")).toInt() == 1 && num(item.value(QLatin1String("stock"))) >= 60)
            stocked.append(item);
        if (stocked.size() == 24)
            break;
    }
    if (stocked.isEmpty())
        return;
    const QString till = QLatin1String(SampleShop::kTillWarehouse);
    const QString store = QLatin1String(SampleShop::kWarehouses[1]);
    const QString floor = QLatin1String(SampleShop::kWarehouses[2]);
    const QString branch = QLatin1String(std::end(SampleShop::kWarehouses)[-1]);
    const QStringList owners{QStringLiteral("amina@nuvex.test"), QStringLiteral("manager@nuvex.test"),
                             QLatin1String(SampleBackend::kDemoUser)};
    auto line = [&](int k, double qty) {
        const QJsonObject item = stocked.at(k % stocked.size());
        QJsonObject l;
        l.insert(QStringLiteral("item_code"), item.value(QLatin1String("item_code")));
        l.insert(QStringLiteral("item_name"), item.value(QLatin1String("item_name")));
        l.insert(QStringLiteral("qty"), qty);
        l.insert(QStringLiteral("uom"), item.value(QLatin1String("stock_uom")));
        l.insert(QStringLiteral("cost_center"), QLatin1String(SampleShop::kCostCenter));
        return l;
    };

    // Requests of the till for stock from the main store: the newest still open.
    struct Request
    {
        int daysAgo;
        const char *status;
        int lines;
    };
    static const Request kRequests[] = {{0, "Pending", 2}, {0, "Draft", 1},     {1, "Pending", 3},
                                        {1, "Partially Ordered", 1},           {2, "Transferred", 2},
                                        {3, "Ordered", 1},  {4, "Stopped", 1},  {5, "Transferred", 3}};
    QJsonArray requests;
    int k = 0;
    for (const Request &r : kRequests) {
        const QDate day = today.addDays(-r.daysAgo);
        QJsonArray items;
        for (int i = 0; i < r.lines; ++i, ++k) {
            QJsonObject l = line(k * 5, 6.0 * (1 + k % 4));
            l.insert(QStringLiteral("warehouse"), till);
            items.append(l);
        }
        QJsonObject row;
        row.insert(QStringLiteral("name"), QStringLiteral("MAT-MR-%1-%2").arg(day.year()).arg(requests.size() + 1, 5, 10, QLatin1Char('0')));
        row.insert(QStringLiteral("transaction_date"), day.toString(Qt::ISODate));
        row.insert(QStringLiteral("schedule_date"), day.addDays(2).toString(Qt::ISODate));
        row.insert(QStringLiteral("status"), QString::fromLatin1(r.status));
        row.insert(QStringLiteral("company"), QLatin1String(SampleCompanyState::kCompanyName));
        row.insert(QStringLiteral("owner"), owners.at(requests.size() % owners.size()));
        row.insert(QStringLiteral("items"), items);
        requests.append(row);
    }
    SampleMaterialRequests::of(backend).replaceWith(requests);

    // Transfers between the warehouses, oldest first.
    struct Transfer
    {
        int daysAgo;
        const char *time;
        const QString *from;
        const QString *to;
        int lines;
    };
    const Transfer transfers[] = {{5, "10:20:00", &store, &till, 3},  {4, "15:45:10", &till, &floor, 1},
                                  {2, "09:05:30", &store, &till, 2},  {2, "17:30:00", &store, &branch, 2},
                                  {1, "12:10:45", &floor, &till, 1},  {0, "08:40:00", &store, &till, 2}};
    SampleMaterialTransfers &made = backend.state<SampleMaterialTransfers>();
    made.fixedSeed = false;
    // The stores the transfers draw from were counted a month ago.
    QSet<QString> counted;
    int number = 0;
    for (const Transfer &t : transfers) {
        const QDate day = today.addDays(-t.daysAgo);
        const QString date = day.toString(Qt::ISODate);
        const QString name = QStringLiteral("MAT-STE-%1-%2").arg(day.year()).arg(++number, 5, 10, QLatin1Char('0'));
        QJsonArray items;
        for (int i = 0; i < t.lines; ++i, ++k) {
            QJsonObject l = line(k * 3, 12.0 * (1 + k % 3));
            l.insert(QStringLiteral("s_warehouse"), *t.from);
            l.insert(QStringLiteral("t_warehouse"), *t.to);
            items.append(l);
            const QString code = l.value(QLatin1String("item_code")).toString();
            const double qty = l.value(QLatin1String("qty")).toDouble();
            if (*t.from != till && !counted.contains(code + *t.from)) {
                counted.insert(code + *t.from);
                SampleShop::moveStock(backend, code, *t.from, 240, QStringLiteral("Stock Reconciliation"),
                                      QStringLiteral("MAT-RECO-%1-%2").arg(today.year()).arg(counted.size(), 5, 10, QLatin1Char('0')),
                                      today.addDays(-30), std::nullopt, QStringLiteral("08:00:00"));
            }
            SampleShop::moveStock(backend, {{code, *t.from, -qty}, {code, *t.to, qty}}, QStringLiteral("Stock Entry"), name, day,
                                  QString::fromLatin1(t.time));
        }
        const QString time = SampleShop::timeNotAfterNow(day, QString::fromLatin1(t.time));
        QJsonObject row;
        row.insert(QStringLiteral("name"), name);
        row.insert(QStringLiteral("posting_date"), date);
        row.insert(QStringLiteral("posting_time"), time);
        row.insert(QStringLiteral("custom_cost_center"), QLatin1String(SampleShop::kCostCenter));
        row.insert(QStringLiteral("stock_entry_type"), QStringLiteral("Material Transfer"));
        row.insert(QStringLiteral("owner"), owners.at(number % owners.size()));
        row.insert(QStringLiteral("creation"), date + u' ' + time + QStringLiteral(".000000"));
        row.insert(QStringLiteral("items"), items);
        made.made.append(row);
    }
}

// Moves the generated customers' year of invoices and payments so that it
// ends a few days before `today`, the document names following the year.
void bringCustomersUpTo(SampleCustomersState &customers, const QDate &today)
{
    QDate newest;
    for (const SampleCustomer &c : std::as_const(customers.customers)) {
        for (const SampleCustomer::Invoice &inv : c.invoices)
            newest = std::max(newest, inv.postingDate);
        for (const SampleCustomer::Payment &p : c.payments)
            newest = std::max(newest, p.postingDate);
    }
    if (!newest.isValid())
        return;
    const qint64 shift = newest.daysTo(today.addDays(-3));
    auto renamed = [](const QString &name, const QDate &date) {
        QStringList parts = name.split(u'-');
        if (parts.size() == 4)
            parts[2] = QString::number(date.year());
        return parts.join(u'-');
    };
    for (SampleCustomer &c : customers.customers) {
        for (SampleCustomer::Invoice &inv : c.invoices) {
            inv.postingDate = inv.postingDate.addDays(shift);
            inv.name = renamed(inv.name, inv.postingDate);
        }
        for (SampleCustomer::Payment &p : c.payments) {
            p.postingDate = p.postingDate.addDays(shift);
            p.name = renamed(p.name, p.postingDate);
        }
    }
}

// The team's seeded sales name items of their own; in the demo shop they sell
// items of the catalogue that the till holds plenty of (one catalogue item for
// each seeded one, quantities and prices kept), so that reports and stock name
// the same goods, and the goods they sold (or took back) left (or re-entered)
// the till's stock.
void sellCatalogueItems(SampleBackend &backend, SampleSalesRecordsState &records)
{
    QList<QJsonObject> stocked;
    for (const QJsonValue &v : SampleCatalogue::served(backend))
        if (v.toObject().value(QLatin1String("is_stock_item")).toInt() == 1 && num(v.toObject().value(QLatin1String("stock"))) >= 60)
            stocked.append(v.toObject());
    if (stocked.isEmpty())
        return;
    QHash<QString, QJsonObject> chosen;
    for (SampleSalesRecordsState::UserEntry &entry : records.users) {
        for (QJsonObject &sale : entry.sales) {
            QJsonArray lines = sale.value(QLatin1String("items")).toArray();
            for (int i = 0; i < lines.size(); ++i) {
                QJsonObject line = lines.at(i).toObject();
                const QString code = line.value(QLatin1String("item_code")).toString();
                if (!chosen.contains(code))
                    chosen.insert(code, stocked.at((7 + 11 * chosen.size()) % stocked.size()));
                const QJsonObject item = chosen.value(code);
                line.insert(QStringLiteral("item_code"), item.value(QLatin1String("item_code")));
                line.insert(QStringLiteral("item_name"), item.value(QLatin1String("item_name")));
                line.insert(QStringLiteral("uom"), item.value(QLatin1String("stock_uom")));
                line.insert(QStringLiteral("stock_uom"), item.value(QLatin1String("stock_uom")));
                line.insert(QStringLiteral("conversion_factor"), 1);
                line.insert(QStringLiteral("warehouse"), QLatin1String(SampleShop::kTillWarehouse));
                lines.replace(i, line);
                SampleShop::moveStock(backend, item.value(QLatin1String("item_code")).toString(),
                                      QLatin1String(SampleShop::kTillWarehouse), -num(line.value(QLatin1String("qty"))),
                                      QStringLiteral("Sales Invoice"), sale.value(QLatin1String("name")).toString(),
                                      QDate::fromString(sale.value(QLatin1String("posting_date")).toString(), Qt::ISODate),
                                      std::nullopt, sale.value(QLatin1String("creation")).toString().mid(11, 8));
            }
            sale.insert(QStringLiteral("items"), lines);
        }
    }
}

// One set of expense claims: the claims list holds the team's claims of the
// sales records, and the sales records the claims of the list, each under its
// owner; a claim's total is the sum of its lines.
void shareExpenseClaims(SampleBackend &backend, SampleSalesRecordsState &records)
{
    SampleExpenses &expenses = SampleExpenses::of(backend);
    QJsonArray claims;
    for (const QJsonValue &v : std::as_const(expenses.claims)) {
        QJsonObject claim = v.toObject();
        const QString owner = claim.value(QLatin1String("owner")).toString();
        // A claim of another employee filed by the demo user reads as a stray: left out.
        if (claim.value(QLatin1String("employee_name")).toString() != expenses.employeeName)
            continue;
        double total = 0.0;
        for (const QJsonValue &line : claim.value(QLatin1String("items")).toArray())
            total += num(line.toObject().value(QLatin1String("amount")));
        claim.insert(QStringLiteral("grand_total"), total);
        claims.append(claim);
        entryOf(backend, owner).expenses.append(claim);
    }
    for (auto it = records.users.cbegin(); it != records.users.cend(); ++it)
        for (const QJsonObject &claim : it.value().expenses)
            if (claim.value(QLatin1String("owner")).toString() != QLatin1String(SampleBackend::kDemoUser))
                claims.append(claim);
    expenses.claims = claims;
}

// The shop buys the catalogue's goods: the purchasable items are its stock
// items, and the purchases of the last days are of them, in whole units; the
// goods came into the till's warehouse and the suppliers' balances are what
// the purchases left unpaid (one supplier holds an advance).
void openPurchases(SampleBackend &backend, const QDate &today)
{
    QList<QJsonObject> stocked;
    SamplePurchasing &s = SamplePurchasing::of(backend);
    s.items = QJsonObject();
    for (const QJsonValue &v : SampleCatalogue::served(backend)) {
        const QJsonObject item = v.toObject();
        if (item.value(QLatin1String("is_stock_item")).toInt() != 1)
            continue;
        stocked.append(item);
        // The catalogue's units, the stock unit first.
        QJsonArray units;
        for (const QJsonValue &u : item.value(QLatin1String("uom_details")).toArray())
            units.append(QJsonObject{{QStringLiteral("uom"), u.toObject().value(QLatin1String("uom"))},
                                     {QStringLiteral("conversion_factor"), u.toObject().value(QLatin1String("conversion_factor"))}});
        s.items.insert(item.value(QLatin1String("item_code")).toString(),
                       QJsonObject{{QStringLiteral("item_name"), item.value(QLatin1String("item_name"))},
                                   {QStringLiteral("valuation_rate"), item.value(QLatin1String("valuation_rate"))},
                                   {QStringLiteral("uom_conversion_details"), units}});
    }
    if (stocked.size() < 4)
        return;
    struct Purchase
    {
        int supplier;
        int daysAgo;
        QList<std::pair<int, int>> lines; // catalogue stock item, quantity
        double paidShare;
    };
    const Purchase purchases[] = {{0, 9, {{4, 40}}, 1.0}, {0, 2, {{9, 60}, {14, 24}}, 0.25}, {1, 0, {{19, 48}}, 0.0}};
    s.invoices = QJsonArray();
    QJsonArray balances{QJsonObject{{QStringLiteral("supplier_name"), s.suppliers.value(2)}, {QStringLiteral("balance"), -50000}}};
    s.balances = QJsonArray();
    for (const Purchase &p : purchases) {
        const QDate day = today.addDays(-p.daysAgo);
        const QString name = s.nextInvoiceName(day.year());
        QJsonArray lines;
        double total = 0.0;
        for (const auto &[index, qty] : p.lines) {
            const QJsonObject item = stocked.at(index % stocked.size());
            const double rate = num(item.value(QLatin1String("valuation_rate")));
            QJsonObject line;
            line.insert(QStringLiteral("item_code"), item.value(QLatin1String("item_code")));
            line.insert(QStringLiteral("item_name"), item.value(QLatin1String("item_name")));
            line.insert(QStringLiteral("qty"), qty);
            line.insert(QStringLiteral("uom"), item.value(QLatin1String("stock_uom")));
            line.insert(QStringLiteral("rate"), rate);
            line.insert(QStringLiteral("amount"), cents(qty * rate));
            lines.append(line);
            total = cents(total + cents(qty * rate));
            SampleShop::moveStock(backend, item.value(QLatin1String("item_code")).toString(),
                                  QLatin1String(SampleShop::kTillWarehouse), qty, QStringLiteral("Purchase Invoice"), name,
                                  day, rate, QStringLiteral("10:30:00"));
        }
        const double paid = std::round(total * p.paidShare);
        const QString supplier = s.suppliers.value(p.supplier);
        QJsonObject inv = SamplePurchasing::invoice(supplier, name, day.toString(Qt::ISODate), total, paid,
                                                    SamplePurchasing::statusFor(total, paid));
        inv.insert(QStringLiteral("items"), lines);
        s.invoices.append(inv);
        s.addToBalance(supplier, total - paid);
    }
    for (const QJsonValue &b : std::as_const(s.balances))
        balances.append(b);
    s.balances = balances;
}

} // namespace

namespace SampleShop {

// The pictures the catalogue names, served as a server serves its files: a
// plain drawing in a shade of the item's group, so that the till shows
// pictures where the catalogue says there are some.
void servePictures(SampleBackend &backend)
{
    for (const QJsonValue &v : SampleCatalogue::served(backend)) {
        const QJsonObject item = v.toObject();
        const QString path = item.value(QLatin1String("image")).toString();
        if (!path.startsWith(u'/'))
            continue;
        const int hue = static_cast<int>(qHash(item.value(QLatin1String("item_group")).toString()) % 360);
        backend.server().on("GET", path, [hue](const FakeRequest &) {
            QImage image(240, 240, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(hue, 50, 240));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // A packet: body, lid band and label.
            painter.setBrush(QColor::fromHsv(hue, 150, 205));
            painter.drawRoundedRect(QRectF(65, 45, 110, 150), 10, 10);
            painter.setBrush(QColor::fromHsv(hue, 200, 150));
            painter.drawRoundedRect(QRectF(65, 45, 110, 30), 10, 10);
            painter.setBrush(QColor::fromHsv(hue, 20, 250));
            painter.drawRoundedRect(QRectF(82, 105, 76, 50), 6, 6);
            painter.end();
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return FakeResponse::raw(bytes, "image/png");
        });
    }
}

double cents(double amount)
{
    return Cents::amount(Cents::of(amount));
}

bool keepsStock(SampleBackend &backend, const QString &itemCode)
{
    return SampleCatalogue::servedItem(backend, itemCode).value(QLatin1String("is_stock_item")).toInt() == 1;
}

double unitFactor(SampleBackend &backend, const QString &itemCode, const QString &uom, double given)
{
    // Unit names compare without case, as the server's look-ups do.
    const QJsonObject item = SampleCatalogue::servedItem(backend, itemCode);
    if (uom.isEmpty() || uom.compare(item.value(QLatin1String("stock_uom")).toString(), Qt::CaseInsensitive) == 0)
        return 1.0;
    for (const QJsonValue &v : item.value(QLatin1String("uom_details")).toArray()) {
        const QJsonObject u = v.toObject();
        if (u.value(QLatin1String("uom")).toString().compare(uom, Qt::CaseInsensitive) == 0
            && num(u.value(QLatin1String("conversion_factor"))) > 0.0)
            return num(u.value(QLatin1String("conversion_factor")));
    }
    return given > 0.0 ? given : 1.0;
}

double valuationRate(SampleBackend &backend, const QString &itemCode)
{
    return num(SampleCatalogue::servedItem(backend, itemCode).value(QLatin1String("valuation_rate")));
}

QString itemName(SampleBackend &backend, const QString &itemCode, const QString &fallback)
{
    const QString name = SampleCatalogue::servedItem(backend, itemCode).value(QLatin1String("item_name")).toString();
    if (!name.isEmpty())
        return name;
    return fallback.isEmpty() ? itemCode : fallback;
}

namespace {

// The item's row of the table, its catalogue figures put in on first use.
double &held(SampleBackend &backend, const QString &itemCode, const QString &warehouse)
{
    ShopState &state = backend.state<ShopState>();
    if (!state.opened.contains(itemCode)) {
        state.opened.insert(itemCode);
        const QJsonObject item = SampleCatalogue::servedItem(backend, itemCode);
        state.stock.insert(stockKey(itemCode, QLatin1String(kTillWarehouse)), num(item.value(QLatin1String("stock"))));
        for (const QJsonValue &v : item.value(QLatin1String("other_warehouse_stock")).toArray()) {
            const QString name = v.toObject().value(QLatin1String("name")).toString();
            state.stock.insert(stockKey(itemCode, name), num(v.toObject().value(QLatin1String("stock"))));
            state.elsewhere[itemCode].append(name);
        }
    }
    return state.stock[stockKey(itemCode, warehouse)];
}

QString quantityText(double q)
{
    return QString::number(q, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

double stockOf(SampleBackend &backend, const QString &itemCode, const QString &warehouse)
{
    if (!keepsStock(backend, itemCode))
        return 0.0;
    return held(backend, itemCode, warehouse);
}

QJsonArray otherWarehouseStock(SampleBackend &backend, const QString &itemCode)
{
    QJsonArray out;
    if (!keepsStock(backend, itemCode))
        return out;
    held(backend, itemCode, QLatin1String(kTillWarehouse));
    ShopState &state = backend.state<ShopState>();
    for (const QString &name : state.elsewhere.value(itemCode))
        out.append(QJsonObject{{QStringLiteral("name"), name},
                               {QStringLiteral("warehouse_name"), name.section(QStringLiteral(" - "), 0, 0)},
                               {QStringLiteral("stock"), state.stock.value(stockKey(itemCode, name))}});
    return out;
}

QString shortfall(SampleBackend &backend, const QList<StockMove> &moves, bool html)
{
    QStringList order;
    QHash<QString, double> net;
    for (const StockMove &m : moves) {
        if (!keepsStock(backend, m.itemCode))
            continue;
        const QString key = stockKey(m.itemCode, m.warehouse);
        if (!net.contains(key))
            order.append(key);
        net[key] += m.qty;
    }
    for (const QString &key : std::as_const(order)) {
        const QString code = key.section(u'\n', 0, 0);
        const QString warehouse = key.section(u'\n', 1);
        const double after = stockOf(backend, code, warehouse) + net.value(key);
        if (after < -1e-9)
            return (html ? QStringLiteral("%1 units of <b>Item %2</b> needed in <b>Warehouse %3</b> to complete this transaction.")
                         : QStringLiteral("%1 units of Item %2 needed in Warehouse %3 to complete this transaction."))
                .arg(quantityText(-after), itemName(backend, code), warehouse);
    }
    return {};
}

QString timeNotAfterNow(const QDate &date, const QString &time)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (date == now.date() && time > now.time().toString(QStringLiteral("HH:mm:ss")))
        return now.time().toString(QStringLiteral("HH:mm:ss"));
    return time;
}

void moveStock(SampleBackend &backend, const QList<StockMove> &moves, const QString &voucherType,
               const QString &voucherNo, const QDate &date, const QString &time)
{
    const QString at = timeNotAfterNow(date, time.isEmpty() ? QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) : time);
    const QString when = date.toString(Qt::ISODate) + u' ' + at;
    for (const StockMove &m : moves) {
        if (m.qty == 0.0 || !keepsStock(backend, m.itemCode))
            continue;
        // The ledger's history is laid out from the stock before this move.
        SampleStockLedger &ledger = SampleStockLedger::of(backend);
        double &onHand = held(backend, m.itemCode, m.warehouse);
        const double cost = valuationRate(backend, m.itemCode);
        // A move dated before later rows of the item and warehouse raises
        // (or lowers) their balances too, as the server reposts them.
        double after = onHand;
        for (qsizetype i = 0; i < ledger.movements.size(); ++i) {
            QJsonObject row = ledger.movements.at(i).toObject();
            if (row.value(QLatin1String("item_code")).toString() != m.itemCode
                || row.value(QLatin1String("warehouse")).toString() != m.warehouse
                || row.value(QLatin1String("posting_date")).toString() + u' ' + row.value(QLatin1String("posting_time")).toString() <= when)
                continue;
            after -= num(row.value(QLatin1String("actual_qty")));
            const double balance = num(row.value(QLatin1String("qty_after_transaction"))) + m.qty;
            row.insert(QStringLiteral("qty_after_transaction"), balance);
            row.insert(QStringLiteral("stock_value"), cents(balance * cost));
            ledger.movements.replace(i, row);
        }
        onHand += m.qty;
        ShopState &state = backend.state<ShopState>();
        if (m.warehouse != QLatin1String(kTillWarehouse) && !state.elsewhere.value(m.itemCode).contains(m.warehouse))
            state.elsewhere[m.itemCode].append(m.warehouse);
        QJsonObject row = SampleStockLedger::movement(m.itemCode, m.warehouse, m.qty, after + m.qty,
                                                      cents(m.qty * m.rate.value_or(cost)), voucherType, voucherNo, date, at);
        row.insert(QStringLiteral("stock_value"), cents((after + m.qty) * cost));
        row.insert(QStringLiteral("name"), QStringLiteral("SLE-SHOP-%1").arg(state.nextLedgerRow++, 6, 10, QLatin1Char('0')));
        ledger.movements.prepend(row);
    }
}

void moveStock(SampleBackend &backend, const QString &itemCode, const QString &warehouse, double qty,
               const QString &voucherType, const QString &voucherNo, const QDate &date, std::optional<double> rate,
               const QString &time)
{
    moveStock(backend, {StockMove{itemCode, warehouse, qty, rate}}, voucherType, voucherNo, date, time);
}

QString saleShortfall(SampleBackend &backend, const QJsonArray &lines)
{
    QList<StockMove> moves;
    for (const QJsonValue &v : lines) {
        const QJsonObject line = v.toObject();
        const QString code = line.value(QLatin1String("item_code")).toString();
        const double factor = unitFactor(backend, code, line.value(QLatin1String("uom")).toString());
        moves.append({code, QLatin1String(kTillWarehouse), -num(line.value(QLatin1String("qty"))) * factor});
    }
    return shortfall(backend, moves, true);
}

bool settleSale(SampleBackend &backend, const QString &name, double settled)
{
    QJsonObject *sale = findSale(backend, name);
    if (!sale)
        return false;
    const double total = num(sale->value(QLatin1String("grand_total")));
    const double paid = num(sale->value(QLatin1String("paid_amount"))) - num(sale->value(QLatin1String("change_amount")));
    const double outstanding = std::max(cents(num(sale->value(QLatin1String("outstanding_amount"))) - settled), 0.0);
    sale->insert(QStringLiteral("outstanding_amount"), outstanding);
    const QString status = sale->value(QLatin1String("status")).toString();
    if (!status.contains(QLatin1String("Return")) && status != QLatin1String("Cancelled"))
        sale->insert(QStringLiteral("status"), statusOf(total, paid, outstanding));
    return true;
}

namespace {

// One VAT row: the gross includes the tax.
QJsonObject vatRow(const QString &category, const QString &code, double rate, double gross)
{
    const double net = cents(gross / (1.0 + rate));
    QJsonObject row;
    row.insert(QStringLiteral("taxCategory"), category);
    row.insert(QStringLiteral("taxCategoryCode"), code);
    row.insert(QStringLiteral("taxRate"), QString::number(rate, 'f', 2));
    row.insert(QStringLiteral("grossAmount"), QString::number(gross, 'f', 2));
    row.insert(QStringLiteral("netAmount"), QString::number(net, 'f', 2));
    row.insert(QStringLiteral("taxAmount"), QString::number(cents(gross - net), 'f', 2));
    return row;
}

} // namespace

QJsonArray taxDetailsOf(const QJsonObject &sale)
{
    double standard = 0.0;
    double exempt = 0.0;
    for (const QJsonValue &v : sale.value(QLatin1String("items")).toArray()) {
        const QJsonObject line = v.toObject();
        const double amount = num(line.value(QLatin1String("qty"))) * num(line.value(QLatin1String("rate")));
        if (line.value(QLatin1String("item_code")).toString().startsWith(QLatin1String("EXEMPT")))
            exempt += amount;
        else
            standard += amount;
    }
    // The invoice's discount lowers each category in proportion.
    const double lines = standard + exempt;
    const double share = lines > 0.0 ? num(sale.value(QLatin1String("grand_total"))) / lines : 0.0;
    QJsonArray rows;
    if (standard > 0)
        rows.append(vatRow(QStringLiteral("Standard"), QStringLiteral("01"), 0.18, cents(standard * share)));
    if (exempt > 0)
        rows.append(vatRow(QStringLiteral("Exempt"), QStringLiteral("03"), 0.0, cents(exempt * share)));
    return rows;
}

QString cancelSale(SampleBackend &backend, const QString &name)
{
    QJsonObject *sale = findSale(backend, name);
    if (!sale)
        return QStringLiteral("Sales Invoice %1 not found").arg(name);
    if (sale->value(QLatin1String("docstatus")).toInt() == 2)
        return QStringLiteral("Sales Invoice %1 is already Cancelled").arg(name);
    if (sale->value(QLatin1String("is_return")).toInt() == 1)
        return QStringLiteral("Sales Invoice %1 is a return: it cannot be voided").arg(name);
    SampleSalesRecordsState &records = sampleSalesRecords(backend);
    for (const SampleSalesRecordsState::UserEntry &entry : std::as_const(records.users))
        for (const QJsonObject &s : entry.sales)
            if (s.value(QLatin1String("return_against")).toString() == name && s.value(QLatin1String("docstatus")).toInt() != 2)
                return QStringLiteral("Cannot cancel %1 because the return %2 is made against it")
                    .arg(name, s.value(QLatin1String("name")).toString());

    // Payments made against it are unlinked: they stay on the customer's account as an advance.
    for (SampleSalesRecordsState::UserEntry &entry : records.users)
        for (QJsonObject &p : entry.payments) {
            QJsonArray kept;
            for (const QJsonValue &ref : p.value(QLatin1String("references")).toArray())
                if (ref.toObject().value(QLatin1String("reference_name")).toString() != name)
                    kept.append(ref);
            p.insert(QStringLiteral("references"), kept);
        }
    sale->insert(QStringLiteral("docstatus"), 2);
    sale->insert(QStringLiteral("status"), QStringLiteral("Cancelled"));
    const QString customer = sale->value(QLatin1String("customer")).toString();
    if (SampleCustomer *c = sampleCustomers(backend).find(customer))
        c->invoices.removeIf([&](const SampleCustomer::Invoice &inv) { return inv.name == name; });
    QList<StockMove> moves;
    for (const QJsonValue &v : sale->value(QLatin1String("items")).toArray()) {
        const QJsonObject line = v.toObject();
        const QString code = line.value(QLatin1String("item_code")).toString();
        const double factor = unitFactor(backend, code, line.value(QLatin1String("uom")).toString(),
                                         num(line.value(QLatin1String("conversion_factor"))));
        moves.append({code, line.value(QLatin1String("warehouse")).toString(QLatin1String(kTillWarehouse)),
                      num(line.value(QLatin1String("qty"))) * factor});
    }
    moveStock(backend, moves, QStringLiteral("Sales Invoice"), name, QDate::currentDate());
    return {};
}

QJsonObject bookSale(SampleBackend &backend, const QString &name, const QString &owner, const QJsonObject &body,
                     const Fiscal &fiscal, const QDateTime &created)
{
    const QString dateText = body.value(QLatin1String("date")).toString();
    QDate postingDate = QDate::fromString(dateText.left(10), Qt::ISODate);
    if (!postingDate.isValid())
        postingDate = QDate::fromString(body.value(QLatin1String("posting_date")).toString().left(10), Qt::ISODate);
    if (!postingDate.isValid())
        postingDate = created.date();
    QString postingTime = dateText.mid(11, 8);
    if (QTime::fromString(postingTime, QStringLiteral("HH:mm:ss")).isValid() == false)
        postingTime = created.time().toString(QStringLiteral("HH:mm:ss"));
    const QString customer = body.value(QLatin1String("customer_name")).toString();

    QJsonArray items;
    double total = 0.0;
    for (const QJsonValue &v : body.value(QLatin1String("items")).toArray()) {
        const QJsonObject in = v.toObject();
        const QString code = in.value(QLatin1String("item_code")).toString();
        const double qty = num(in.value(QLatin1String("qty")));
        const double rate = num(in.value(QLatin1String("rate")));
        const QString uom = in.value(QLatin1String("uom")).toString();
        const QJsonObject catalogued = SampleCatalogue::servedItem(backend, code);
        QJsonObject line;
        line.insert(QStringLiteral("item_code"), code);
        QString itemName = in.value(QLatin1String("item_name")).toString();
        if (itemName.isEmpty())
            itemName = catalogued.value(QLatin1String("item_name")).toString(code);
        line.insert(QStringLiteral("item_name"), itemName);
        line.insert(QStringLiteral("qty"), qty);
        line.insert(QStringLiteral("returned_qty"), 0);
        line.insert(QStringLiteral("rate"), rate);
        line.insert(QStringLiteral("amount"), cents(qty * rate));
        line.insert(QStringLiteral("discount_amount"), num(in.value(QLatin1String("discount_amount"))));
        line.insert(QStringLiteral("uom"), uom);
        line.insert(QStringLiteral("stock_uom"), catalogued.value(QLatin1String("stock_uom")).toString(uom));
        line.insert(QStringLiteral("conversion_factor"), unitFactor(backend, code, uom));
        line.insert(QStringLiteral("warehouse"), QLatin1String(kTillWarehouse));
        items.append(line);
        total += qty * rate;
    }
    total = cents(total);
    const double discount = num(body.value(QLatin1String("discount_amount")));
    const double grandTotal = std::max(cents(total - discount), 0.0);
    // As a server books a sale: what was tendered is its paid amount, and
    // what it came to above the total is the change handed back beside it;
    // the sale kept the difference.
    const double paid = std::max(cents(num(body.value(QLatin1String("paid_amount")))), 0.0);
    const double change = std::max(cents(paid - grandTotal), 0.0);
    const double kept = cents(paid - change);
    const double outstanding = cents(grandTotal - kept);

    QJsonArray payments;
    QStringList modes;
    for (const QJsonValue &v : body.value(QLatin1String("payments")).toArray()) {
        const QJsonObject in = v.toObject();
        QJsonObject p;
        p.insert(QStringLiteral("mode_of_payment"), in.value(QLatin1String("mode_of_payment")).toString());
        p.insert(QStringLiteral("amount"), num(in.value(QLatin1String("amount"))));
        if (in.contains(QLatin1String("reference_no")))
            p.insert(QStringLiteral("reference_no"), in.value(QLatin1String("reference_no")).toString());
        payments.append(p);
        modes << p.value(QLatin1String("mode_of_payment")).toString();
    }

    QJsonObject sale;
    sale.insert(QStringLiteral("name"), name);
    sale.insert(QStringLiteral("customer"), customer);
    sale.insert(QStringLiteral("customer_name"), customer);
    sale.insert(QStringLiteral("owner"), owner);
    const QString salesPerson = body.value(QLatin1String("sales_person")).toString();
    sale.insert(QStringLiteral("custom_user"), salesPerson.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(salesPerson));
    sale.insert(QStringLiteral("cost_center"), QLatin1String(kCostCenter));
    sale.insert(QStringLiteral("posting_date"), postingDate.toString(Qt::ISODate));
    sale.insert(QStringLiteral("posting_time"), postingTime);
    sale.insert(QStringLiteral("creation"), created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz000")));
    sale.insert(QStringLiteral("total"), total);
    sale.insert(QStringLiteral("discount_amount"), discount);
    sale.insert(QStringLiteral("net_total"), grandTotal);
    sale.insert(QStringLiteral("grand_total"), grandTotal);
    sale.insert(QStringLiteral("rounded_total"), grandTotal);
    sale.insert(QStringLiteral("paid_amount"), paid);
    sale.insert(QStringLiteral("change_amount"), change);
    sale.insert(QStringLiteral("outstanding_amount"), outstanding);
    sale.insert(QStringLiteral("is_pos"), num(body.value(QLatin1String("is_pos"))) == 1.0 ? 1 : 0);
    sale.insert(QStringLiteral("is_return"), 0);
    sale.insert(QStringLiteral("docstatus"), 1);
    sale.insert(QStringLiteral("status"), statusOf(grandTotal, kept, outstanding));
    sale.insert(QStringLiteral("remarks"), body.value(QLatin1String("remarks")).toString());
    sale.insert(QStringLiteral("items"), items);
    sale.insert(QStringLiteral("payments"), payments);
    sale.insert(QStringLiteral("payment_entries"), QJsonArray());
    // The VAT the server works out, inclusive in the prices; the fiscal
    // system's copy of it is stored with the sale's fiscal data.
    const QJsonArray vat = taxDetailsOf(sale);
    double tax = 0.0;
    for (const QJsonValue &row : vat)
        tax += num(row.toObject().value(QLatin1String("taxAmount")));
    sale.insert(QStringLiteral("total_taxes_and_charges"), cents(tax));
    sale.insert(QStringLiteral("taxes"), QJsonArray{QJsonObject{{QStringLiteral("charge_type"), QStringLiteral("On Net Total")},
                                                               {QStringLiteral("account_head"), QStringLiteral("VAT - NS")},
                                                               {QStringLiteral("description"), QStringLiteral("VAT 18%")},
                                                               {QStringLiteral("rate"), 18},
                                                               {QStringLiteral("included_in_print_rate"), 1},
                                                               {QStringLiteral("tax_amount"), cents(tax)}}});
    auto textOrNull = [](const QString &t) { return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t); };
    sale.insert(QStringLiteral("fiscal_document_number"), textOrNull(fiscal.documentNumber));
    sale.insert(QStringLiteral("antifake_code"), textOrNull(fiscal.antifakeCode));
    sale.insert(QStringLiteral("qr_code"), textOrNull(fiscal.qrCode));
    if (!fiscal.documentNumber.isEmpty()) {
        QJsonObject content{{QStringLiteral("taxDetails"), vat}};
        sale.insert(QStringLiteral("main_content"), QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact)));
    }
    entryOf(backend, owner).sales.append(sale);

    if (SampleCustomer *c = sampleCustomers(backend).find(customer)) {
        SampleCustomer::Invoice inv;
        inv.name = name;
        inv.postingDate = postingDate;
        inv.postingTime = postingTime;
        inv.grandTotal = grandTotal;
        inv.paidAtSale = kept;
        inv.modeAtSale = modes.join(QStringLiteral(", "));
        inv.remarks = sale.value(QLatin1String("remarks")).toString();
        inv.costCenter = QLatin1String(kCostCenter);
        inv.status = sale.value(QLatin1String("status")).toString();
        c->invoices.append(inv);
    }

    QList<StockMove> moves;
    for (const QJsonValue &v : std::as_const(items)) {
        const QJsonObject line = v.toObject();
        const double factor = num(line.value(QLatin1String("conversion_factor")));
        moves.append({line.value(QLatin1String("item_code")).toString(), QLatin1String(kTillWarehouse),
                      -num(line.value(QLatin1String("qty"))) * factor});
    }
    moveStock(backend, moves, QStringLiteral("Sales Invoice"), name, postingDate, postingTime);
    return sale;
}

QString bookCustomerPayment(SampleBackend &backend, const QString &customer, double amount, const QDate &date,
                            const QString &mode, const QString &remarks, const QString &owner, const QString &invoice)
{
    SampleCustomersState &customers = sampleCustomers(backend);
    SampleCustomer *c = customers.find(customer);
    QString name;
    if (c)
        name = customers.addPayment(customer, amount, date, mode, remarks);
    else if (!invoice.isEmpty())
        name = QStringLiteral("ACC-PAY-%1-%2").arg(date.year()).arg(customers.nextPayment++, 5, 10, QLatin1Char('0'));
    else
        return {};

    // Settle: the named invoice first, then the customer's oldest.
    QJsonArray references;
    double left = amount;
    auto settle = [&](const QString &invoiceName, double owed) {
        const double take = std::min(left, owed);
        if (take <= 0.0)
            return;
        left = cents(left - take);
        settleSale(backend, invoiceName, take);
        if (c)
            settleCustomerInvoice(*c, invoiceName, take);
        QJsonObject ref;
        ref.insert(QStringLiteral("reference_doctype"), QStringLiteral("Sales Invoice"));
        ref.insert(QStringLiteral("reference_name"), invoiceName);
        ref.insert(QStringLiteral("allocated_amount"), take);
        ref.insert(QStringLiteral("outstanding_amount"), cents(owed - take));
        references.append(ref);
    };
    if (!invoice.isEmpty()) {
        const QJsonObject *sale = findSale(backend, invoice);
        settle(invoice, sale ? num(sale->value(QLatin1String("outstanding_amount"))) : 0.0);
    }
    if (c) {
        QList<SampleCustomer::Invoice> oldest = c->invoices;
        std::stable_sort(oldest.begin(), oldest.end(), [](const auto &a, const auto &b) { return a.postingDate < b.postingDate; });
        for (const SampleCustomer::Invoice &inv : std::as_const(oldest))
            if (inv.name != invoice && inv.outstanding() > 0.005 && left > 0.0)
                settle(inv.name, inv.outstanding());
    }

    QJsonObject p;
    p.insert(QStringLiteral("name"), name);
    p.insert(QStringLiteral("party"), customer);
    p.insert(QStringLiteral("party_type"), QStringLiteral("Customer"));
    p.insert(QStringLiteral("paid_amount"), amount);
    p.insert(QStringLiteral("posting_date"), date.toString(Qt::ISODate));
    p.insert(QStringLiteral("payment_type"), QStringLiteral("Receive"));
    p.insert(QStringLiteral("mode_of_payment"), mode);
    p.insert(QStringLiteral("remarks"), remarks);
    p.insert(QStringLiteral("cost_center"), QLatin1String(kCostCenter));
    p.insert(QStringLiteral("owner"), owner);
    p.insert(QStringLiteral("references"), references);
    entryOf(backend, owner).payments.append(p);
    return name;
}

double bookReturn(SampleBackend &backend, const QString &customer, const QString &original, const QString &returnName,
                  double total, const QDate &date, const QJsonArray &returnedLines)
{
    const QJsonObject *sale = findSale(backend, original);
    const double owed = sale ? num(sale->value(QLatin1String("outstanding_amount"))) : 0.0;
    const double credited = std::min(total, owed);
    const double refund = cents(total - credited);
    settleSale(backend, original, credited);
    if (SampleCustomer *c = sampleCustomers(backend).find(customer)) {
        settleCustomerInvoice(*c, original, credited);
        SampleCustomer::Invoice note;
        note.name = returnName;
        note.postingDate = date;
        note.postingTime = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        note.grandTotal = -total;
        note.paidAtSale = -refund;
        note.modeAtSale = QStringLiteral("Cash");
        note.status = QStringLiteral("Return");
        note.remarks = QStringLiteral("Return against %1").arg(original);
        c->invoices.append(note);
    }
    QList<StockMove> moves;
    for (const QJsonValue &v : returnedLines) {
        const QJsonObject line = v.toObject();
        const QString code = line.value(QLatin1String("item_code")).toString();
        const double factor = unitFactor(backend, code, line.value(QLatin1String("uom")).toString());
        moves.append({code, QLatin1String(kTillWarehouse), std::abs(num(line.value(QLatin1String("qty")))) * factor});
    }
    moveStock(backend, moves, QStringLiteral("Sales Invoice"), returnName, date);
    return refund;
}

void openDemoShop(SampleBackend &backend)
{
    openStockHistory(backend, QDate::currentDate());

    SampleCustomersState &customers = sampleCustomers(backend);
    bringCustomersUpTo(customers, QDate::currentDate());
    SampleSalesRecordsState &records = sampleSalesRecords(backend);
    sellCatalogueItems(backend, records);
    shareExpenseClaims(backend, records);
    openPurchases(backend, QDate::currentDate());
    servePictures(backend);
    auto customerNamed = [&](const QString &name) -> SampleCustomer * {
        if (name.isEmpty())
            return nullptr;
        if (SampleCustomer *c = customers.find(name))
            return c;
        SampleCustomer &added = customers.add(name);
        added.customerGroup = QStringLiteral("Commercial");
        added.mobileNo = QStringLiteral("+2567%1").arg(70000000 + static_cast<int>(customers.customers.size()) * 7919);
        return &added;
    };
    for (const SampleSalesRecordsState::UserEntry &entry : std::as_const(records.users)) {
        for (const QJsonObject &sale : entry.sales) {
            SampleCustomer *c = customerNamed(sale.value(QLatin1String("customer")).toString());
            if (!c)
                continue;
            SampleCustomer::Invoice inv;
            inv.name = sale.value(QLatin1String("name")).toString();
            inv.postingDate = QDate::fromString(sale.value(QLatin1String("posting_date")).toString().left(10), Qt::ISODate);
            inv.postingTime = sale.value(QLatin1String("creation")).toString().mid(11, 8);
            inv.grandTotal = num(sale.value(QLatin1String("grand_total")));
            inv.paidAtSale = num(sale.value(QLatin1String("paid_amount"))) - num(sale.value(QLatin1String("change_amount")));
            inv.modeAtSale = QStringLiteral("Cash");
            inv.settled = inv.grandTotal - inv.paidAtSale - num(sale.value(QLatin1String("outstanding_amount")));
            if (sale.value(QLatin1String("is_return")).toInt() == 1)
                inv.settled = 0.0;
            inv.status = sale.value(QLatin1String("status")).toString();
            inv.costCenter = sale.value(QLatin1String("cost_center")).toString();
            inv.remarks = sale.value(QLatin1String("remarks")).toString();
            c->invoices.append(inv);
        }
        for (const QJsonObject &p : entry.payments) {
            SampleCustomer *c = customerNamed(p.value(QLatin1String("party")).toString());
            if (!c)
                continue;
            SampleCustomer::Payment pay;
            pay.name = p.value(QLatin1String("name")).toString();
            pay.postingDate = QDate::fromString(p.value(QLatin1String("posting_date")).toString().left(10), Qt::ISODate);
            pay.paidAmount = num(p.value(QLatin1String("paid_amount")));
            pay.modeOfPayment = p.value(QLatin1String("mode_of_payment")).toString();
            pay.remarks = p.value(QLatin1String("remarks")).toString();
            c->payments.append(pay);
        }
    }
}

} // namespace SampleShop

#include "AnswerReaders.h"

#include "core/api/ApiClient.h"
#include "core/catalogue/ItemCatalogueBinary.h"
#include "core/catalogue/ItemCatalogueJson.h"
#include "core/catalogue/ItemRecord.h"
#include "core/company/CompanyInfo.h"
#include "core/customers/CustomerBalanceEntry.h"
#include "core/customers/CustomerRecord.h"
#include "core/expenses/ExcessCashPost.h"
#include "core/expenses/ExpenseService.h"
#include "core/expenses/PostedExpense.h"
#include "core/format/Json.h"
#include "core/format/JsonSplitParse.h"
#include "core/inventory/InventoryRequestCount.h"
#include "core/inventory/InventoryStock.h"
#include "core/inventory/StockLedgerEntry.h"
#include "core/sales/InvoiceFigures.h"
#include "core/sales/SalesReturnRules.h"
#include "core/login/SignInReply.h"
#include "core/purchasing/PurchaseRecords.h"
#include "core/reports/BackdatedInvoices.h"
#include "core/pos/CartItem.h"
#include "core/pos/HeldTransaction.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/PosState.h"
#include "core/documents/TaxDetail.h"
#include "core/sales/ExcessCash.h"
#include "core/sales/SalesRecordActions.h"
#include "core/sales/SalesRecords.h"
#include "core/session/CachedUser.h"
#include "core/transfers/MaterialRequest.h"
#include "core/transfers/MaterialTransfer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The answer as ApiClient hands it to a reader: status 200, decoded, parsed.
ApiReply replyOf(const QByteArray &body)
{
    ApiReply r;
    r.httpStatus = 200;
    r.body = body;
    ApiClient::readJson(r);
    if (!r.isJson) {
        r.error = ApiError::NotJson;
        r.errorMessage = apiErrorText(ApiError::NotJson);
    }
    return r;
}

// The records of a list answer: `message` as a list, or `message.data`.
QList<QJsonObject> recordsOf(const ApiReply &r)
{
    QJsonValue list = r.message();
    if (list.isObject())
        list = list.toObject().value(QLatin1String("data"));
    QList<QJsonObject> out;
    for (const QJsonValue &v : list.toArray())
        out.append(v.toObject());
    return out;
}

// Uses a value so that the reading cannot be optimised away.
template <typename T>
void keep(const T &value)
{
    asm volatile("" : : "g"(&value) : "memory");
}

// Ends the run as a crash: something written did not read back as it was.
void mustHold(bool condition)
{
    if (!condition)
        std::abort();
}

// Records written in the catalogue's compact stored form, and with
// `asText` also as its JSON text, must read back whole and the same. Records
// are compared by their JSON text, which holds every member (and says
// nothing of a null text against an empty one).
void storeAndReadBack(const QList<ItemRecord> &items, bool asText)
{
    const QByteArray text = ItemCatalogueJson::encodeRange(items, 0, items.size());
    const auto textOf = [](const QList<ItemRecord> &read) {
        return ItemCatalogueJson::encodeRange(read, 0, read.size());
    };
    const std::optional<QList<ItemRecord>> compact = ItemCatalogueBinary::decode(ItemCatalogueBinary::encode(items));
    mustHold(compact && textOf(*compact) == text);
    // JSON text holds no value that is not finite, which a compact value may.
    if (asText) {
        const std::optional<QList<ItemRecord>> read = ItemCatalogueJson::decode('[' + text + ']');
        mustHold(read && textOf(*read) == text);
    }
}

using Reader = std::function<void(const ApiReply &)>;

constexpr int kCompactCatalogueReader = 16;

const std::vector<Reader> &readers()
{
    static const std::vector<Reader> all = {
        // 0: the catalogue page, through the fast decoder and the plain one.
        [](const ApiReply &r) {
            keep(ItemCatalogueJson::decode(r.body));
            for (const auto &range : ItemCatalogueJson::splitTopLevel(r.body, 3))
                keep(ItemCatalogueJson::decodeRange(r.body, range));
        },
        // 1: catalogue records into the till's stock accounting and the inventory.
        [](const ApiReply &r) {
            QList<ItemRecord> items;
            for (const QJsonObject &o : recordsOf(r))
                items.append(ItemRecord::fromJson(o));
            PosState state;
            state.setItems(items);
            for (const ItemRecord &item : items) {
                for (const UomDetail &u : item.uomDetails) {
                    keep(PosState::getMaxQuantityForUOM(u, item.stock));
                    state.addToCart(item, u, 2);
                }
            }
            state.increaseQuantity(0);
            state.clearCart();
            keep(ItemRecord::fromJson(items.value(0).toJson()));
            QString error;
            keep(InventorySnapshot::build(items, &error));
        },
        // 2: held sales as stored, counted against the catalogue they name.
        [](const ApiReply &r) {
            QList<HeldTransaction> held;
            QList<ItemRecord> items;
            for (const QJsonObject &o : recordsOf(r)) {
                held.append(HeldTransaction::fromJson(o));
                for (const CartItem &line : held.constLast().items)
                    items.append(line.item);
            }
            PosState state;
            state.setItems(items);
            state.setHeldTransactions(held);
            keep(state.items());
        },
        // 3: the excess-cash answer, for everyone and for one user.
        [](const ApiReply &r) {
            keep(ExcessCash::parse(r.message(), std::nullopt));
            keep(ExcessCash::parse(r.message(), QStringLiteral("demo@nuvex.test")));
        },
        // 4: the sales records report and its users; the report read by users
        // apart must be the report read whole, faults included.
        [](const ApiReply &r) {
            QJsonParseError wholeError{};
            const QJsonDocument whole = QJsonDocument::fromJson(r.body, &wholeError);
            QJsonParseError splitError{};
            const QJsonDocument split = JsonSplitParse::parse(
                r.body, {QByteArrayLiteral("message"), QByteArrayLiteral("data")}, &splitError, 0);
            if (split != whole || splitError.error != wholeError.error || splitError.offset != wholeError.offset)
                std::abort();
            const QHash<QString, QString> centres = SalesRecords::userCostCenters(r.message());
            keep(SalesRecords::attribute(r.messageObject(), centres, {}));
            keep(SalesRecords::attribute(r.messageObject().value(QLatin1String("data")).toObject(), centres, {}));
        },
        // 5: an invoice for a sales return and its lines.
        [](const ApiReply &r) {
            const QJsonObject invoice = r.messageObject();
            SalesReturnSelection selection(invoice);
            selection.returnAll();
            keep(selection.returnLines());
            keep(selection.totalReturnAmount());
            for (const QJsonValue &line : invoice.value(QLatin1String("items")).toArray())
                keep(SalesRecordActions::returnLine(line.toObject()));
            keep(InvoiceFigures::parseEfrisData(invoice));
        },
        // 6: the answer to a posted sale.
        [](const ApiReply &r) { keep(InvoiceAnswer::parse(r)); },
        // 7: the sign-in answer.
        [](const ApiReply &r) { keep(parseSignInReply(r, QStringLiteral("demo@nuvex.test"))); },
        // 8: stock ledger movements and warehouses.
        [](const ApiReply &r) {
            QString error;
            keep(StockLedgerParse::movements(r.message(), &error));
            keep(StockLedgerParse::warehouses(r.message(), &error));
        },
        // 9: backdated invoices.
        [](const ApiReply &r) {
            keep(Backdated::readAnswer(r, std::nullopt));
            keep(Backdated::readAnswer(r, QStringLiteral("demo@nuvex.test")));
        },
        // 10: customers and their balances.
        [](const ApiReply &r) {
            for (const QJsonObject &o : recordsOf(r)) {
                keep(CustomerRecord::fromJson(o));
                keep(CustomerBalanceEntry::fromJson(o));
            }
        },
        // 11: the company record.
        [](const ApiReply &r) { keep(CompanyInfo::fromJson(r.messageObject()).toJson()); },
        // 12: material requests and transfers.
        [](const ApiReply &r) {
            QString error;
            for (const QJsonObject &o : recordsOf(r)) {
                keep(MaterialRequestLine::fromJson(o, &error));
                keep(MaterialTransferLine::fromJson(o, &error));
                for (const QJsonValue &line : o.value(QLatin1String("items")).toArray()) {
                    keep(MaterialRequestLine::fromJson(line.toObject(), &error));
                    keep(MaterialTransferLine::fromJson(line.toObject(), &error));
                }
            }
        },
        // 13: expenses: posting, the posted list, excess cash posting.
        [](const ApiReply &r) {
            keep(ExpenseService::readPostReply(r));
            keep(ExpenseService::readPostedExpenses(r, QStringLiteral("Demo Cashier"), QStringLiteral("cashier@example.com")));
            keep(ExpenseService::readClaimTypes(r));
            keep(ExcessCashPost::readReply(r));
            QString error;
            for (const QJsonObject &o : recordsOf(r))
                keep(PostedExpense::fromJson(o, &error));
        },
        // 14: users, suppliers, taxes and receipt lines.
        [](const ApiReply &r) {
            for (const QJsonObject &o : recordsOf(r)) {
                keep(CachedUser::fromServer(o));
                keep(CachedUser::fromJson(o));
                keep(Supplier::fromJson(o));
                keep(TaxDetail::fromJson(o));
                keep(CartItem::fromJson(o));
            }
        },
        // 15: the pending material-request count.
        [](const ApiReply &r) { keep(InventoryRequestCount::countPendingOn(r.json, QStringLiteral("2026-02-03"))); },
        // 16: a stored catalogue in the compact form, read part by part as
        // the cache reads it; what reads is written and read again.
        [](const ApiReply &r) {
            const std::optional<QList<ItemCatalogueBinary::Part>> parts = ItemCatalogueBinary::parts(r.body);
            std::optional<QList<ItemRecord>> items = ItemCatalogueBinary::decode(r.body);
            if (parts) {
                qsizetype read = 0;
                for (const ItemCatalogueBinary::Part &p : *parts)
                    if (const auto part = ItemCatalogueBinary::decodePart(r.body, p))
                        read += part->size();
                mustHold(!items || read == items->size());
            }
            if (items)
                storeAndReadBack(*items, false);
        },
        // 17: catalogue records from the server, stored and read back.
        [](const ApiReply &r) {
            QList<ItemRecord> items;
            for (const QJsonObject &o : recordsOf(r))
                items.append(ItemRecord::fromJson(o));
            storeAndReadBack(items, true);
        },
        // 18: held sales and queued sales as stored; what reads is written
        // and read again.
        [](const ApiReply &r) {
            const QString text = QString::fromUtf8(r.body);
            for (const QJsonValue &entry : Json::parseArray(r.body)) {
                const QJsonObject stored = HeldTransaction::fromJson(entry.toObject()).toJson(QString());
                mustHold(Json::compact(HeldTransaction::fromJson(stored).toJson(QString())) == Json::compact(stored));
            }
            if (const std::optional<QJsonObject> record = PendingTransaction::decode(text)) {
                keep(PendingTransaction::normalised(*record));
                const QString written = PendingTransaction::encode(*record);
                const std::optional<QJsonObject> again = PendingTransaction::decode(written);
                mustHold(again && PendingTransaction::encode(*again) == written);
            }
        },
    };
    return all;
}

} // namespace

int answerReaderCount()
{
    return int(readers().size());
}

QByteArray compactCatalogueSeed(const QByteArray &answerBody)
{
    QList<ItemRecord> items;
    for (const QJsonObject &o : recordsOf(replyOf(answerBody)))
        items.append(ItemRecord::fromJson(o));
    return char(kCompactCatalogueReader) + ItemCatalogueBinary::encode(items);
}

int feedAnswerReaders(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto &all = readers();
    const Reader &reader = all[data[0] % all.size()];
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    reader(replyOf(body));
    return 0;
}

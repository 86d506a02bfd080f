#include "core/purchasing/ProcurementState.h"

#include "core/api/ApiClient.h"
#include "core/api/ReadFailure.h"
#include "core/format/Json.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/purchasing/PurchaseEvents.h"
#include "core/session/SessionInfo.h"
#include "core/storage/PreferenceStore.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

const QString kModesFunction = QStringLiteral("payment_entry.mode_of_payment");
const QString kSuppliersFunction = QStringLiteral("stock.items_supplier.fetch_items_and_suppliers");
const QString kInvoicesFunction = QStringLiteral("item_doc.purchase_invoice_repo.get_purchase_invoices_for_supplier");
const QString kBalancesFunction = QStringLiteral("statement.customer_balance.get_party_outstandings_with_items_and_company");

constexpr qint64 kSupplierCacheSeconds = 86400;

// Why a call failed: transport failures, refusals and undecodable bodies.
QString failureText(const ApiReply &reply)
{
    if (reply.answeredWithStatus())
        return QStringLiteral("the server answered HTTP %1").arg(reply.httpStatus);
    return reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage;
}

bool transportFailed(const ApiReply &reply)
{
    return !reply.ok() && !reply.answeredWithStatus();
}

QString zonelessIso(const QDateTime &t)
{
    return QDateTime(t.date(), t.time()).toString(Qt::ISODateWithMs);
}

} // namespace

ProcurementState::ProcurementState(Services services, QString baseUrl, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_baseUrl(std::move(baseUrl))
{
    const QDate today = m_services.clock.today();
    const QDate first(today.year(), today.month(), 1);
    m_fromDate = QDateTime(first, QTime(0, 0));
    m_toDate = QDateTime(first.addMonths(1).addDays(-1), QTime(0, 0));
}

QStringList ProcurementState::fallbackPaymentModes()
{
    return {QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer")};
}

ApiRequest ProcurementState::request(const QString &function) const
{
    ApiRequest req = ApiRequest::get(function, CredentialStyle::Token);
    req.contentTypeJson = false;
    req.baseUrl = m_baseUrl;
    req.credentials = m_services.session.apiCredentials();
    req.timeout = kReadTimeout;
    return req;
}

QCoro::Task<> ProcurementState::open()
{
    QPointer<ProcurementState> self(this);
    co_await loadCachedSuppliers();
    if (!self)
        co_return;
    m_isLoading = true;
    Q_EMIT changed();
    co_await loadCachedInvoices();
    if (!self)
        co_return;
    // Tasks start at once: all four are in flight together.
    QCoro::Task<> suppliers = fetchSuppliersAndItems();
    QCoro::Task<> modes = fetchPaymentModes();
    QCoro::Task<bool> invoices = fetchInvoices();
    QCoro::Task<bool> balances = fetchSupplierBalances();
    co_await suppliers;
    co_await modes;
    co_await invoices;
    co_await balances;
    if (!self)
        co_return;
    m_isLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> ProcurementState::loadCachedSuppliers()
{
    PreferenceStore &prefs = m_services.prefs;
    const std::optional<QString> time = prefs.getString(QLatin1String(kLastSupplierFetchTimeKey));
    if (time) {
        const QDateTime t = QDateTime::fromString(*time, Qt::ISODateWithMs);
        if (!t.isValid()) {
            qCWarning(lcPurchasing).noquote() << LogSym::Warn << "Error loading cached suppliers:"
                                              << "the fetch time does not read as a date-time";
            co_return;
        }
        m_lastSupplierFetchTime = t;
    }
    const std::optional<QStringList> cached = prefs.getStringList(QLatin1String(kCachedSuppliersKey));
    QList<Supplier> suppliers;
    for (const QString &element : cached.value_or(QStringList())) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(element.toUtf8(), &error);
        if (!doc.isObject()) {
            qCWarning(lcPurchasing).noquote() << LogSym::Warn << "Error parsing cached supplier:"
                                              << (error.error != QJsonParseError::NoError ? error.errorString()
                                                                                          : QStringLiteral("not an object"));
            continue;
        }
        suppliers.append(Supplier::fromJson(doc.object()));
    }
    if (!suppliers.isEmpty()) {
        m_cachedSuppliers = suppliers;
        m_suppliers = suppliers;
        Q_EMIT changed();
    }
    co_return;
}

QCoro::Task<> ProcurementState::loadCachedInvoices()
{
    QPointer<ProcurementState> self(this);
    std::optional<QString> text = co_await m_services.prefs.getStringAsync(QLatin1String(kCachedInvoicesKey));
    if (!self || !text)
        co_return;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    QList<PurchaseInvoiceRecord> invoices;
    bool sound = doc.isArray();
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject()) {
            sound = false;
            break;
        }
        invoices.append(v.toObject());
    }
    if (!sound) {
        qCWarning(lcPurchasing).noquote() << LogSym::Warn << "Error loading cached invoices:" << "not a list of invoices";
        co_return;
    }
    m_invoices = invoices;
    m_sorted.reset();
    Q_EMIT changed();
}

QCoro::Task<> ProcurementState::fetchPaymentModes()
{
    QPointer<ProcurementState> self(this);
    ApiRequest req = request(kModesFunction);
    ApiReply reply = co_await m_services.api.send(std::move(req));
    if (!self)
        co_return;
    if (reply.answeredWithStatus()) {
        qCWarning(lcPurchasing).noquote() << LogSym::Warn << "Payment modes not loaded: status" << reply.httpStatus;
        co_return;
    }
    const QJsonValue message = reply.message();
    if (reply.ok() && message.isUndefined()) {
        m_paymentModes = fallbackPaymentModes();
    } else if (reply.ok() && message.isArray()) {
        QStringList modes;
        for (const QJsonValue &v : message.toArray())
            modes.append(Json::text(v.toObject().value(QLatin1String("name"))));
        m_paymentModes = modes;
    } else {
        qCWarning(lcPurchasing).noquote() << LogSym::Warn << "Error fetching payment modes:"
                                          << (reply.ok() ? QStringLiteral("the modes are not a list") : failureText(reply));
        m_paymentModes = fallbackPaymentModes();
    }
    Q_EMIT changed();
}

QCoro::Task<> ProcurementState::fetchSuppliersAndItems()
{
    QPointer<ProcurementState> self(this);
    ApiRequest req = request(kSuppliersFunction);
    ApiReply reply = co_await m_services.api.send(std::move(req));
    if (!self)
        co_return;
    if (reply.answeredWithStatus()) {
        m_supplierFailure = ReadFailure::text(reply);
        Q_EMIT changed();
        co_return;
    }
    auto fail = [](const QString &why) {
        qCWarning(lcPurchasing).noquote() << LogSym::Error << "Error fetching suppliers and items:" << why;
    };
    if (transportFailed(reply) || !reply.message().isObject()) {
        fail(transportFailed(reply) ? failureText(reply) : QStringLiteral("the reply has no message"));
        m_supplierFailure = transportFailed(reply) ? ReadFailure::text(reply) : ReadFailure::unreadable();
        Q_EMIT changed();
        co_return;
    }
    const QJsonObject message = reply.messageObject();
    const QJsonValue suppliers = message.value(QLatin1String("suppliers"));
    if (suppliers.isArray()) {
        QList<Supplier> list;
        for (const QJsonValue &v : suppliers.toArray()) {
            const QString name = Json::text(v);
            list.append(Supplier{name, name});
        }
        m_suppliers = list;
        m_supplierFailure.clear();
        Q_EMIT changed();
        if (!isCacheValid() || m_cachedSuppliers.isEmpty())
            saveSuppliersToCache(m_suppliers);
    }
    const QJsonValue items = message.value(QLatin1String("items"));
    if (items.isObject()) {
        const QJsonObject byCode = items.toObject();
        QList<PurchaseItem> list;
        for (auto it = byCode.constBegin(); it != byCode.constEnd(); ++it) {
            QString error;
            std::optional<PurchaseItem> item = PurchaseItem::fromJson(it.key(), it.value(), &error);
            if (!item) {
                fail(error);
                co_return;
            }
            list.append(*item);
        }
        m_items = list;
        Q_EMIT changed();
        qCInfo(lcPurchasing).noquote() << LogSym::Ok << "Loaded" << list.size() << "items";
    }
}

bool ProcurementState::isCacheValid() const
{
    if (!m_lastSupplierFetchTime)
        return false;
    const qint64 age = m_lastSupplierFetchTime->secsTo(m_services.clock.now());
    return age >= 0 && age < kSupplierCacheSeconds;
}

void ProcurementState::saveSuppliersToCache(const QList<Supplier> &suppliers)
{
    QStringList texts;
    for (const Supplier &s : suppliers)
        texts.append(QString::fromUtf8(QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact)));
    PreferenceStore &prefs = m_services.prefs;
    if (!prefs.setStringList(QLatin1String(kCachedSuppliersKey), texts)
        || !prefs.setString(QLatin1String(kLastSupplierFetchTimeKey), zonelessIso(m_services.clock.now())))
        qCWarning(lcPurchasing).noquote() << LogSym::Warn << "Error saving suppliers to cache:" << "the write failed";
}

QCoro::Task<bool> ProcurementState::fetchInvoices()
{
    QPointer<ProcurementState> self(this);
    const quint64 generation = ++m_invoiceGeneration;
    ++m_invoiceFetchesRunning;
    Q_EMIT changed();

    ApiRequest req = request(kInvoicesFunction);
    req.withQuery(QStringLiteral("from_date"), m_fromDate.date().toString(QStringLiteral("yyyy-MM-dd")));
    req.withQuery(QStringLiteral("to_date"), m_toDate.date().toString(QStringLiteral("yyyy-MM-dd")));
    ApiReply reply = co_await m_services.api.send(std::move(req));
    if (!self)
        co_return false;
    --m_invoiceFetchesRunning;

    const QJsonValue message = reply.message();
    const bool readable = reply.ok() && (message.isObject() || message.isUndefined() || message.isNull());
    // A newer fetch (another range) is out: this answer would show the wrong range.
    if (generation != m_invoiceGeneration) {
        Q_EMIT changed();
        co_return readable;
    }
    m_invoiceFailure.clear();
    if (reply.ok()) {
        if (readable) {
            QList<PurchaseInvoiceRecord> list;
            const QJsonObject groups = message.toObject();
            for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
                for (const QJsonValue &v : it.value().toObject().value(QLatin1String("invoices")).toArray()) {
                    PurchaseInvoiceRecord invoice = v.toObject();
                    invoice.insert(QStringLiteral("supplier_name"), it.key());
                    list.append(invoice);
                }
            }
            m_invoices = list;
            m_sorted.reset();
            cacheInvoices();
            if (m_selectedInvoice) {
                // The reloaded record of the same invoice, so a payment shows its new
                // state; none when the invoice is no longer in the list.
                const QJsonValue name = m_selectedInvoice->value(QLatin1String("invoice_name"));
                std::optional<PurchaseInvoiceRecord> reloaded;
                for (const PurchaseInvoiceRecord &inv : std::as_const(m_invoices))
                    if (!name.isUndefined() && inv.value(QLatin1String("invoice_name")) == name) {
                        reloaded = inv;
                        break;
                    }
                m_selectedInvoice = reloaded;
            } else {
                const QList<PurchaseInvoiceRecord> sorted = sortedInvoices();
                if (!sorted.isEmpty())
                    m_selectedInvoice = sorted.first();
            }
        } else {
            m_invoiceFailure = ReadFailure::unreadable();
            qCWarning(lcPurchasing).noquote() << LogSym::Error << "Error fetching invoices:" << "the answer holds no invoices";
        }
    } else {
        m_invoiceFailure = ReadFailure::text(reply);
        qCWarning(lcPurchasing).noquote() << LogSym::Error << "Error fetching invoices:" << failureText(reply);
    }
    Q_EMIT changed();
    co_return readable;
}

void ProcurementState::cacheInvoices()
{
    QJsonArray array;
    for (const PurchaseInvoiceRecord &inv : std::as_const(m_invoices))
        array.append(inv);
    if (!m_services.prefs.setString(QLatin1String(kCachedInvoicesKey),
                                    QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))))
        qCWarning(lcPurchasing).noquote() << LogSym::Warn << "Error caching invoices:" << "the write failed";
}

QCoro::Task<bool> ProcurementState::fetchSupplierBalances()
{
    QPointer<ProcurementState> self(this);
    const quint64 generation = ++m_balanceGeneration;
    ++m_balanceFetchesRunning;
    Q_EMIT changed();
    ApiRequest req = request(kBalancesFunction);
    ApiReply reply = co_await m_services.api.send(std::move(req));
    if (!self)
        co_return false;
    --m_balanceFetchesRunning;
    if (!reply.ok()) {
        m_balanceFailure = ReadFailure::text(reply);
        qCWarning(lcPurchasing).noquote() << LogSym::Error << "Error fetching supplier balances:" << failureText(reply);
        Q_EMIT changed();
        co_return false;
    }
    m_balanceFailure.clear();
    // A newer fetch is out (a payment's reload): it brings the later balances.
    if (generation != m_balanceGeneration) {
        Q_EMIT changed();
        co_return true;
    }
    QHash<QString, double> balances;
    for (const QJsonValue &v : reply.messageObject().value(QLatin1String("suppliers")).toArray()) {
        const QJsonObject row = v.toObject();
        const QJsonValue name = row.value(QLatin1String("supplier_name"));
        balances.insert(name.isUndefined() || name.isNull() ? QString() : Json::text(name),
                        Json::number(row.value(QLatin1String("balance"))));
    }
    m_supplierBalances = balances;
    m_balancesLoaded = true;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<bool> ProcurementState::refreshData()
{
    QPointer<ProcurementState> self(this);
    const bool invoices = co_await fetchInvoices();
    if (!self)
        co_return false;
    const bool balances = co_await fetchSupplierBalances();
    co_return invoices && balances;
}

void ProcurementState::follow(PurchaseEvents &events)
{
    connect(&events, &PurchaseEvents::booksChanged, this, [this] { reloadAfterChange(); });
}

QCoro::Task<> ProcurementState::reloadAfterChange()
{
    QPointer<ProcurementState> self(this);
    const bool reloaded = co_await refreshData();
    if (self)
        Q_EMIT followedChange(reloaded);
}

QCoro::Task<bool> ProcurementState::setDateRange(const QDateTime &from, const QDateTime &to)
{
    m_fromDate = from;
    m_toDate = to;
    Q_EMIT changed();
    // The state outlives the fetch, or the fetch stops at its guard.
    const bool loaded = co_await fetchInvoices();
    co_return loaded;
}

QString ProcurementState::reloadFailureText() const
{
    QStringList what;
    QStringList why;
    if (!m_invoiceFailure.isEmpty()) {
        what << QStringLiteral("the invoices");
        why << m_invoiceFailure;
    }
    if (!m_balanceFailure.isEmpty()) {
        what << QStringLiteral("the supplier balances");
        if (!why.contains(m_balanceFailure))
            why << m_balanceFailure;
    }
    if (what.isEmpty())
        return {};
    return QStringLiteral("Could not refresh ") + what.join(QStringLiteral(" and ")) + QStringLiteral(". ")
        + why.join(u' ');
}

void ProcurementState::setSelectedTab(int tab)
{
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    Q_EMIT changed();
}

QList<QJsonObject> ProcurementState::paymentModeMaps() const
{
    QList<QJsonObject> maps;
    for (const QString &mode : m_paymentModes) {
        QJsonObject map;
        map.insert(QStringLiteral("name"), mode);
        maps.append(map);
    }
    return maps;
}

void ProcurementState::setSearchText(const QString &text)
{
    m_searchQuery = text.toLower();
    m_sorted.reset();
    Q_EMIT changed();
}

void ProcurementState::selectInvoice(const PurchaseInvoiceRecord &invoice)
{
    m_selectedInvoice = invoice;
    Q_EMIT changed();
}

QList<PurchaseInvoiceRecord> ProcurementState::filteredInvoices() const
{
    return PurchaseInvoice::filtered(m_invoices, m_searchQuery);
}

QList<PurchaseInvoiceRecord> ProcurementState::sortedInvoices() const
{
    if (!m_sorted)
        m_sorted = PurchaseInvoice::sorted(filteredInvoices());
    return *m_sorted;
}

QList<Supplier> ProcurementState::filteredSuppliers() const
{
    if (m_searchQuery.isEmpty())
        return m_suppliers;
    QList<Supplier> out;
    for (const Supplier &s : m_suppliers)
        if (s.supplierName.toLower().contains(m_searchQuery) || s.name.toLower().contains(m_searchQuery))
            out.append(s);
    return out;
}

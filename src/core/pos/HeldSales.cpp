#include "core/pos/HeldSales.h"

#include "core/format/Json.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/pos/PosState.h"
#include "core/pos/SalesBeingPosted.h"
#include "core/storage/PreferenceStore.h"

#include <QJsonDocument>

namespace {
const QString kStoreKey = QString::fromLatin1(HeldSales::kStoreKey);
const QString kUnreadableKey = QString::fromLatin1(HeldSales::kUnreadableKey);
const QString kCustomer = QStringLiteral("customer");
const QString kCustomerName = QStringLiteral("customer_name");

QString printName(const ItemRecord &item)
{
    if (!item.itemName.isEmpty())
        return item.itemName;
    if (!item.itemCode.isEmpty())
        return item.itemCode;
    return QStringLiteral("Unknown Item");
}
} // namespace

HeldSales::HeldSales(PosState &state, PreferenceStore &prefs, Clock &clock, Notifier *notifier,
                     std::function<QString()> defaultCustomer, SalesBeingPosted *posting, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_prefs(prefs)
    , m_clock(clock)
    , m_notifier(notifier)
    , m_defaultCustomer(std::move(defaultCustomer))
{
    if (!posting) {
        m_ownPosting = std::make_unique<SalesBeingPosted>(prefs, clock);
        posting = m_ownPosting.get();
    }
    m_posting = posting;
    m_posting->open(this);
}

HeldSales::~HeldSales()
{
    close();
}

void HeldSales::close()
{
    m_closed = true;
    if (m_posting)
        m_posting->close(this);
}

void HeldSales::notifySuccess(const QString &message, int durationMs)
{
    if (m_notifier)
        m_notifier->success(message, durationMs);
}

void HeldSales::notifyError(const QString &message, int durationMs)
{
    if (m_notifier)
        m_notifier->error(message, durationMs);
}

bool HeldSales::isReadable(const QJsonValue &entry)
{
    if (!entry.isObject())
        return false;
    const QJsonValue items = entry.toObject().value(QLatin1String("items"));
    if (items.isUndefined() || items.isNull())
        return true;
    if (!items.isArray())
        return false;
    const QJsonArray lines = items.toArray();
    for (const QJsonValue &line : lines)
        if (!line.isObject())
            return false;
    return true;
}

// ---------------------------------------------------------------- store

int HeldSales::loadHeldTransactionsFromPrefs(const QList<QJsonObject> &customers)
{
    m_loaded = true;
    const std::optional<QString> text = m_prefs.getString(kStoreKey);
    if (!text)
        return 0;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray()) {
        qCWarning(lcPos).noquote() << LogSym::Error << "Error loading held transactions:"
                                   << (parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                                    : QStringLiteral("not a list"));
        m_unparsable = *text;
        return 0;
    }

    QList<HeldTransaction> held;
    m_unreadable = QJsonArray();
    const QJsonArray stored = doc.array();
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QJsonValue entry = stored.at(i);
        if (!isReadable(entry)) {
            qCWarning(lcPos).noquote() << LogSym::Error << "Error loading held transactions: entry" << i
                                       << "cannot be read; it is kept as stored";
            m_unreadable.append(entry);
            continue;
        }
        QJsonObject o = entry.toObject();
        // Written for the post under way, and written again by every save until it settles.
        if (m_posting && m_posting->contains(Json::text(o.value(QLatin1String("pendingId")))))
            continue;
        const QJsonValue customer = o.value(kCustomer);
        if (customer.isString()) {
            const QString name = customer.toString();
            QJsonObject match;
            match.insert(kCustomerName, name);
            for (const QJsonObject &c : customers) {
                if (c.value(kCustomerName).toString() == name) {
                    match = c;
                    break;
                }
            }
            o.insert(kCustomer, match);
        }
        held.append(HeldTransaction::fromJson(o));
    }
    const int restored = static_cast<int>(held.size());
    // Sales held before the stored ones were read stay, after them.
    held.append(m_state.heldTransactions());
    m_state.setHeldTransactions(std::move(held));
    qCInfo(lcPos).noquote() << LogSym::Ok << "Loaded" << restored << "held transactions";
    return restored;
}

QJsonObject HeldSales::savedForm(const HeldTransaction &held, const QString &defaultCustomer, qint64 now)
{
    QJsonObject o = held.toJson(defaultCustomer);
    if (held.timestamp <= 0)
        o.insert(QStringLiteral("timestamp"), now);
    return o;
}

QJsonArray HeldSales::savedList(const QList<HeldTransaction> &held) const
{
    const QString defaultCustomer = m_defaultCustomer ? m_defaultCustomer() : QString();
    const qint64 now = m_clock.nowMs();
    QJsonArray list;
    for (const HeldTransaction &h : held)
        list.append(savedForm(h, defaultCustomer, now));
    if (m_posting)
        for (const HeldTransaction &h : m_posting->sales())
            list.append(savedForm(h, defaultCustomer, now));
    for (const QJsonValue &kept : m_unreadable)
        list.append(kept);
    return list;
}

bool HeldSales::write(const QJsonArray &list)
{
    // Signed out: the list in memory is no longer the screen's.
    if (m_closed)
        return false;
    if (m_unparsable) {
        // Moved aside before it is replaced, never lost.
        QStringList aside = m_prefs.getStringList(kUnreadableKey).value_or(QStringList());
        aside.append(*m_unparsable);
        if (!m_prefs.setStringList(kUnreadableKey, aside)) {
            qCWarning(lcPos).noquote() << LogSym::Error
                                       << "Error saving held transactions: the unreadable list could not be set aside";
            return false;
        }
        m_unparsable.reset();
    }
    const bool stored = m_prefs.setString(kStoreKey, QString::fromUtf8(Json::compact(list)));
    if (!stored)
        qCWarning(lcPos).noquote() << LogSym::Error << "Error saving held transactions";
    // Each write is the whole list: one that went through leaves nothing behind.
    if (m_storeLags == stored) {
        m_storeLags = !stored;
        Q_EMIT storeLagChanged();
    }
    return stored;
}

void HeldSales::ensureLoaded()
{
    // Never write over stored sales that were not read yet.
    if (!m_loaded)
        loadHeldTransactionsFromPrefs({});
}

bool HeldSales::saveHeldTransactionsToPrefs()
{
    ensureLoaded();
    return write(savedList(m_state.heldTransactions()));
}

// ---------------------------------------------------------------- operations

bool HeldSales::holdTransaction(const QJsonObject &customer, bool isHeldCreditSale)
{
    if (m_state.isCartLocked())
        return false;
    if (m_state.isCartEmpty()) {
        notifyError(QStringLiteral("Your cart is empty!"), 2000);
        return false;
    }
    HeldTransaction held;
    held.total = m_state.calculateTotal();
    held.customer = customer;
    held.isCreditSale = isHeldCreditSale;
    held.invoiceDiscount = m_state.invoiceDiscount();
    held.timestamp = m_clock.nowMs();
    held.pendingId = m_state.cartPendingId();
    // A sale that may be on the server already stays marked so: loading it
    // asks first, and clearing it gives no stock back.
    held.mayBeRecorded = m_state.cartMayBeRecorded();
    held.unansweredPostAt = m_state.cartUnansweredPostAt();
    if (held.mayBeRecorded && m_inCart && m_inCart->pendingId == held.pendingId) {
        // Its card keeps saying why, and the day of the sale is where its
        // records are looked for.
        held.timestamp = m_inCart->timestamp > 0 ? m_inCart->timestamp : held.timestamp;
        held.error = m_inCart->error;
        held.errorStored = !held.error.isEmpty();
    }
    held.items = m_state.cartItems();
    // Stored first: a sale announced as held must still be there after a restart.
    ensureLoaded();
    QList<HeldTransaction> all = m_state.heldTransactions();
    all.append(held);
    if (!write(savedList(all))) {
        notifyError(QString::fromLatin1(kHoldFailed), 4000);
        return false;
    }
    m_state.takeCartAfterSale();
    m_state.appendHeldTransaction(std::move(held));
    m_inCart.reset();
    notifySuccess(QStringLiteral("Transaction held successfully"), 2000);
    return true;
}

bool HeldSales::saveCurrentCartToHeldTransactions(const QString &message, double total, const QJsonObject &customer,
                                                  bool isCreditSale, const QString &pendingId,
                                                  const QJsonObject &checkoutData)
{
    HeldTransaction held;
    held.total = total;
    held.customer = customer;
    held.isCreditSale = isCreditSale;
    held.invoiceDiscount = m_state.invoiceDiscount();
    held.error = message;
    held.pendingId = pendingId;
    held.checkoutData = checkoutData;
    held.mayBeRecorded = m_state.cartMayBeRecorded();
    held.unansweredPostAt = m_state.cartUnansweredPostAt();
    held.items = m_state.takeCartAfterSale();
    return parkSale(std::move(held));
}

bool HeldSales::parkSale(HeldTransaction held)
{
    ensureLoaded();
    held.timestamp = m_clock.nowMs();
    // The reason stays with the stored sale: after a restart its card still reads "Failed" with it.
    held.errorStored = !held.error.isEmpty();
    for (CartItem &line : held.items)
        line.extra.insert(QStringLiteral("print_name"), printName(line.item));
    if (!held.pendingId.isEmpty() && m_posting)
        m_posting->take(held.pendingId);
    m_state.appendHeldTransaction(std::move(held));
    return saveHeldTransactionsToPrefs();
}

bool HeldSales::recordPostStarting(HeldTransaction sale)
{
    if (m_closed || !m_posting)
        return false;
    ensureLoaded();
    sale.error = QString::fromLatin1(kClosedDuringPost);
    sale.errorStored = true;
    // Found after a close or crash, nobody can tell whether the server had it.
    sale.mayBeRecorded = true;
    sale.unansweredPostAt = m_clock.nowMs();
    if (sale.timestamp <= 0)
        sale.timestamp = sale.unansweredPostAt;
    for (CartItem &line : sale.items)
        line.extra.insert(QStringLiteral("print_name"), printName(line.item));
    const QString id = sale.pendingId;
    m_posting->add(std::move(sale));
    if (!saveHeldTransactionsToPrefs()) {
        m_posting->take(id);
        return false;
    }
    return true;
}

bool HeldSales::recordPostSettled(const QString &pendingId, bool posted)
{
    const bool noted = posted && m_prefs.recordSent(kStoreKey, pendingId);
    if (!m_posting || !m_posting->take(pendingId))
        return !posted || noted;
    return saveHeldTransactionsToPrefs() || noted;
}

bool HeldSales::isPosting(const QString &pendingId) const
{
    return m_posting && m_posting->contains(pendingId);
}

bool HeldSales::settle(const QString &pendingId, std::optional<HeldTransaction> parked)
{
    if (m_closed)
        return false;
    ensureLoaded();
    QList<HeldTransaction> held = m_state.heldTransactions();
    const qsizetype removed =
        pendingId.isEmpty() ? 0 : held.removeIf([&pendingId](const HeldTransaction &h) { return h.pendingId == pendingId; });
    if (parked) {
        for (CartItem &line : parked->items)
            line.extra.insert(QStringLiteral("print_name"), printName(line.item));
        held.append(std::move(*parked));
    }
    // Recounted: this screen's catalogue has never counted the parked lines.
    if (removed > 0 || parked)
        m_state.setHeldTransactions(std::move(held));
    return saveHeldTransactionsToPrefs();
}

int HeldSales::loadedPosition(int position)
{
    // Stored sales not read yet come in ahead of the ones in the list.
    const qsizetype before = m_state.heldTransactions().size();
    ensureLoaded();
    return position + static_cast<int>(m_state.heldTransactions().size() - before);
}

QList<HeldTransaction> HeldSales::without(int position) const
{
    QList<HeldTransaction> rest = m_state.heldTransactions();
    rest.removeAt(position);
    return rest;
}

std::optional<HeldTransaction> HeldSales::loadHeldTransaction(int position)
{
    if (m_closed || m_state.isCartLocked() || position < 0 || position >= m_state.heldTransactions().size())
        return std::nullopt;
    // Stored first: a sale taken into the cart while the store still holds it
    // would come back as held at the next start, and could be sold twice.
    position = loadedPosition(position);
    if (!write(savedList(without(position)))) {
        notifyError(QString::fromLatin1(kLoadFailed), 4000);
        return std::nullopt;
    }
    std::optional<HeldTransaction> held = m_state.takeHeldTransactionIntoCart(position);
    if (!held)
        return std::nullopt;
    m_inCart = *held;
    m_inCart->items.clear();
    m_inCart->checkoutData = {};
    notifySuccess(QStringLiteral("Transaction loaded successfully"), 2000);
    return held;
}

bool HeldSales::removeRecordedSale(int position)
{
    if (m_closed || position < 0 || position >= m_state.heldTransactions().size())
        return false;
    position = loadedPosition(position);
    // Stored first: a sale announced as gone must not come back at the next start.
    if (!write(savedList(without(position)))) {
        notifyError(QString::fromLatin1(kRemoveFailed), 4000);
        return false;
    }
    m_state.takeRecordedHeldTransaction(position);
    Q_EMIT stockOutOfDate();
    notifySuccess(QStringLiteral("The sale was removed from Held sales: the server has it"), 3000);
    return true;
}

bool HeldSales::clearAllHeldTransactions(QString *error)
{
    ensureLoaded();
    // Stored first: a refused write must not leave sales given back in memory
    // that come back from the store at the next start.
    if (!write(savedList({}))) {
        const QString text = QStringLiteral("the held sales could not be saved");
        if (error)
            *error = text;
        notifyError(QStringLiteral("Error clearing transactions: ") + text, 3000);
        return false;
    }
    if (m_state.clearHeldTransactionsGivingStockBack())
        Q_EMIT stockOutOfDate();
    return true;
}

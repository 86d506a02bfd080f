#pragma once

#include "core/transfers/StockSelectItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

class ItemFetchService;
class Notifier;
class SessionInfo;

// The selectable stock items of one opening of a request or transfer form:
// taken from the catalogue service's memory, or downloaded when that is
// empty, and turned into StockSelectItems for the user's cost centre. The
// form owns it; once the form is gone a late result changes nothing.
class StockItemLoader : public QObject
{
    Q_OBJECT
public:
    StockItemLoader(ItemFetchService &items, const SessionInfo &session, Notifier *notifier, WarehouseKey key,
                    QObject *parent = nullptr);

    // Starts loading and returns without waiting for a download: the
    // catalogue in memory, unless a stock change made here has put it out of
    // date or it is empty; then the figures of a download.
    void loadStockData();
    // Waits for a download already running and takes its figures when they
    // are current; otherwise downloads. When that fails, the catalogue in
    // memory (out of date) is still offered after the failure is told.
    QCoro::Task<> fetchItemsFromServer();
    // Builds the list on a worker, then clears the loading flag. `errorPrefix`
    // heads the notification when the list cannot be read.
    QCoro::Task<> processItemsData(QList<ItemRecord> catalogue, QString errorPrefix);

    const QList<StockSelectItem> &stockItems() const { return m_stockItems; }
    // The codes and the names of stockItems() in lower case, in the same order.
    const QStringList &lowerCodes() const { return m_lowerCodes; }
    const QStringList &lowerNames() const { return m_lowerNames; }
    QString userCostCenter() const { return m_userCostCenter; }
    bool isLoading() const { return m_isLoading; }
    // Why the last download could not bring the items, in plain words;
    // empty once they were read. With stockItems() empty nothing could be
    // read; otherwise they are the catalogue in memory, from the last load.
    QString readError() const { return m_readError; }
    // "Try Again": downloads the items anew.
    QCoro::Task<> reloadItems();
    const StockSelectItem &find(const QString &itemCode) const { return StockSelectItems::find(m_stockItems, itemCode); }

    // Replaces the list (tests and the processing itself).
    void setStockItems(QList<StockSelectItem> items);

Q_SIGNALS:
    // The list or the loading flag changed: redraw.
    void changed();

private:
    void setLoading(bool loading);

    ItemFetchService &m_items;
    const SessionInfo &m_session;
    Notifier *m_notifier;
    WarehouseKey m_key;
    QList<StockSelectItem> m_stockItems;
    QStringList m_lowerCodes;
    QStringList m_lowerNames;
    QString m_userCostCenter;
    bool m_isLoading = false;
    QString m_readError;
};

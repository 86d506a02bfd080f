#pragma once

#include "core/catalogue/BarcodeIndex.h"

#include <QObject>
#include <QString>

class Notifier;
class PosState;

// Puts one unit of the scanned item on the cart: the item whose barcode, item
// code or unit barcode equals the scanned text (the first in catalogue order),
// in the unit that barcode names (else the item's first unit), after checking
// its price and the local stock. A scan opens no dialog; every outcome is a
// notification.
//
// The look-up goes through the catalogue's barcode index, built with the rest
// of its index whenever the page's catalogue is replaced (off the event loop
// when the screen loads one), so a scan costs the same with 50 items or 50,000.
class BarcodeScanHandler : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Dropped,           // another scan was being handled
        NotFound,
        NoUnits,
        NoPrice,
        OutOfStock,
        InsufficientStock,
        Refused,           // the cart refused the line (and said why)
        Added,             // a new line, or a non-stock line added to again
        Increased,         // one unit more on the existing line
    };
    struct Result
    {
        Outcome outcome = Outcome::NotFound;
        int itemIndex = -1; // catalogue position of the item found
        QString message;    // the notification shown
    };

    static constexpr const char *kCartLocked = "Please wait: the sale is being processed.";

    explicit BarcodeScanHandler(PosState &state, Notifier *notifier = nullptr, QObject *parent = nullptr);

    const BarcodeIndex &index() const;
    // One scan at a time; the scan button shows it as busy.
    bool isProcessingScan() const { return m_isProcessingScan; }

    Result handleBarcodeScan(const QString &text);

Q_SIGNALS:
    void processingChanged(bool busy);

private:
    Result scan(const QString &text);
    Result fail(Outcome outcome, int itemIndex, const QString &message, int durationMs);
    void setProcessing(bool busy);

    PosState &m_state;
    Notifier *m_notifier;
    bool m_isProcessingScan = false;
};

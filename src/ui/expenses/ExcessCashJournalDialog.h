#pragma once

#include "core/expenses/ExcessCashJournal.h"
#include "ui/style/Icons.h"
#include "ui/widgets/BarrierDialog.h"

#include <QHash>
#include <QJsonObject>
#include <qcorotask.h>

struct AppContext;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;
class ElidedLabel;

// The read-only popup of one excess-cash journal entry: amount, journal
// entry, cost centre, poster, posting date and its account rows. Calls no
// server and changes nothing.
class ExcessCashDetailsPopup : public BarrierDialog
{
    Q_OBJECT
public:
    ExcessCashDetailsPopup(QWidget *context, QJsonObject entry, ExcessCashJournal::CurrencyFormatter formatCurrency);

    const ExcessCashJournal::Details &details() const { return m_details; }
    // The value of an information row ("Journal Entry", "Cost Center", ...).
    ElidedLabel *infoValue(const QString &label) const;
    QLabel *amountLabel() const { return m_amountLabel; }
    // The account-row cards, in list order (none when the card is left out).
    QList<QWidget *> accountCards() const { return m_accountCards; }
    QPushButton *doneButton() const { return m_done; }
    QPushButton *closeButton() const { return m_close; }
    QToolButton *headerCloseButton() const { return m_headerClose; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void fit();
    QWidget *buildInfoRow(Icons::Glyph icon, const QString &label, const QString &value, QWidget *parent);
    QWidget *buildAccountCard(const ExcessCashJournal::AccountRow &row, QWidget *parent);

    ExcessCashJournal::CurrencyFormatter m_formatCurrency;
    ExcessCashJournal::Details m_details;
    QLabel *m_amountLabel = nullptr;
    QHash<QString, ElidedLabel *> m_infoValues;
    QList<QWidget *> m_accountCards;
    QPushButton *m_done = nullptr;
    QPushButton *m_close = nullptr;
    QToolButton *m_headerClose = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    double m_scale = 1.0; // of the opening zoom
};

// Opens the popup over `context`'s window (a click outside closes it) and
// completes when it has closed.
QCoro::Task<> showExcessCashDetailsPopup(QWidget *context, AppContext &app, QJsonObject entry,
                                         ExcessCashJournal::CurrencyFormatter formatCurrency);

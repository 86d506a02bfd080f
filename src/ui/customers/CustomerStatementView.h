#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class LastLoadNote;
class ReadFailedView;
class QLineEdit;
class QListView;
class QScrollArea;
class QPushButton;
class QStackedWidget;
class QToolButton;
class StatementCardModel;
class StatementCardDelegate;

// The body of the balances dialog in statement mode: the customer and period,
// the period card, the search card, the summary of the statement figures, the
// invoices and payments tabs and the cards of the chosen tab. It only shows
// what the dialog hands it; the search text and the tab are its own.
class CustomerStatementView : public QWidget
{
    Q_OBJECT
public:
    struct Data
    {
        std::optional<QString> partyName; // none: no customer selected
        QDateTime start;
        QDateTime end;
        std::optional<QJsonObject> message;
        bool loading = false;
        // The last load failed: why. With a message held, the figures and
        // lists are the last load's; without, there are none.
        QString readError;
        QList<QJsonObject> visibleInvoices;
        QList<QJsonObject> visiblePayments;
    };

    explicit CustomerStatementView(QWidget *parent = nullptr);

    void setData(const Data &data);

    QLineEdit *searchField() const { return m_search; }
    QString searchText() const;
    // Empties the search field (the change is reported like any other).
    void clearSearch();
    int currentTab() const { return m_tab; }
    void setCurrentTab(int tab);

    // "MMM d, yyyy": Jan 5, 2025.
    static QString periodDate(const QDateTime &d);

Q_SIGNALS:
    void editPeriodClicked();
    void searchTextChanged(const QString &text);
    // A payment card's print button, with the grouped payment.
    void printPaymentClicked(const QJsonObject &payment);
    // The failed load's "Try Again".
    void retryRequested();

private:
    QWidget *buildSummaryRow(const QString &label, QLabel **value, QLabel **caption, bool isTotal);
    void setSummaryValue(QLabel *caption, QLabel *value, double amount, const QColor &rowColour, bool isTotal);
    void refresh();

    Data m_data;
    int m_tab = 0;

    QStackedWidget *m_pages = nullptr; // 0 no customer, 1 statement
    QScrollArea *m_body = nullptr;     // all below the customer and period
    LastLoadNote *m_lastLoad = nullptr;
    QLabel *m_partyLabel = nullptr;
    QLabel *m_periodLabel = nullptr;
    QLabel *m_rangeLabel = nullptr;
    QToolButton *m_editPeriod = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_resultsLabel = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_bfCaption = nullptr;
    QLabel *m_bfValue = nullptr;
    QLabel *m_invCaption = nullptr;
    QLabel *m_invValue = nullptr;
    QLabel *m_payCaption = nullptr;
    QLabel *m_payValue = nullptr;
    QLabel *m_outCaption = nullptr;
    QLabel *m_outValue = nullptr;
    QPushButton *m_invoicesTab = nullptr;
    QPushButton *m_paymentsTab = nullptr;
    QStackedWidget *m_content = nullptr; // 0 loading, 1 no data, 2 list, 3 empty state, 4 failed load
    ReadFailedView *m_failed = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QListView *m_list = nullptr;
    StatementCardModel *m_invoiceModel = nullptr;
    StatementCardModel *m_paymentModel = nullptr;
    StatementCardDelegate *m_delegate = nullptr;
};

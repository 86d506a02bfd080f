#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

class Clock;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QStandardItemModel;
class QToolButton;
class ReadFailedView;

// The sale's customer field: a type-ahead over the customers in memory.
// Suggestions come 300 ms after the typing stops (all customers for an empty
// text, else those whose name contains it); choosing one selects it. Tapping
// the field empties it while a customer is selected, so that typing starts a
// new search with the current customer as the hint; leaving it restores the
// name, or selects the default (else the first) customer when none is chosen.
class CustomerTypeAhead : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;

    explicit CustomerTypeAhead(Clock *clock, QWidget *parent = nullptr);
    ~CustomerTypeAhead() override;

    void setCustomers(QList<QJsonObject> customers);
    void setDefaultCustomer(const QString &name);
    // Why the customers could not be read (empty: they were). A search that
    // finds nothing then says the list could not be loaded and offers to
    // read it again, never that there is no such customer.
    void setReadError(const QString &reason);
    // Another part of the page chose the customer (a held sale, after a sale).
    void setSelectedCustomer(const QJsonObject &customer);
    QJsonObject selectedCustomer() const { return m_selected; }

    QLineEdit *field() const { return m_field; }
    QListView *suggestionList() const { return m_list; }
    QFrame *suggestionBox() const { return m_box; }
    QLabel *suggestionStatus() const { return m_status; }
    QLabel *defaultBadge() const { return m_badge; }
    QToolButton *clearButton() const { return m_clear; }
    ReadFailedView *readFailedView() const { return m_failed; }
    // Chooses the suggestion at this row of the box.
    void chooseSuggestion(int row);

Q_SIGNALS:
    // The selection changed here (a choice, or the default on leaving the field).
    void customerSelected(const QJsonObject &customer);
    // "Try Again" under a failed read: the page reads the customers again.
    void retryRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> askSuggestions();
    void showSuggestions(const QList<QJsonObject> &matches);
    void placeBox();
    void hideBox();
    void select(const QJsonObject &customer);
    void onFocusLost();
    void refreshDecorations();

    Clock *m_clock;
    QList<QJsonObject> m_customers;
    QString m_defaultCustomer;
    QJsonObject m_selected;
    quint64 m_generation = 0;

    QLineEdit *m_field;
    QToolButton *m_clear;
    QLabel *m_badge;
    QPointer<QFrame> m_box; // lives on the window, above the page
    QLabel *m_status;
    QLabel *m_statusHint;
    QListView *m_list;
    QStandardItemModel *m_model;
    ReadFailedView *m_failed = nullptr;
    QString m_readError;
};

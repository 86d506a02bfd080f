/*
 * Declares the cards that make up a checkout screen, each a view over state held elsewhere. Data
 * comes in through refresh(), whose arguments carry what the card has to show, and user input goes
 * back out as signals carrying plain text, an index or a line number. The accessors hand out the
 * inner widgets as plain pointers, with ownership staying in the Qt parent tree.
 */
#pragma once

#include "core/pos/SalesPerson.h"
#include "ui/widgets/ElidedLabel.h"

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QString>
#include <optional>

// Forward declarations are enough here because these types appear only as pointers or references.
// SalesPerson needs its full header, as it is stored by value in a QList.
class CheckoutForm;
class PaymentLineRow;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The one-time-code card: locked with "Request OTP", or authorised.
class OtpAuthorizationCard : public QFrame
{
    Q_OBJECT
public:
    explicit OtpAuthorizationCard(QWidget *parent = nullptr);
    void refresh(bool authorized, const QString &reason);

    QPushButton *requestButton() const { return m_request; }
    QLabel *title() const { return m_title; }
    ElidedLabel *reason() const { return m_reason; }

Q_SIGNALS:
    void requestOtp();

private:
    // These pointers have no default value, so the constructor must set each one before refresh()
    // or an accessor reads it.
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_locked;
    ElidedLabel *m_reason;
    QPushButton *m_request;
    QWidget *m_verified;
};

// The posting date: greyed and inert until authorised, red while backdated.
class PostingDateSection : public QFrame
{
    Q_OBJECT
public:
    explicit PostingDateSection(QWidget *parent = nullptr);
    void refresh(bool authorized, bool backdating, const QDateTime &date, bool orderMode);

    // The date sits on a push button, so it can't be typed over in place; a new date arrives only
    // through refresh().
    QPushButton *dateField() const { return m_field; }
    QLabel *label() const { return m_label; }
    QLabel *backdatedBadge() const { return m_badge; }
    QLabel *backdatingNote() const { return m_note; }

    // "Wednesday, January 14, 2026"
    static QString dateText(const QDateTime &date);

Q_SIGNALS:
    void dateFieldPressed();

private:
    QLabel *m_label;
    QLabel *m_badge;
    QPushButton *m_field;
    QLabel *m_note;
    // An int instead of a bool so that it can hold a third state: -1 equals neither false (0) nor
    // true (1), so no authorisation state matches it at the start.
    int m_iconAuthorized = -1;
};

// Comments, or the reason for backdating (then required).
class RemarksSection : public QFrame
{
    Q_OBJECT
public:
    explicit RemarksSection(QWidget *parent = nullptr);
    // The prefix is passed apart from the remarks and has its own label, so it isn't part of the
    // text being edited.
    void refresh(bool backdating, bool commentsValid, const QString &remarks, const QString &prefix);

    QPlainTextEdit *field() const { return m_field; }
    QLabel *header() const { return m_header; }
    QLabel *badge() const { return m_badge; }
    QLabel *prefixBox() const { return m_prefix; }
    QLabel *checkMark() const { return m_check; }
    QLabel *error() const { return m_error; }

Q_SIGNALS:
    void remarksEdited(const QString &text);

private:
    QLabel *m_header;
    QLabel *m_required;
    QLabel *m_badge;
    QLabel *m_prefix;
    QPlainTextEdit *m_field;
    QLabel *m_check;
    QLabel *m_error;
};

// The sales person: a choice for administrators and managers, else nothing.
class SalesPersonSection : public QFrame
{
    Q_OBJECT
public:
    explicit SalesPersonSection(QWidget *parent = nullptr);
    // An empty optional means that nobody is selected, which differs from a selected person with
    // blank fields.
    void refresh(bool canChoose, const QList<SalesPerson> &users, const std::optional<SalesPerson> &selected,
                 bool loading);

    QComboBox *combo() const { return m_combo; }
    QLabel *header() const { return m_header; }
    QLabel *assignedLabel() const { return m_assigned; }
    QLabel *autoName() const { return m_autoName; }

Q_SIGNALS:
    void salesPersonChosen(int index);

private:
    QLabel *m_header;
    QLabel *m_spinner;
    QComboBox *m_combo;
    QLabel *m_assigned;
    QWidget *m_autoBox;
    QLabel *m_autoName;
    // Held by value, so it stays valid after the list given to refresh() is gone; QList shares its
    // data until one copy changes.
    QList<SalesPerson> m_shownUsers;
};

// The payment lines, "Add Payment Method" and the balance box; or the credit card.
class PaymentPart : public QWidget
{
    Q_OBJECT
public:
    explicit PaymentPart(QWidget *parent = nullptr);
    void refresh(const CheckoutForm &form, bool orderMode);

    // Returns a copy of the list but not of the rows: adding to or removing from it leaves this
    // part unchanged, while the pointers still lead to the live widgets.
    QList<PaymentLineRow *> rows() const { return m_rows; }
    QPushButton *addButton() const { return m_add; }
    QFrame *creditCard() const { return m_credit; }
    QLabel *settlementLabel() const { return m_settleLabel; }
    QLabel *settlementAmount() const { return m_settleAmount; }
    QLabel *totalPaidAmount() const { return m_paidAmount; }

Q_SIGNALS:
    // The line number tells the receiver which payment line is meant, since one signal serves all
    // rows.
    void modeChosen(int line, const QString &mode);
    void amountEdited(int line, const QString &text);
    void referenceEdited(int line, const QString &text);
    void removeRequested(int line);
    void addRequested();

private:
    void rebuildRows(const CheckoutForm &form);

    QFrame *m_credit;
    QLabel *m_creditDueLabel;
    QLabel *m_creditDueAmount;
    QWidget *m_cash;
    QVBoxLayout *m_rowsLayout;
    QList<PaymentLineRow *> m_rows;
    QPushButton *m_add;
    QLabel *m_totalAmount;
    QLabel *m_paidAmount;
    QLabel *m_settleLabel;
    QLabel *m_settleAmount;
};

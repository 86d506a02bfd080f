#pragma once

#include "core/expenses/ExpenseClaims.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;
class QTextEdit;
class QVBoxLayout;

// The Add tab of the expense claim sheet: the form card (claim-type search and
// list, amount, description, posting date, "Add Expense Item") and the panel of
// entered lines with in-place editing and "Submit All Expenses". The lines
// live here until a post succeeds or the sheet closes.
class ExpenseAddTab : public QWidget
{
    Q_OBJECT
public:
    explicit ExpenseAddTab(QWidget *parent = nullptr);

    // The claim types offered, in the order received.
    void setClaimTypes(const QStringList &claimTypes);
    const QStringList &claimTypes() const { return m_claimTypes; }
    // The names offered by the current search.
    QStringList matchingClaimTypes() const;
    QString pickedClaimType() const { return m_claimTypeController; }
    void pickClaimType(const QString &name);

    const QList<ExpenseItem> &expenseItems() const { return m_expenseItems; }
    std::optional<int> editingIndex() const { return m_editingIndex; }
    QString postingDate() const { return m_postingDateController; }
    void setPostingDate(const QString &date);

    // While a post runs the submit button is disabled and says "Submitting...".
    void setSubmitting(bool submitting);
    // After a post: posting date `today`, no lines, no line open.
    void resetForm(const QString &today);
    // Two columns (form 2 : lines 3) or one scrolling column.
    void setWide(bool wide);

    QLineEdit *searchField() const { return m_search; }
    QListView *claimTypeList() const { return m_claimTypeList; }
    QLineEdit *amountField() const { return m_amount; }
    QLabel *amountReason() const { return m_amountReason; }
    QTextEdit *descriptionField() const { return m_description; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *submitButton() const { return m_submitButton; }

Q_SIGNALS:
    // A check of "Add Expense Item" failed, or a line was added.
    void notice(const QString &message, bool isError);
    void postingDateRequested();
    void submitRequested();
    void linesChanged();

private:
    QWidget *buildFormCard();
    void refreshClaimTypeList();
    void addExpense();
    void rebuildLines();
    QWidget *buildExpenseItem(int index, const ExpenseItem &line, QWidget *parent);
    QWidget *buildEditExpenseItem(int index, const ExpenseItem &line, QWidget *parent);
    void openLine(int index);
    void saveLine(int index, const QString &amountText, const QString &description);
    void deleteLine(int index);
    void closeLine();

    QStringList m_claimTypes;
    QList<ExpenseItem> m_expenseItems;
    std::optional<int> m_editingIndex;
    QString m_claimTypeController;
    QString m_postingDateController;
    bool m_isSubmitting = false;

    QBoxLayout *m_columns = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_claimTypeSection = nullptr;
    QLabel *m_matchCount = nullptr;
    QListView *m_claimTypeList = nullptr;
    QStringListModel *m_claimTypeModel = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountReason = nullptr;
    QTextEdit *m_description = nullptr;
    QLabel *m_postingDateText = nullptr;
    QPushButton *m_addButton = nullptr;
    QWidget *m_linesPanel = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    QPushButton *m_submitButton = nullptr;
};

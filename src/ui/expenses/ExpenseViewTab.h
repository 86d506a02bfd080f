#pragma once

#include "core/expenses/PostedExpense.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class ExpenseDetailsView;
class PostedExpenseListModel;
class QLabel;
class LastLoadNote;
class ReadFailedView;
class QListView;
class QStackedWidget;
class QToolButton;

class BusySpinner;

// The View tab: the date-range filter card with its reload button, the list of
// posted claims (cards in the narrow layout, list items in the wide one) and,
// in the wide layout, the details pane of the selected claim.
class ExpenseViewTab : public QWidget
{
    Q_OBJECT
public:
    explicit ExpenseViewTab(QWidget *parent = nullptr);

    void setWide(bool wide);
    bool isWide() const { return m_wide; }
    void setRange(const QString &from, const QString &to);
    void setLoading(bool loading);
    // Why the range's read failed; empty once a read came whole. While set,
    // the list shows the failure and its "Try Again" (a reload), never "No expenses found".
    void setReadError(const QString &error);
    // The expenses shown are the last load's: why the reload failed (empty: they are not).
    void setKeptReason(const QString &reason);
    ReadFailedView *readFailedView() const { return m_failed; }
    void setExpenses(const QList<PostedExpense> &expenses);
    void setSelectedExpense(const std::optional<PostedExpense> &expense);

    QListView *list() const { return m_list; }
    ExpenseDetailsView *detailsPane() const { return m_details; }
    QToolButton *reloadButton() const { return m_reload; }
    // The rectangle of a row's print button (narrow cards only), in viewport coordinates.
    QRect printButtonRect(int row) const;

Q_SIGNALS:
    void rangeRequested();
    void reloadRequested();
    void expenseSelected(const PostedExpense &expense); // wide layout
    void detailRequested(const PostedExpense &expense); // narrow layout
    void printRequested(const PostedExpense &expense);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void onPressed(const QModelIndex &index, const QPoint &pos);

    bool m_wide = false;
    bool m_loading = false;
    QString m_readError;
    ReadFailedView *m_failed = nullptr;
    LastLoadNote *m_lastLoad = nullptr;
    std::optional<PostedExpense> m_selected;
    PostedExpenseListModel *m_model;
    QLabel *m_from = nullptr;
    QLabel *m_to = nullptr;
    QToolButton *m_reload = nullptr;
    BusySpinner *m_reloadSpinner = nullptr;
    QStackedWidget *m_listArea = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_rightColumn = nullptr;
    QStackedWidget *m_rightStack = nullptr;
    ExpenseDetailsView *m_details = nullptr;
};

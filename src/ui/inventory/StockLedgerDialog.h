/*
 * Splits the ledger screen between a state object, reached through state(), and a page that keeps
 * pointers to the widgets showing it. The build functions each return one section as a widget. The
 * refresh functions take no arguments, so what they show has to come from the page's members. The
 * accessors hand out the live widgets, not copies, so a change made through one appears on screen.
 */
#pragma once

#include "core/inventory/StockLedgerState.h"
#include "ui/widgets/BarrierDialog.h"

#include <QString>
#include <qcorotask.h>

// Pointers and references need only these names, so a file that calls into a widget returned by an
// accessor must include that widget's header itself.
struct AppContext;
class QAction;
class QComboBox;
class QLabel;
class LastLoadNote;
class ReadFailedView;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QWidget;

// Opens the stock ledger for the server at `baseUrl` as a modal dialog that a
// tap outside closes. Completes when the dialog closes. The side menu passes
// the last 30 days; the inventory overview passes `initialItemCode` alone.
QCoro::Task<> showStockLedgerDialog(QString baseUrl, QWidget *context, AppContext &app, StockLedgerOptions options = {});

// The stock ledger screen: header, filter bar with item suggestions, the
// movement table with its load-more row, and the footer with the totals of the
// rows on screen. Its data and rules live in StockLedgerState.
class StockLedgerPage : public BarrierDialog
{
    Q_OBJECT
public:
    // No field of this class holds baseUrl or options, so whatever needs them later must receive
    // them during construction.
    StockLedgerPage(QWidget *context, AppContext &app, QString baseUrl, StockLedgerOptions options);
    ~StockLedgerPage() override;

    // The const covers only the page: the returned state can still be changed by the caller.
    StockLedgerState *state() const { return m_state; }

    // For tests and the opener.
    QLabel *countLabel() const { return m_count; }
    QToolButton *calendarButton() const { return m_calendarButton; }
    QToolButton *filterButton() const { return m_filterButton; }
    QToolButton *refreshButton() const { return m_refreshButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    QWidget *filterBar() const { return m_filterBar; }
    QLineEdit *itemSearchField() const { return m_itemSearch; }
    QPushButton *pasteButton() const { return m_paste; }
    QPushButton *dateBox() const { return m_dateBox; }
    QComboBox *warehouseBox() const { return m_warehouseBox; }
    QLabel *warehouseLoading() const { return m_warehouseLoading; }
    QComboBox *voucherTypeBox() const { return m_voucherTypeBox; }
    QLineEdit *voucherNoField() const { return m_voucherNo; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *resetButton() const { return m_reset; }
    QListView *suggestionList() const { return m_suggestions; }
    QStackedWidget *bodyStack() const { return m_body; }
    QWidget *loadingPage() const { return m_loadingPage; }
    QWidget *emptyPage() const { return m_emptyPage; }
    ReadFailedView *failedPage() const { return m_failedPage; }
    QWidget *tablePage() const { return m_tablePage; }
    QTableView *table() const { return m_table; }
    QPushButton *emptyResetButton() const { return m_emptyReset; }
    // value() checks the range, so a bad index gives null instead of an assertion. With four
    // labels in the list, footerValue(3) is the last one, while footerValue(4) and footerValue(-1)
    // are null.
    QLabel *footerValue(int stat) const { return m_footerValues.value(stat); }
    QPushButton *footerLoadMore() const { return m_footerLoadMore; }
    QProgressBar *footerProgress() const { return m_footerProgress; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Sees events only for objects on which the filter was installed; returning true keeps the
    // event from reaching the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildFilterBar();
    QWidget *buildLedgerTable();
    QWidget *buildFooter();
    QWidget *buildEmptyState();
    QWidget *buildLoadingState();

    void refresh();
    void refreshFields();
    void refreshSuggestions();
    void refreshChoices();
    void refreshSpans();
    void layoutColumns();
    void fitCard();
    void selectDateRange();
    void paste();
    // The index is good only until the model changes, so copy out what is needed before any step
    // that may reload rows.
    void onTableClicked(const QModelIndex &index);

    // Held by reference, so the context must outlive the page.
    AppContext &m_app;
    StockLedgerState *m_state = nullptr;
    // A Qt view does not take ownership of the model set on it, so the model's lifetime needs its
    // own parent or owner.
    QStandardItemModel *m_suggestionModel = nullptr;

    QLabel *m_count = nullptr;
    QToolButton *m_calendarButton = nullptr;
    QToolButton *m_filterButton = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QWidget *m_filterBar = nullptr;
    QLineEdit *m_itemSearch = nullptr;
    QAction *m_clearAction = nullptr;
    QPushButton *m_paste = nullptr;
    QPushButton *m_dateBox = nullptr;
    QComboBox *m_warehouseBox = nullptr;
    // A stacked widget shows one page at a time.
    QStackedWidget *m_warehouseSlot = nullptr;
    QWidget *m_warehouseLoadingRow = nullptr;
    QLabel *m_warehouseLoading = nullptr;
    QComboBox *m_voucherTypeBox = nullptr;
    QLineEdit *m_voucherNo = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_reset = nullptr;
    QListView *m_suggestions = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_emptyPage = nullptr;
    ReadFailedView *m_failedPage = nullptr;
    LastLoadNote *m_lastLoad = nullptr;
    QWidget *m_tablePage = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_emptyReset = nullptr;
    // Position in the list is the stat number that footerValue() takes, so the order of insertion
    // matters. The list holds plain pointers, and clearing it deletes no label.
    QList<QLabel *> m_footerValues;
    QList<QLabel *> m_footerIcons;
    QPushButton *m_footerLoadMore = nullptr;
    QProgressBar *m_footerProgress = nullptr;
    // These lists are the page's own values and do not follow later changes elsewhere until they
    // are assigned again.
    QStringList m_shownWarehouses;
    QStringList m_shownVoucherTypes;
};

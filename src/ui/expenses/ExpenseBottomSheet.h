#pragma once

#include "core/expenses/ExpenseReceipt.h"
#include "core/expenses/ExpenseService.h"
#include "core/expenses/PostedExpense.h"
#include "ui/widgets/SideSheet.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class ExpenseAddTab;
class ExpenseDetailOverlay;
class ExpenseViewTab;
class PrintDialogSeam;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// The expense claim sheet: a modal layer over the whole window whose panel
// stands at the right edge, full height, with a header (icon, title, count,
// the "Add" and "View" tabs, close) above the body. The Add tab collects
// expense lines and posts them in one request; the View tab lists the user's
// posted claims of a date range; both roads lead to the expense receipt.
// A click outside the panel, Escape or the close button closes it.
class ExpenseBottomSheet : public SideSheet
{
    Q_OBJECT
public:
    // `anchor` is any widget of the window; the width is fixed for the sheet's life.
    // `timeouts`: how long the sheet's calls wait for the server.
    ExpenseBottomSheet(AppContext &app, QWidget *anchor, CallTimeouts::Limits timeouts = {});
    ~ExpenseBottomSheet() override;

    // The print dialog receipts go through (tests answer it); none: the system's.
    void setPrintDialog(PrintDialogSeam *dialog);


    int sheetWidth() const { return m_sheetWidth; }
    int selectedTab() const { return m_selectedTab; }
    bool isSubmitting() const { return m_isSubmitting; }
    bool isLoadingClaimTypes() const { return m_isLoadingClaimTypes; }
    bool isLoadingPosted() const { return m_isLoadingPosted; }
    const QList<PostedExpense> &postedExpenses() const { return m_postedExpenses; }
    const std::optional<PostedExpense> &selectedExpense() const { return m_selectedExpense; }
    bool isDetailViewVisible() const { return m_isDetailViewVisible; }
    QString fromDate() const { return m_fromDateController; }
    QString toDate() const { return m_toDateController; }
    QString subtitle() const;

    ExpenseAddTab *addTab() const { return m_addTab; }
    ExpenseViewTab *viewTab() const { return m_viewTab; }
    ExpenseDetailOverlay *detailOverlay() const { return m_detailOverlay; }
    QPushButton *tabButton(int index) const;

Q_SIGNALS:
    // A print of a receipt has ended (printed, cancelled or failed).
    void printFinished();

protected:
    int panelWidthFor(int areaWidth) const override;
    void panelPlaced(int areaWidth) override;
    void firstShown() override;
    void done(int result) override;

private:
    QWidget *buildHeader();
    void selectTab(int index);
    void refreshBody();
    void refreshHeader();

    QCoro::Task<> fetchClaimTypes();
    QCoro::Task<> selectPostingDate();
    QCoro::Task<> submitAllExpenses();
    void resetForm();
    QCoro::Task<> fetchPostedExpenses();
    // A read of the expenses failed: those read for this range stay, marked;
    // with none, the failure stands in their place.
    void failPostedRead(const QString &reason);
    QCoro::Task<> selectDateRange();
    void showDetailView(const PostedExpense &expense);
    void hideDetailView();

    QDialog *showPrintOptionDialog(ExpenseReceiptData data);
    QCoro::Task<> printExpenseReceipt(ExpenseReceiptData data);
    QCoro::Task<> generateAndPrintPostedExpensePosReceipt(PostedExpense expense);

    AppContext &m_app;
    ExpenseService m_service;
    std::shared_ptr<PrintDialogSeam> m_printDialog;

    QString m_fromDateController;
    QString m_toDateController;
    QString m_heldFrom; // the range the expenses held were read for
    QString m_heldTo;
    bool m_isSubmitting = false;
    bool m_isLoadingClaimTypes = false;
    bool m_isLoadingPosted = false;
    // Numbers the posted-expense fetches: only the latest one's answer is
    // shown, so the list always matches the range in the date boxes.
    quint64 m_postedFetchSeq = 0;
    QList<PostedExpense> m_postedExpenses;
    bool m_postedReadFailed = false; // the last read of the expenses failed
    int m_selectedTab = 0;
    std::optional<PostedExpense> m_selectedExpense;
    bool m_isDetailViewVisible = false;
    std::optional<PostedExpense> m_detailExpense;

    int m_sheetWidth = 0;
    bool m_closed = false;
    QLabel *m_headerIcon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_tabButtons[2] = {nullptr, nullptr};
    QStackedWidget *m_body = nullptr;
    QScrollArea *m_addScroll = nullptr;
    ExpenseAddTab *m_addTab = nullptr;
    ExpenseViewTab *m_viewTab = nullptr;
    ExpenseDetailOverlay *m_detailOverlay = nullptr;
};

// Opens the expense-claim sheet as a panel sliding in from the right over the
// screen of `context`. Completes when the panel is closed.
QCoro::Task<> showExpenseBottomSheet(QWidget *context, AppContext &app);

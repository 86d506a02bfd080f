#pragma once

#include "ui/style/Icons.h"
#include "ui/transfers/MaterialRequestStyle.h"
#include "ui/widgets/BarrierDialog.h"

#include <QDateTime>
#include <QString>
#include <qcorotask.h>

struct AppContext;
class DialogHeader;
class QAbstractItemDelegate;
class QAbstractItemModel;
class ElidedLabel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class LastLoadNote;
class ReadFailedView;

// A list of stock documents of a date range (today at first) in cards: a
// header with the counts and the range, a range picker, refresh and close;
// a search field over the cards with the number found; an empty state when
// nothing matches; a footer of chips and "Close". The requests and the
// transfers viewers fill it with their own model, cards and chips.
class MaterialListViewer : public BarrierDialog
{
    Q_OBJECT
public:
    ~MaterialListViewer() override;

    // The refresh button's run: the refreshing flag is set meanwhile.
    QCoro::Task<> refreshList();
    QCoro::Task<> showDateRangePicker();
    // What an applied range does: relabel and fetch again.
    virtual void applyRange(const QDateTime &start, const QDateTime &end) = 0;

    bool isRefreshing() const { return m_refreshing; }

    QLabel *countsLabel() const { return m_counts; }
    ElidedLabel *rangeHeaderLabel() const { return m_rangeHeader; }
    QLabel *foundChip() const { return m_found; }
    QLabel *rangeChip() const { return m_rangeChip; }
    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *loadingView() const { return m_loadingView; }
    // Shown in place of the list and its search while the last read failed.
    ReadFailedView *readFailedView() const { return m_failed; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *calendarButton() const { return m_calendar; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *footerCloseButton() const { return m_footerClose; }

protected:
    // What tells one viewer from the other.
    struct Look
    {
        QString objectName;
        QColor accent;
        Icons::Glyph glyph;
        QString title;         // "Material Requests"
        QString noun;          // plural, ending in s: "Showing requests for: ", "3 requests found", "1 request found"
        QString searchHint;
        QString listName;      // the list's object name
        QString emptyTitle;
        QString emptyHint;
        QColor footerCloseColour; // the text colour when not set
        int cardRadius = 16;
    };

    MaterialListViewer(QWidget *context, AppContext &app, MaterialRequestColors colors, Look look);

    // Lays the dialog out around `model` shown by `cards`; `footerChips` sits
    // left of the footer's "Close". Call once, from the viewer's constructor.
    void build(QAbstractItemModel *model, QAbstractItemDelegate *cards, QWidget *footerChips);
    // Shows the counts, the range, the loading view, the failed read (when
    // `readError` is set) or the list or the empty state.
    void showState(bool loading, const QString &readError, qsizetype total, qsizetype shown, const QString &rangeText);

    virtual QCoro::Task<> fetchList() = 0;
    virtual void redraw() = 0;
    virtual QDateTime rangeStart() const = 0;
    virtual QDateTime rangeEnd() const = 0;

    static QString rangeText(const QDateTime &start, const QDateTime &end);
    // A small rounded label that is never cut.
    static QLabel *chip(const QString &text, const QColor &fg, const QColor &bg, QWidget *parent);
    static QColor alpha(QColor c, int a);

    AppContext &m_app;
    const MaterialRequestColors m_colors;

private:
    QWidget *buildHeader();
    QWidget *buildContent(QAbstractItemModel *model, QAbstractItemDelegate *cards);
    QWidget *buildFooter(QWidget *chips);

    const Look m_look;
    bool m_refreshing = false;
    DialogHeader *m_header = nullptr;
    QLabel *m_counts = nullptr;
    ElidedLabel *m_rangeHeader = nullptr;
    QPushButton *m_calendar = nullptr;
    QPushButton *m_refresh = nullptr;
    QWidget *m_refreshSpinner = nullptr;
    QPushButton *m_close = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    ReadFailedView *m_failed = nullptr;
    LastLoadNote *m_lastLoad = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_found = nullptr;
    QLabel *m_rangeChip = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_footerClose = nullptr;
    QWidget *m_footerChips = nullptr;
};

/*
 * Shows the team's sales as one of four stacked pages: a spinner, an empty notice, a list of rows
 * or a failed-read notice. Changes of the workspace are gathered by scheduleRedraw() into one
 * redraw(), which picks the page and, for the list, has TeamRowModel build the rows that
 * TeamDelegate paints. Taps come back from the delegate to onRowTapped(), which either opens or
 * closes a part in the workspace or emits recordActivated.
 */
#include "ui/sales/TeamView.h"

#include "core/platform/Clock.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/SalesRecordCard.h"
#include "core/sales/SalesWorkspace.h"
#include "ui/sales/TeamDelegate.h"
#include "core/sales/TeamRowModel.h"
#include "ui/style/Icons.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/LayoutTools.h"
#include "ui/style/Palette.h"

#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The values are indexes into m_stack, so the constructor must add the pages in this same order:
// loading 0, empty 1, list 2, failed 3.
enum Page { LoadingPage, EmptyPage, ListPage, FailedPage };

QWidget *loadingPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *spinner = new BusySpinner(36, SalesRecordCard::kNavy, page);
    spinner->setObjectName(QStringLiteral("teamLoading"));
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

} // namespace

SalesTeamView::SalesTeamView(SalesWorkspace &ws, QWidget *parent)
    : QWidget(parent)
    , m_ws(ws)
    , m_model(new TeamRowModel(this))
    , m_stack(new QStackedWidget(this))
    , m_list(new QListView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_stack->addWidget(loadingPage(m_stack));

    auto *empty = new QWidget(m_stack);
    auto *emptyLayout = new QVBoxLayout(empty);
    auto *badge = new QLabel(empty);
    badge->setFixedSize(72, 72);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(Icons::pixmap(Icons::Glyph::Tray, 34, SalesRecordCard::kGrey));
    // A radius of 36 is half the label's 72, which makes the background a circle.
    badge->setStyleSheet(Palette::sheet(QStringLiteral("background: @slate100; border-radius: 36px;")));
    m_emptyTitle = new QLabel(empty);
    m_emptyTitle->setObjectName(QStringLiteral("teamEmptyTitle"));
    // Plain text keeps anything that looks like markup in the title from being rendered; the
    // message below is treated likewise.
    m_emptyTitle->setTextFormat(Qt::PlainText);
    m_emptyTitle->setStyleSheet(Palette::sheet(QStringLiteral("font-size: 17px; font-weight: 600; color: @slate900;")));
    m_emptyMessage = new QLabel(empty);
    m_emptyMessage->setObjectName(QStringLiteral("teamEmptyMessage"));
    m_emptyMessage->setTextFormat(Qt::PlainText);
    m_emptyMessage->setWordWrap(true);
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    m_emptyMessage->setStyleSheet(Palette::sheet(QStringLiteral("font-size: 13px; color: @slate600;")));
    emptyLayout->addStretch();
    emptyLayout->addWidget(badge, 0, Qt::AlignHCenter);
    emptyLayout->addSpacing(12);
    emptyLayout->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(m_emptyMessage, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    m_stack->addWidget(empty);

    m_list->setObjectName(QStringLiteral("teamList"));
    m_list->setModel(m_model);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Cards wrap their badges to the width: a scroll bar coming makes them taller.
    Kit::relayoutOnWidthChange(m_list);
    m_list->setMouseTracking(true);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The delegate asks the clock at each call, so dates are judged by the time of painting and
    // not by the time this view was made.
    const SalesWorkspace *wsPtr = &m_ws;
    m_delegate = new TeamDelegate(*m_model, *m_list, [wsPtr] { return wsPtr->clock().now(); }, m_list);
    m_list->setItemDelegate(m_delegate);
    connect(m_delegate, &TeamDelegate::rowTapped, this, &SalesTeamView::onRowTapped);
    m_stack->addWidget(m_list);

    m_failed = new ReadFailedView(QStringLiteral("transactions"), m_stack);
    // A retry during a running load is ignored, so repeated taps do not start a second read.
    connect(m_failed, &ReadFailedView::retryRequested, this, [this] {
        if (!m_ws.isLoading())
            m_ws.refresh();
    });
    m_stack->addWidget(m_failed);

    connect(&m_ws, &SalesWorkspace::changed, this, &SalesTeamView::scheduleRedraw);
    // The first page is chosen here without waiting for a change signal. It comes last because
    // redraw() uses the labels, the list and the failed page made above.
    redraw();
}

void SalesTeamView::scheduleRedraw()
{
    // Three changes in one pass of the event loop set one timer, and so cause one rebuild of the
    // rows.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    // A zero timer fires once control is back in the event loop. With this view as its context, it
    // is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // A direct redraw() in the meantime has cleared the flag and shown the latest state, so
        // there is nothing left to do.
        if (m_redrawPending)
            redraw();
    });
}

void SalesTeamView::redraw()
{
    // Cleared before the work, so a change that arrives while redrawing can schedule another
    // redraw.
    m_redrawPending = false;
    if (!m_ws.isTeamView()) {
        m_model->setRows({});
        return;
    }
    // A failed read is never told as a team without sales; figures read
    // before for the range stay (the sheet says they are from the last load).
    if (!m_ws.isLoading() && m_ws.readFailed()) {
        // While a retry is loading this branch is passed over, and the checks below show the
        // spinner or the figures still held.
        m_model->setRows({});
        m_failed->setReason(m_ws.loadError());
        m_stack->setCurrentIndex(FailedPage);
        return;
    }
    // Nothing read for the range yet: no team, no sums, not even "none".
    if (!m_ws.holdsFigures()) {
        m_model->setRows({});
        m_stack->setCurrentIndex(LoadingPage);
        return;
    }
    TeamContent content = TeamRowModel::build(m_ws, m_ws.clock().now());
    switch (content.mode) {
    case TeamContent::Mode::Loading: m_stack->setCurrentIndex(LoadingPage); break;
    case TeamContent::Mode::Empty:
        m_emptyTitle->setText(content.emptyTitle);
        m_emptyMessage->setText(content.emptyMessage);
        m_stack->setCurrentIndex(EmptyPage);
        break;
    case TeamContent::Mode::List:
        // The rows go in before the page is shown; they are moved out of content, which must not
        // be read for them afterwards.
        m_model->setRows(std::move(content.rows));
        m_stack->setCurrentIndex(ListPage);
        break;
    }
}

void SalesTeamView::onRowTapped(int index, const QPoint &pos, const QRect &rowRect)
{
    // The index comes from the delegate's signal and is checked against the rows held now.
    if (index < 0 || index >= m_model->rowCount())
        return;
    // Taken as a copy, so the row stays whole if the calls below lead to new rows in the model.
    const TeamRow row = m_model->rowAt(index);
    using Kind = TeamRow::Kind;
    using Expandable = SalesWorkspace::Expandable;
    switch (row.kind) {
    case Kind::CostCenter: m_ws.toggleExpanded(Expandable::CostCenter, row.key); break;
    case Kind::UserTile:
    case Kind::UserCard:
        if (row.opens)
            m_ws.toggleExpanded(Expandable::User, row.key);
        break;
    case Kind::ExpensesToggle: m_ws.toggleExpanded(Expandable::Expenses, row.key); break;
    case Kind::SaleCard:
    case Kind::InvoiceCard: activate(SalesEntry::Kind::Invoice, row.record); break;
    case Kind::PaymentCard: {
        // The hit test needs the rectangle the card was given for painting, so it goes through the
        // same sharedCardRow(). A tap on the references line opens or closes them; one elsewhere
        // on the card activates the payment.
        const QRect cardRow = TeamDelegate::sharedCardRow(rowRect, row.level);
        if (SalesRecordCard::referencesLineRect(cardRow, row.record).contains(pos))
            m_ws.toggleExpanded(Expandable::Payment, row.record.value(QLatin1String("name")).toVariant().toString());
        else
            activate(SalesEntry::Kind::Payment, row.record);
        break;
    }
    case Kind::UserPaymentCard: activate(SalesEntry::Kind::Payment, row.record); break;
    case Kind::ExcessCard: activate(SalesEntry::Kind::ExcessCash, row.record); break;
    // These rows do nothing when tapped. They are listed without a default, so that a compiler can
    // warn when a new kind is left out.
    case Kind::CenterSummary:
    case Kind::MembersLine:
    case Kind::Section:
    case Kind::Message:
    case Kind::ReturnCard:
    case Kind::ExpenseCard: break;
    }
}

// Opening the record is left to whoever is connected to the signal.
void SalesTeamView::activate(SalesEntry::Kind kind, const SalesRecord &record)
{
    Q_EMIT recordActivated(SalesEntry{kind, record});
}

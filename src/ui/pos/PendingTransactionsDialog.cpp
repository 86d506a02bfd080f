#include "ui/pos/PendingTransactionsDialog.h"

#include "core/format/Counted.h"
#include "core/format/Money.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/DestructiveConfirmation.h"
#include "ui/pos/ExpandableTransactionCard.h"
#include "ui/pos/SaleColors.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/PendingTransactionListModel.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/LayoutTools.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// The list of cards: it asks for most of the window's height, but gives way
// down to a card's header when the dialog is made smaller (a short window),
// so that nothing below it is laid over the cards. It also asks for the room
// the note above the buttons leaves free, so that the dialog keeps its height
// while the note comes and goes.
class PendingTransactionsDialog::CardList : public QListView
{
public:
    CardList(int wantedHeight, QWidget *parent)
        : QListView(parent)
        , m_wanted(wantedHeight)
    {
    }
    void setSpare(int spare)
    {
        if (spare == m_spare)
            return;
        m_spare = spare;
        updateGeometry();
    }
    QSize sizeHint() const override { return {QListView::sizeHint().width(), m_wanted + m_spare}; }
    QSize minimumSizeHint() const override { return {QListView::minimumSizeHint().width(), kLeast}; }

private:
    static constexpr int kLeast = 120;
    int m_wanted;
    int m_spare = 0;
};

namespace {

QString chipStyle(const QColor &color)
{
    return QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 28); border: 1px solid rgba(%2, %3, %4, 90);"
                          " border-radius: 10px; padding: 2px 10px; font-weight: 600; }")
        .arg(color.name())
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue());
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

PendingTransactionsDialog::PendingTransactionsDialog(QWidget *context, PendingQueue &queue,
                                                     std::function<QDateTime()> now, Actions actions)
    : BarrierDialog(context, true)
    , m_queue(&queue)
    , m_actions(std::move(actions))
    , m_model(new PendingTransactionListModel(queue, this))
    , m_cards(new ExpandableTransactionCard(std::move(now), this))
{
    setObjectName(QStringLiteral("PendingTransactionsDialog"));
    const SaleColors colors = SaleColors::forWidget(context);
    m_cards->setColors(colors);
    card()->setStyleSheet(QStringLiteral("#BarrierDialogCard { background: %1; border-radius: 16px; }").arg(colors.card.name()));
    const int windowWidth = context && context->window() ? context->window()->width() : 800;
    setCardWidth(std::clamp(windowWidth * 9 / 10, 360, 720));

    // Header: hourglass tile, title, counters, close.
    auto *header = new QHBoxLayout;
    auto *tile = new QLabel(card());
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(44, 44);
    tile->setPixmap(Icons::pixmap(Icons::Glyph::Hourglass, 24, colors.primary));
    tile->setStyleSheet(Palette::sheet(QStringLiteral("QLabel { background: @navy/30; border-radius: 12px; }")));
    auto *titleColumn = new QVBoxLayout;
    auto *title = plainLabel(QStringLiteral("Pending Transactions"), card());
    title->setObjectName(QStringLiteral("PendingTitle"));
    title->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 18px; font-weight: 700; }").arg(colors.text.name()));
    auto *chips = new QHBoxLayout;
    m_total = plainLabel({}, card());
    m_total->setObjectName(QStringLiteral("TotalChip"));
    m_total->setStyleSheet(chipStyle(QColor(Palette::slate500)));
    m_failed = plainLabel({}, card());
    m_failed->setObjectName(QStringLiteral("FailedChip"));
    m_failed->setStyleSheet(chipStyle(colors.error));
    m_check = plainLabel({}, card());
    m_check->setObjectName(QStringLiteral("CheckChip"));
    m_check->setStyleSheet(chipStyle(QColor(Palette::orange600)));
    chips->addWidget(m_total);
    chips->addWidget(m_failed);
    chips->addWidget(m_check);
    chips->addStretch(1);
    titleColumn->addWidget(title);
    titleColumn->addLayout(chips);
    m_headerClose = new QPushButton(Icons::icon(Icons::Glyph::Close, 18, colors.hint), QString(), card());
    m_headerClose->setObjectName(QStringLiteral("HeaderClose"));
    m_headerClose->setFlat(true);
    m_headerClose->setFixedSize(32, 32);
    m_headerClose->setToolTip(QStringLiteral("Close"));
    connect(m_headerClose, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(tile);
    header->addLayout(titleColumn, 1);
    header->addWidget(m_headerClose, 0, Qt::AlignTop);
    body()->addLayout(header);

    // Body: the cards, or the empty state.
    const int windowHeight = context && context->window() ? LayerArea::of(context->window()).height() : 700;
    m_list = m_cardList = new CardList(std::clamp(windowHeight * 6 / 10, 280, 560), card());
    m_list->setObjectName(QStringLiteral("PendingList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_cards);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // An opened card taller than the list is read line by line.
    Kit::scrollByPixels(m_list);
    // Cards are as wide as the list and scroll up and down only; an opened
    // card that brings the scroll bar lays them out again beside it.
    Kit::relayoutOnWidthChange(m_list);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);

    m_empty = new QWidget(card());
    m_empty->setObjectName(QStringLiteral("EmptyState"));
    auto *emptyLayout = new QVBoxLayout(m_empty);
    auto *check = plainLabel(QString(), m_empty);
    check->setPixmap(Icons::pixmap(Icons::Glyph::CheckCircle, 48, colors.success));
    check->setAlignment(Qt::AlignCenter);
    check->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 48px; font-weight: 700; }").arg(colors.success.name()));
    auto *caughtUp = plainLabel(QStringLiteral("All Caught Up!"), m_empty);
    caughtUp->setAlignment(Qt::AlignCenter);
    caughtUp->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 16px; font-weight: 700; }").arg(colors.text.name()));
    auto *nothing = plainLabel(QStringLiteral("No pending transactions to display"), m_empty);
    nothing->setAlignment(Qt::AlignCenter);
    nothing->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.hint.name()));
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(check);
    emptyLayout->addWidget(caughtUp);
    emptyLayout->addWidget(nothing);
    emptyLayout->addStretch(1);

    m_body = new QStackedWidget(card());
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);
    body()->addWidget(m_body, 1);

    // What a sync leaves alone, above the buttons: it waits for the cashier,
    // nothing failed, so it is told as a warning, not in the error's red.
    m_syncNote = plainLabel({}, card());
    m_syncNote->setObjectName(QStringLiteral("SyncNote"));
    m_syncNote->setWordWrap(true);
    m_syncNote->setStyleSheet(Palette::sheet(QStringLiteral(
        "QLabel { color: @amber800; background: @amber50; border: 1px solid @amber300; border-radius: 8px;"
        " padding: 8px 12px; }")));
    body()->addWidget(m_syncNote);
    // The room its longest words take at the card's width: kept for it whether
    // it shows or not (the list takes it while it does not).
    {
        const QMargins margins = body()->contentsMargins();
        m_noteWidth = std::max(1, card()->width() - margins.left() - margins.right());
        m_syncNote->ensurePolished();
        for (const QString &longest :
             {QStringLiteral("Nothing to sync: %1. %2")
                  .arg(PendingTransaction::toCheckText(888),
                       QStringLiteral("Open their cards to check the records or retry them.")),
              QStringLiteral("Sending 888 sales to the server now. %1: a sync leaves them alone.")
                  .arg(PendingTransaction::toCheckText(888))}) {
            m_syncNote->setText(longest);
            m_noteRoom = std::max(m_noteRoom, m_syncNote->heightForWidth(m_noteWidth) + body()->spacing());
        }
    }

    // Footer: the sync button while there is something to sync, and Close.
    auto *footer = new QHBoxLayout;
    m_sync = new QPushButton(Icons::icon(Icons::Glyph::Sync, 16, Qt::white), QString(), card());
    m_sync->setObjectName(QStringLiteral("SyncButton"));
    m_sync->setMinimumHeight(40);
    m_sync->setStyleSheet(QStringLiteral("QPushButton { color: white; font-weight: 600; border: none; border-radius: 8px;"
                                         " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                              .arg(colors.primary.name(), colors.primary.lighter(130).name()));
    connect(m_sync, &QPushButton::clicked, this, &PendingTransactionsDialog::onSync);
    m_close = new QPushButton(Icons::icon(Icons::Glyph::Close, 16, colors.text), QStringLiteral("Close"), card());
    m_close->setObjectName(QStringLiteral("CloseButton"));
    m_close->setMinimumHeight(40);
    m_close->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; background: transparent;"
                                          " border: 1.5px solid %1; border-radius: 8px; }")
                               .arg(colors.hint.name()));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Not offered when it would post nothing, but its room stays: Close does
    // not move under the pointer when the queue changes.
    QSizePolicy syncRoom = m_sync->sizePolicy();
    syncRoom.setRetainSizeWhenHidden(true);
    m_sync->setSizePolicy(syncRoom);
    footer->addWidget(m_sync, 1);
    footer->addWidget(m_close, 1);
    body()->addLayout(footer);

    connect(m_cards, &ExpandableTransactionCard::retryRequested, this, &PendingTransactionsDialog::onRetry);
    connect(m_cards, &ExpandableTransactionCard::deleteRequested, this,
            [this](const QJsonObject &record) { deleteTransaction(record); });
    connect(&queue, &PendingQueue::pendingTransactionsChanged, this, &PendingTransactionsDialog::refresh);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &PendingTransactionsDialog::refresh);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &PendingTransactionsDialog::refresh);
    connect(m_model, &QAbstractItemModel::modelReset, this, &PendingTransactionsDialog::refresh);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &PendingTransactionsDialog::refresh);
    refresh();
}

PendingTransactionsDialog *PendingTransactionsDialog::show(QWidget *context, PendingQueue &queue,
                                                           std::function<QDateTime()> now, Actions actions)
{
    auto *dialog = new PendingTransactionsDialog(context, queue, std::move(now), std::move(actions));
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

void PendingTransactionsDialog::refresh()
{
    const int total = m_model->rowCount();
    // A sale that may already be on the server is left alone by a sync (only
    // the cashier's retry, after asking, posts it): it counts as one to
    // check, never as failed, so that the chips, the button and the run's
    // summary count each sale once and alike. The button counts the failed
    // sales a press posts, and is not offered when it would post none.
    // A sale being sent is neither: nothing may post it again meanwhile.
    const int awaiting = m_model->countOf(PendingTransaction::Standing::ToCheck);
    const int failed = m_model->countOf(PendingTransaction::Standing::Failed);
    const int toPost = failed + m_model->countOf(PendingTransaction::Standing::Pending);
    m_total->setText(QStringLiteral("%1 Total").arg(total));
    m_failed->setText(QStringLiteral("%1 Failed").arg(failed));
    m_failed->setVisible(total > 0);
    m_check->setText(QStringLiteral("%1 To Check").arg(awaiting));
    m_check->setVisible(awaiting > 0);
    m_body->setCurrentWidget(total > 0 ? static_cast<QWidget *>(m_list) : m_empty);
    m_sync->setVisible(toPost > 0);
    m_sync->setText(failed == 0 ? QStringLiteral("Sync All") : QStringLiteral("Sync Failed (%1)").arg(failed));

    const int sending = m_model->countOf(PendingTransaction::Standing::Sending);
    const QString waiting = PendingTransaction::toCheckText(awaiting);
    if (sending > 0) {
        // A sync is sending: that is what is happening, and the sales to
        // check stay as they are meanwhile.
        const QString now = QStringLiteral("Sending %1 to the server now.")
                                .arg(Counted::of(sending, QStringLiteral("sale"), QStringLiteral("sales")));
        m_syncNote->setText(awaiting == 0 ? now
                                          : QStringLiteral("%1 %2: a sync leaves %3 alone.")
                                                .arg(now, waiting, Counted::noun(awaiting, QStringLiteral("it"),
                                                                                 QStringLiteral("them"))));
    } else if (awaiting == 0)
        m_syncNote->clear();
    else if (toPost == 0)
        m_syncNote->setText(QStringLiteral("Nothing to sync: %1. %2")
                                .arg(waiting, Counted::noun(awaiting, QStringLiteral("Open its card to check the records or retry it."),
                                                            QStringLiteral("Open their cards to check the records or retry them."))));
    else
        m_syncNote->setText(QStringLiteral("%1: a sync leaves %2 alone.")
                                .arg(waiting, Counted::noun(awaiting, QStringLiteral("it"), QStringLiteral("them"))));
    const bool note = awaiting > 0 || sending > 0;
    m_syncNote->setVisible(note);
    // The dialog keeps its height, and Close its place, as the note comes,
    // changes and goes: the list takes what the note leaves.
    const int noteTakes = note ? m_syncNote->heightForWidth(m_noteWidth) + body()->spacing() : 0;
    m_cardList->setSpare(std::max(0, m_noteRoom - noteTakes));
    m_body->updateGeometry(); // it asks for its list's height even while the empty state shows
}

void PendingTransactionsDialog::onSync()
{
    std::function<void()> sync = m_actions.sync;
    reject();
    if (sync)
        sync();
}

void PendingTransactionsDialog::onRetry(const QJsonObject &record)
{
    std::function<void(QJsonObject)> retry = m_actions.retry;
    reject();
    if (retry)
        retry(record);
}

QCoro::Task<> PendingTransactionsDialog::deleteTransaction(QJsonObject record)
{
    if (m_deleting || !m_actions.remove)
        co_return;
    QPointer<PendingTransactionsDialog> self(this);
    m_deleting = true;
    const bool yes = co_await confirmDelete(this, record);
    if (!self)
        co_return;
    if (yes) {
        std::function<QCoro::Task<bool>(QString)> remove = m_actions.remove;
        co_await remove(PendingTransaction::pendingIdOf(record));
        if (!self)
            co_return;
    }
    m_deleting = false;
}

QCoro::Task<bool> PendingTransactionsDialog::confirmDelete(QWidget *context, QJsonObject record)
{
    const QString amount = QStringLiteral("UGX ") + Money::formatCurrency(PendingTransaction::saleTotal(record));
    DestructiveConfirmation ask = buildDestructiveConfirmation(
        context, QStringLiteral("DeletePendingConfirmation"), QStringLiteral("Delete Transaction"),
        QStringLiteral("Delete %1 for %2 (%3)?")
            .arg(PendingTransaction::title(record), PendingTransaction::customerName(record), amount),
        PendingTransaction::mayBeRecorded(record)
            ? QStringLiteral("This sale may already be on the server: deleting it removes only this computer's copy. "
                             "Delete it once the sales records show it; if they do not, it is not synced and cannot "
                             "be recovered.")
            : QStringLiteral("This sale has not reached the server. Once deleted it is not synced "
                             "and cannot be recovered."),
        QStringLiteral("Delete"));
    ask.question->setObjectName(QStringLiteral("DeleteQuestion"));
    if (ask.warning)
        ask.warning->setObjectName(QStringLiteral("DeleteWarning"));
    const bool confirmed = co_await runDestructiveConfirmation(ask.dialog);
    co_return confirmed;
}

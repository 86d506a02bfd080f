#include "ui/invoices/SalesReturnDialog.h"

#include "core/AppContext.h"
#include "ui/style/Palette.h"
#include "core/format/Money.h"
#include "ui/invoices/SalesReturnDialogParts.h"
#include "core/platform/Notifier.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/ShellStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kNavy = QColor::fromRgba(Palette::navy);
const QColor kAmber = QColor::fromRgba(Palette::amber);
const QColor kGrey = QColor::fromRgba(Palette::slate);

constexpr int kCardWidth = 560;

QPushButton *actionButton(const QString &text, const QColor &fill, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(InvoiceDialogStyle::filledButton(fill));
    return button;
}

} // namespace

SalesReturnDialog::SalesReturnDialog(QWidget *context, Notifier &notifier, QJsonObject invoice, OnReturn onReturn,
                                     OnSuccess onSuccess)
    : BarrierDialog(context, false)
    , m_notifier(notifier)
    , m_invoice(std::move(invoice))
    , m_onReturn(std::move(onReturn))
    , m_onSuccess(std::move(onSuccess))
    , m_selection(m_invoice)
{
    setObjectName(QStringLiteral("SalesReturnDialog"));
    setWindowTitle(QStringLiteral("Sales Return"));
    setCardWidth(kCardWidth);
    if (!m_selection.hasReturnableItems()) {
        buildEmptyView();
        return;
    }
    buildHeader();
    buildItemsList();
    buildFooter();
    // Enter in the dialog must not press a button by chance (least of all "Process Return").
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    refresh();
}

void SalesReturnDialog::buildEmptyView()
{
    auto *icon = new QLabel(card());
    icon->setPixmap(ShellStyle::warningIcon(48, kAmber));
    icon->setAlignment(Qt::AlignCenter);
    body()->addWidget(icon);
    auto *title = InvoiceDialogStyle::label(QStringLiteral("No Items to Return"),
                            QStringLiteral("font-size: 18px; font-weight: 700; color: #0F172A;"), card());
    title->setAlignment(Qt::AlignCenter);
    body()->addWidget(title);
    auto *text = InvoiceDialogStyle::label(QStringLiteral("All items from this invoice have already been returned."),
                           QStringLiteral("font-size: 14px; color: #64748B;"), card());
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    body()->addWidget(text);
    m_cancel = actionButton(QStringLiteral("Close"), kAmber, card());
    m_cancel->setObjectName(QStringLiteral("SalesReturnClose"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    body()->addWidget(m_cancel);
}

void SalesReturnDialog::buildHeader()
{
    auto *row = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(InvoiceDialogStyle::label(QStringLiteral("Sales Return"),
                                QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(kNavy.name()),
                                card()));
    const QJsonValue customer = m_invoice.value(QStringLiteral("customer"));
    const QString subtitle = QStringLiteral("#") + m_invoice.value(QStringLiteral("name")).toString() + QStringLiteral(" - ")
        + (customer.isString() ? customer.toString() : QStringLiteral("Unknown"));
    auto *sub = InvoiceDialogStyle::label(QString(), QStringLiteral("font-size: 13px; color: #64748B;"), card());
    sub->setObjectName(QStringLiteral("SalesReturnSubtitle"));
    sub->setToolTip(subtitle);
    sub->setText(sub->fontMetrics().elidedText(subtitle, Qt::ElideRight, kCardWidth - 110));
    titles->addWidget(sub);
    row->addLayout(titles, 1);

    auto *close = new QPushButton(QStringLiteral("\u2715"), card());
    close->setObjectName(QStringLiteral("SalesReturnCloseButton"));
    close->setFixedSize(32, 32);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { background: #F1F5F9; color: #475569; border: none; border-radius: 16px;"
                                        " font-size: 14px; } QPushButton:hover { background: #E2E8F0; }"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    body()->addLayout(row);
}

void SalesReturnDialog::buildItemsList()
{
    auto *scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("SalesReturnList"));
    list->setStyleSheet(QStringLiteral("#SalesReturnList { background: white; }"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(10);
    const QList<ReturnItemRow> &rows = m_selection.rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).isReturnable()) {
            m_cards.append(nullptr);
            continue;
        }
        auto *itemCard = new ReturnItemCard(rows.at(i), list);
        connect(itemCard, &ReturnItemCard::stepped, this, [this, i](int change) { handleQuantityChange(i, change); });
        column->addWidget(itemCard);
        m_cards.append(itemCard);
    }
    column->addStretch(1);
    scroll->setWidget(list);
    body()->addWidget(scroll, 1);
}

void SalesReturnDialog::buildFooter()
{
    auto *bulk = new QHBoxLayout;
    m_returnAll = actionButton(QStringLiteral("Return All"), kGreen, card());
    m_clearAll = actionButton(QStringLiteral("Clear All"), kRed, card());
    connect(m_returnAll, &QPushButton::clicked, this, &SalesReturnDialog::handleReturnAll);
    connect(m_clearAll, &QPushButton::clicked, this, &SalesReturnDialog::handleClearAll);
    bulk->addWidget(m_returnAll);
    bulk->addWidget(m_clearAll);
    body()->addLayout(bulk);

    auto *summary = new QFrame(card());
    summary->setObjectName(QStringLiteral("SalesReturnSummary"));
    summary->setStyleSheet(QStringLiteral("#SalesReturnSummary { background: #F1F5F9; border-radius: 10px; }"));
    auto *grid = new QVBoxLayout(summary);
    grid->setContentsMargins(14, 10, 14, 10);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(InvoiceDialogStyle::label(QStringLiteral("Selected Items:"), QStringLiteral("font-size: 13px; color: #475569;"), summary));
    m_selectedCount = InvoiceDialogStyle::label(QString(), QStringLiteral("font-size: 14px; font-weight: 700; color: #0F172A;"), summary);
    countRow->addStretch(1);
    countRow->addWidget(m_selectedCount);
    grid->addLayout(countRow);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(InvoiceDialogStyle::label(QStringLiteral("Total Return Amount:"), QStringLiteral("font-size: 13px; color: #475569;"), summary));
    m_total = InvoiceDialogStyle::label(QString(), QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(kGreen.name()), summary);
    totalRow->addStretch(1);
    totalRow->addWidget(m_total);
    grid->addLayout(totalRow);
    body()->addWidget(summary);

    auto *actions = new QHBoxLayout;
    m_cancel = actionButton(QStringLiteral("Cancel"), kGrey, card());
    m_process = actionButton(QStringLiteral("Process Return"), kNavy, card());
    m_process->setObjectName(QStringLiteral("SalesReturnProcess"));
    m_spinner = InvoiceDialogStyle::buttonSpinner(m_process, Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_process, &QPushButton::clicked, this, [this] { processReturn(); });
    actions->addWidget(m_cancel);
    actions->addWidget(m_process);
    body()->addLayout(actions);
}

ReturnItemCard *SalesReturnDialog::itemCard(int index) const
{
    return index >= 0 && index < m_cards.size() ? m_cards.at(index) : nullptr;
}

void SalesReturnDialog::handleQuantityChange(int index, int change)
{
    m_selection.changeQuantity(index, change);
    refresh();
}

void SalesReturnDialog::handleReturnAll()
{
    m_selection.returnAll();
    refresh();
}

void SalesReturnDialog::handleClearAll()
{
    m_selection.clearAll();
    refresh();
}

void SalesReturnDialog::refresh()
{
    if (!m_process)
        return; // the empty view has nothing to update
    const QList<ReturnItemRow> &rows = m_selection.rows();
    for (int i = 0; i < m_cards.size(); ++i)
        if (m_cards.at(i))
            m_cards.at(i)->showRow(rows.at(i));
    const int selected = m_selection.selectedCount();
    m_selectedCount->setText(QString::number(selected));
    m_total->setText(Money::ugx(m_selection.totalReturnAmount()));
    m_process->setEnabled(selected > 0 && !m_isProcessing);
    m_process->setText(m_isProcessing ? QStringLiteral("Processing...") : QStringLiteral("Process Return"));
    m_process->setIcon(m_isProcessing ? QIcon() : QIcon(ShellStyle::tickIcon(16, Qt::white)));
    m_spinner->setVisible(m_isProcessing);
}

QCoro::Task<> SalesReturnDialog::processReturn()
{
    if (m_isProcessing)
        co_return;
    QJsonArray lines = m_selection.returnLines();
    if (lines.isEmpty()) {
        m_notifier.error(QStringLiteral("Please select at least one item to return"));
        co_return;
    }
    m_isProcessing = true;
    refresh();

    QPointer<SalesReturnDialog> self(this);
    // Kept in this frame: the callback (and what it captured) must outlive its
    // own run even when the dialog is closed meanwhile.
    OnReturn onReturn = m_onReturn;
    ActionError failure;
    if (onReturn) {
        ActionError answer = co_await onReturn(std::move(lines));
        failure = answer;
    }
    if (!self || !isVisible())
        co_return; // closed meanwhile: nothing more to show or call
    if (failure) {
        m_notifier.error(*failure, 4000);
        m_isProcessing = false;
        refresh();
        co_return;
    }
    m_notifier.success(QStringLiteral("Return processed successfully"), 3000);
    OnSuccess onSuccess = m_onSuccess;
    if (onSuccess)
        onSuccess();
    if (!self || !isVisible())
        co_return;
    m_isProcessing = false;
    refresh();
    accept();
}

void SalesReturnDialog::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    if (m_process) // the chooser takes 85% of the window's height; the empty view its natural height
        card()->setFixedHeight(int(height() * 0.85));
}

QCoro::Task<> showSalesReturnDialog(QWidget *context, AppContext &app, QJsonObject invoice,
                                    SalesReturnDialog::OnReturn onReturn, SalesReturnDialog::OnSuccess onSuccess)
{
    QPointer<SalesReturnDialog> dialog =
        new SalesReturnDialog(context, *app.notifier, std::move(invoice), std::move(onReturn), std::move(onSuccess));
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    if (dialog)
        dialog->deleteLater();
}

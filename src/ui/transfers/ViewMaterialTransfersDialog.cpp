#include "ui/transfers/ViewMaterialTransfersDialog.h"

#include "core/AppContext.h"
#include "ui/style/Palette.h"
#include "core/platform/Clock.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/ShellIcons.h"
#include "ui/transfers/MaterialRequestScreens.h"
#include "ui/transfers/MaterialTransferCardDelegate.h"
#include "ui/transfers/MaterialTransferDetailsDialog.h"
#include "core/transfers/MaterialTransferListModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace MaterialRequestStyle;

namespace {

const QColor kAccent = QColor::fromRgba(0xFF0284C7);

QPushButton *squareButton(const QString &objectName, const QPixmap &icon, const MaterialRequestColors &c, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setFixedSize(40, 40);
    b->setIcon(QIcon(icon));
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; }")
                         .arg(c.inputBg.name(), c.border.name()));
    return b;
}

QLabel *chip(const QString &text, const QColor &fg, const QColor &bg, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 3px 8px;"
                                    " font-size: 11px; font-weight: 600; }")
                         .arg(fg.name(), bg.name(QColor::HexArgb)));
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

QColor alpha(QColor c, int a)
{
    c.setAlpha(a);
    return c;
}

const ApiSession &sessionOf(AppContext &app)
{
    static const struct NoSession final : ApiSession
    {
        QString apiBaseUrl() const override { return {}; }
        ApiCredentials apiCredentials() const override { return {}; }
    } none;
    if (app.auth)
        return *app.auth;
    return none;
}

} // namespace

ViewMaterialTransfersDialog::ViewMaterialTransfersDialog(QString baseUrl, QWidget *context, AppContext &app)
    : BarrierDialog(context, true)
    , m_app(app)
    , m_service(*app.api, sessionOf(app), std::move(baseUrl))
    , m_colors(MaterialRequestColors::forWidget(context))
    , m_model(new MaterialTransferListModel(app.clock ? app.clock->now() : QDateTime::currentDateTime(), this))
    , m_cards(new MaterialTransferCardDelegate(*m_model, this))
{
    setObjectName(QStringLiteral("ViewMaterialTransfersDialog"));
    m_cards->setColors(m_colors);
    MaterialRequestScreens::styleCard(card(), m_colors);
    card()->setStyleSheet(QStringLiteral("#BarrierDialogCard { background: %1; border-radius: 28px; }").arg(m_colors.card.name()));
    QWidget *window = context ? context->window() : nullptr;
    const int cardWidth = std::max(520, (window ? window->width() : 1200) * 55 / 100);
    const int cardHeight = std::max(420, (window ? window->height() : 800) * 95 / 100 - 48);
    setCardWidth(cardWidth);
    card()->setFixedHeight(cardHeight);
    animateOpening(0.5, 300, QEasingCurve::OutCubic, [this, cardWidth, cardHeight](double scale) {
        setCardWidth(static_cast<int>(cardWidth * scale));
        card()->setFixedHeight(static_cast<int>(cardHeight * scale));
    });
    m_dateRangeText = rangeText(m_model->startDate(), m_model->endDate());

    body()->addWidget(buildHeader());
    m_body = new QStackedWidget(card());
    m_loadingView = new QWidget(m_body);
    m_loadingView->setObjectName(QStringLiteral("LoadingView"));
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new BusySpinner(44, kAccent, m_loadingView), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    m_body->addWidget(m_loadingView);
    m_body->addWidget(buildContent());
    body()->addWidget(m_body, 1);
    body()->addWidget(buildFooter());

    connect(m_model, &MaterialTransferListModel::changed, this, &ViewMaterialTransfersDialog::redraw);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setSearchQuery(text);
        m_model->filterTransfers();
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (const MaterialTransfer *t = m_model->transferAt(index.row()))
            showTransferDetails(*t);
    });
    redraw();
    fetchMaterialTransfers();
}

ViewMaterialTransfersDialog::~ViewMaterialTransfersDialog() = default;

QString ViewMaterialTransfersDialog::rangeText(const QDateTime &start, const QDateTime &end)
{
    return MaterialRequestScreens::formatDate(start) + QStringLiteral(" - ") + MaterialRequestScreens::formatDate(end);
}

QWidget *ViewMaterialTransfersDialog::buildHeader()
{
    const MaterialRequestColors &c = m_colors;
    auto *header = new QWidget(card());
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 6);
    auto *tile = new QLabel(header);
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(MaterialRequestGlyphs::pixmap(MaterialRequestGlyphs::Role::Warehouse, 26, Qt::white));
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }").arg(kAccent.name()));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Material Transfers"), 20, 700, c.text, header));
    m_counts = label({}, 12, 500, c.hint, header);
    m_counts->setObjectName(QStringLiteral("HeaderCounts"));
    titles->addWidget(m_counts);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(4);
    rangeRow->addWidget(label(QStringLiteral("Showing transfers for: "), 12, 400, c.hint, header));
    m_rangeHeader = label({}, 12, 700, c.text, header);
    m_rangeHeader->setObjectName(QStringLiteral("HeaderRange"));
    rangeRow->addWidget(m_rangeHeader);
    rangeRow->addStretch(1);
    titles->addLayout(rangeRow);

    m_calendar = squareButton(QStringLiteral("CalendarButton"),
                              MaterialRequestGlyphs::pixmap(MaterialRequestGlyphs::Role::Calendar, 20, c.text), c, header);
    connect(m_calendar, &QPushButton::clicked, this, [this] { showDateRangePicker(); });
    m_refresh = squareButton(QStringLiteral("RefreshButton"), ShellIcons::pixmap(ShellIcons::Glyph::Refresh, 20, c.text), c,
                             header);
    auto *spinnerHolder = new QHBoxLayout(m_refresh);
    spinnerHolder->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new BusySpinner(18, kAccent, m_refresh);
    spinner->hide();
    m_refreshSpinner = spinner;
    spinnerHolder->addWidget(spinner, 0, Qt::AlignCenter);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (!m_refreshing)
            refreshTransfers();
    });
    m_close = MaterialRequestScreens::closeButton(header);
    m_close->setFixedSize(40, 40);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    row->addWidget(tile, 0, Qt::AlignTop);
    row->addLayout(titles, 1);
    row->addWidget(m_calendar, 0, Qt::AlignTop);
    row->addWidget(m_refresh, 0, Qt::AlignTop);
    row->addWidget(m_close, 0, Qt::AlignTop);
    return header;
}

QWidget *ViewMaterialTransfersDialog::buildContent()
{
    const MaterialRequestColors &c = m_colors;
    auto *content = new QWidget(m_body);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("SearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search transfers..."));
    m_search->setClearButtonEnabled(true); // shown only while there is text
    m_search->addAction(QIcon(MaterialRequestGlyphs::pixmap(MaterialRequestGlyphs::Role::Search, 18, c.hint)),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(42);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3;"
                                           " border-radius: 10px; padding: 4px 8px; font-size: 14px; }")
                                .arg(c.text.name(), c.inputBg.name(), c.border.name()));
    col->addWidget(m_search);

    auto *foundRow = new QHBoxLayout;
    m_found = chip({}, kAccent, alpha(kAccent, 24), content);
    m_found->setObjectName(QStringLiteral("FoundChip"));
    m_rangeChip = chip({}, c.text, c.inputBg, content);
    m_rangeChip->setObjectName(QStringLiteral("RangeChip"));
    foundRow->addWidget(m_found);
    foundRow->addStretch(1);
    auto *calendarIcon = new QLabel(content);
    calendarIcon->setPixmap(MaterialRequestGlyphs::pixmap(MaterialRequestGlyphs::Role::Calendar, 14, c.hint));
    foundRow->addWidget(calendarIcon);
    foundRow->addWidget(m_rangeChip);
    col->addLayout(foundRow);

    m_listStack = new QStackedWidget(content);
    m_list = new QListView(m_listStack);
    m_list->setObjectName(QStringLiteral("TransferList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_cards);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_listStack->addWidget(m_list);

    m_empty = new QWidget(m_listStack);
    m_empty->setObjectName(QStringLiteral("EmptyState"));
    auto *emptyCol = new QVBoxLayout(m_empty);
    emptyCol->addStretch(1);
    auto *emptyTile = new QLabel(m_empty);
    emptyTile->setFixedSize(88, 88);
    emptyTile->setAlignment(Qt::AlignCenter);
    emptyTile->setPixmap(MaterialRequestGlyphs::pixmap(MaterialRequestGlyphs::Role::Warehouse, 40, c.hint));
    emptyTile->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 44px; }").arg(alpha(c.hint, 40).name(QColor::HexArgb)));
    emptyCol->addWidget(emptyTile, 0, Qt::AlignCenter);
    QLabel *none = label(QStringLiteral("No Material Transfers"), 17, 700, c.text, m_empty);
    none->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(none);
    QLabel *hint = label(QStringLiteral("No transfers match your filters"), 13, 400, c.hint, m_empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(hint);
    emptyCol->addStretch(1);
    m_listStack->addWidget(m_empty);
    col->addWidget(m_listStack, 1);
    return content;
}

QWidget *ViewMaterialTransfersDialog::buildFooter()
{
    const MaterialRequestColors &c = m_colors;
    auto *footer = new QWidget(card());
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(6);
    m_totalChip = chip({}, c.text, c.inputBg, footer);
    m_itemsChip = chip({}, c.text, c.inputBg, footer);
    m_footerRangeChip = chip({}, c.hint, c.inputBg, footer);
    row->addWidget(m_totalChip);
    row->addWidget(m_itemsChip);
    row->addWidget(m_footerRangeChip);
    row->addStretch(1);
    m_footerClose = new QPushButton(QStringLiteral("Close"), footer);
    m_footerClose->setObjectName(QStringLiteral("FooterClose"));
    m_footerClose->setFlat(true);
    m_footerClose->setCursor(Qt::PointingHandCursor);
    m_footerClose->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 8px 14px; }")
                                     .arg(QColor::fromRgba(Palette::red).name()));
    connect(m_footerClose, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_footerClose);
    return footer;
}

QStringList ViewMaterialTransfersDialog::footerChipTexts() const
{
    return {m_totalChip->text(), m_itemsChip->text(), m_footerRangeChip->text()};
}

void ViewMaterialTransfersDialog::redraw()
{
    const QList<MaterialTransfer> &shown = m_model->filteredTransfers();
    qsizetype lines = 0;
    for (const MaterialTransfer &t : shown)
        lines += t.items.size();
    m_counts->setText(QStringLiteral("%1 total • %2 shown").arg(m_model->transfers().size()).arg(shown.size()));
    m_rangeHeader->setText(m_dateRangeText);
    m_rangeChip->setText(m_dateRangeText);
    m_found->setText(QStringLiteral("%1 transfers found").arg(shown.size()));
    m_body->setCurrentIndex(m_model->isLoading() ? 0 : 1);
    m_listStack->setCurrentWidget(shown.isEmpty() ? m_empty : static_cast<QWidget *>(m_list));
    m_refresh->setIcon(m_refreshing ? QIcon() : QIcon(ShellIcons::pixmap(ShellIcons::Glyph::Refresh, 20, m_colors.text)));
    m_refresh->setEnabled(!m_refreshing);
    m_refreshSpinner->setVisible(m_refreshing);
    m_totalChip->setText(QStringLiteral("Total: %1").arg(shown.size()));
    m_itemsChip->setText(QStringLiteral("Items: %1").arg(lines));
    m_footerRangeChip->setText(m_dateRangeText);
}

QCoro::Task<> ViewMaterialTransfersDialog::fetchMaterialTransfers()
{
    MaterialTransferListModel *model = m_model;
    const MaterialTransferService service = m_service;
    Notifier *notifier = m_app.notifier;
    const Clock &clock = *m_app.clock;
    // The model drops the answer when it is gone or a newer download started.
    co_await model->fetchMaterialTransfers(service, notifier, clock);
}

QCoro::Task<> ViewMaterialTransfersDialog::refreshTransfers()
{
    if (m_refreshing)
        co_return;
    QPointer<ViewMaterialTransfersDialog> self(this);
    m_refreshing = true;
    redraw();
    co_await fetchMaterialTransfers();
    if (!self)
        co_return;
    self->m_refreshing = false;
    self->redraw();
}

QCoro::Task<> ViewMaterialTransfersDialog::showDateRangePicker()
{
    QPointer<ViewMaterialTransfersDialog> self(this);
    CustomDateRangePicker::ApplyAction onApply = [self](const QDateTime &start, const QDateTime &end) {
        if (self)
            self->applyRange(start, end);
    };
    std::optional<QDateTime> start = m_model->startDate();
    std::optional<QDateTime> end = m_model->endDate();
    const Clock &clock = *m_app.clock;
    co_await showCustomDateRangePicker(this, clock, std::move(start), std::move(end), std::move(onApply));
}

void ViewMaterialTransfersDialog::applyRange(const QDateTime &start, const QDateTime &end)
{
    m_model->setDateRange(start, end);
    m_dateRangeText = rangeText(start, end);
    redraw();
    fetchMaterialTransfers();
}

MaterialTransferDetailsDialog *ViewMaterialTransfersDialog::showTransferDetails(const MaterialTransfer &transfer)
{
    auto *details = new MaterialTransferDetailsDialog(this, transfer, m_colors);
    connect(details, &QDialog::finished, details, &QObject::deleteLater);
    details->open();
    return details;
}

QCoro::Task<> showViewMaterialTransfersDialog(QString baseUrl, QWidget *context, AppContext &app)
{
    QPointer<ViewMaterialTransfersDialog> dialog = new ViewMaterialTransfersDialog(std::move(baseUrl), context, app);
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    delete dialog.data();
}

#include "ui/transfers/ViewMaterialRequestsDialog.h"

#include "core/AppContext.h"
#include "ui/style/Palette.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/ShellIcons.h"
#include "ui/transfers/MaterialRequestCardDelegate.h"
#include "ui/transfers/MaterialRequestDetailsDialog.h"
#include "core/transfers/MaterialRequestListModel.h"
#include "ui/style/Tones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace MaterialRequestStyle;

namespace {

const QColor kAccent = QColor::fromRgba(Palette::navy);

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
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // a chip is never cut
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

ViewMaterialRequestsDialog::ViewMaterialRequestsDialog(QString baseUrl, QWidget *context, AppContext &app,
                                                       CallTimeouts::Limits timeouts)
    : BarrierDialog(context, true)
    , m_app(app)
    , m_ctx{&app, MaterialRequestService(*app.api, sessionOf(app), std::move(baseUrl)),
            MaterialRequestColors::forWidget(context)}
    , m_model(new MaterialRequestListModel(this))
    , m_cards(new MaterialRequestCardDelegate(*m_model, this))
{
    setObjectName(QStringLiteral("ViewMaterialRequestsDialog"));
    m_ctx.service.setTimeouts(timeouts);
    const MaterialRequestColors &c = m_ctx.colors;
    m_cards->setColors(c);
    MaterialRequestScreens::styleCard(card(), c);
    QWidget *window = context ? context->window() : nullptr;
    const int cardWidth = std::max(520, (window ? window->width() : 1200) * 55 / 100);
    const int cardHeight = std::max(420, (window ? window->height() : 800) * 95 / 100 - 48);
    setCardWidth(cardWidth);
    card()->setFixedHeight(cardHeight);
    // Opening: the card grows from half to full size.
    animateOpening(0.5, 300, QEasingCurve::OutCubic, [this, cardWidth, cardHeight](double scale) {
        setCardWidth(static_cast<int>(cardWidth * scale));
        card()->setFixedHeight(static_cast<int>(cardHeight * scale));
    });

    const QDate today = m_app.clock ? m_app.clock->today() : QDate::currentDate();
    m_model->setDateRange(QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59)));
    m_rangeLabel = rangeText(m_model->rangeStart(), m_model->rangeEnd());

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

    connect(m_model, &MaterialRequestListModel::changed, this, &ViewMaterialRequestsDialog::redraw);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setSearchQuery(text);
        m_model->filterRequests();
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_model->isHeader(index.row()))
            toggleSection(MaterialRequestGroups::key(m_model->groupAt(index.row())));
        else if (const MaterialRequest *r = m_model->requestAt(index.row()))
            showRequestDetails(*r);
    });
    redraw();
    fetchMaterialRequests();
}

ViewMaterialRequestsDialog::~ViewMaterialRequestsDialog() = default;

QString ViewMaterialRequestsDialog::rangeText(const QDateTime &start, const QDateTime &end)
{
    return MaterialRequestScreens::formatDate(start) + QStringLiteral(" - ") + MaterialRequestScreens::formatDate(end);
}

QWidget *ViewMaterialRequestsDialog::buildHeader()
{
    const MaterialRequestColors &c = m_ctx.colors;
    auto *header = new QWidget(card());
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 6);
    auto *tile = new QLabel(header);
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(MaterialRequestGlyphs::pixmap(MaterialRequestGlyphs::Role::Viewer, 26, Qt::white));
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }").arg(kAccent.name()));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Material Requests"), 20, 700, c.text, header));
    m_counts = label({}, 12, 500, c.hint, header);
    m_counts->setObjectName(QStringLiteral("HeaderCounts"));
    titles->addWidget(m_counts);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(4);
    rangeRow->addWidget(label(QStringLiteral("Showing requests for: "), 12, 400, c.hint, header));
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
            refreshRequests();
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

QWidget *ViewMaterialRequestsDialog::buildContent()
{
    const MaterialRequestColors &c = m_ctx.colors;
    auto *content = new QWidget(m_body);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("SearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search requests..."));
    m_search->setClearButtonEnabled(true); // the small cross while there is text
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
    m_list->setObjectName(QStringLiteral("RequestList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_cards);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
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
    emptyTile->setPixmap(MaterialRequestGlyphs::pixmap(MaterialRequestGlyphs::Role::Viewer, 40, c.hint));
    emptyTile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 44px; }").arg(alpha(c.hint, 40).name(QColor::HexArgb)));
    emptyCol->addWidget(emptyTile, 0, Qt::AlignCenter);
    QLabel *none = label(QStringLiteral("No Material Requests"), 17, 700, c.text, m_empty);
    none->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(none);
    QLabel *hint = label(QStringLiteral("No requests match your filters"), 13, 400, c.hint, m_empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(hint);
    emptyCol->addStretch(1);
    m_listStack->addWidget(m_empty);
    col->addWidget(m_listStack, 1);
    return content;
}

QWidget *ViewMaterialRequestsDialog::buildFooter()
{
    const MaterialRequestColors &c = m_ctx.colors;
    auto *footer = new QWidget(card());
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 6, 0, 0);
    // The chips scroll sideways (wheel) when a narrow window cannot hold them all.
    auto *chipScroll = new QScrollArea(footer);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *chipRow = new QWidget(chipScroll);
    chipRow->setObjectName(QStringLiteral("FooterChips"));
    chipRow->setStyleSheet(QStringLiteral("#FooterChips { background: transparent; }"));
    m_chips = new QHBoxLayout(chipRow);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(6);
    m_chips->addStretch(1);
    chipScroll->setWidget(chipRow);
    chipScroll->setFixedHeight(30);
    row->addWidget(chipScroll, 1);
    m_footerClose = new QPushButton(QStringLiteral("Close"), footer);
    m_footerClose->setObjectName(QStringLiteral("FooterClose"));
    m_footerClose->setFlat(true);
    m_footerClose->setCursor(Qt::PointingHandCursor);
    m_footerClose->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 8px 14px; }")
                                     .arg(c.text.name()));
    connect(m_footerClose, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_footerClose);
    return footer;
}

void ViewMaterialRequestsDialog::rebuildFooterChips()
{
    for (QLabel *l : std::as_const(m_chipLabels))
        delete l;
    m_chipLabels.clear();
    const MaterialRequestColors &c = m_ctx.colors;
    QWidget *parent = m_chips->parentWidget();
    m_chipLabels.append(chip(QStringLiteral("Total: %1").arg(m_model->shownRequests().size()), c.text, c.inputBg, parent));
    for (MaterialRequestGroup g : kMaterialRequestGroups) {
        const int n = m_model->groupCount(g);
        if (g == MaterialRequestGroup::Other || n == 0)
            continue;
        const QColor color = Palette::tone(MaterialRequestGroups::tone(g));
        m_chipLabels.append(chip(QStringLiteral("%1 %2").arg(n).arg(MaterialRequestGroups::title(g)), color,
                                 alpha(color, 30), parent));
    }
    m_chipLabels.append(chip(m_rangeLabel, c.hint, c.inputBg, parent));
    int at = 0;
    for (QLabel *l : std::as_const(m_chipLabels))
        m_chips->insertWidget(at++, l);
}

QStringList ViewMaterialRequestsDialog::footerChipTexts() const
{
    QStringList out;
    for (QLabel *l : m_chipLabels)
        out << l->text();
    return out;
}

void ViewMaterialRequestsDialog::redraw()
{
    const qsizetype shown = m_model->shownRequests().size();
    m_counts->setText(QStringLiteral("%1 total • %2 shown").arg(m_model->loadedRequests().size()).arg(shown));
    m_rangeHeader->setText(m_rangeLabel);
    m_rangeChip->setText(m_rangeLabel);
    m_found->setText(QStringLiteral("%1 requests found").arg(shown));
    m_body->setCurrentIndex(m_loading ? 0 : 1);
    m_listStack->setCurrentWidget(shown > 0 ? static_cast<QWidget *>(m_list) : m_empty);
    m_refresh->setIcon(m_refreshing ? QIcon() : QIcon(ShellIcons::pixmap(ShellIcons::Glyph::Refresh, 20, m_ctx.colors.text)));
    m_refresh->setEnabled(!m_refreshing);
    m_refreshSpinner->setVisible(m_refreshing);
    rebuildFooterChips();
}

QCoro::Task<> ViewMaterialRequestsDialog::fetchMaterialRequests()
{
    QPointer<ViewMaterialRequestsDialog> self(this);
    const quint64 generation = ++m_fetchGeneration;
    m_loading = true;
    redraw();
    const MaterialRequestService service = m_ctx.service;
    const QDate from = m_model->rangeStart().date();
    const QDate to = m_model->rangeEnd().date();
    const QDateTime now = m_app.clock ? m_app.clock->now() : QDateTime::currentDateTime();
    Notifier *notifier = m_app.notifier;
    MaterialRequestFetch got = co_await service.fetchMaterialRequests(from, to, now);
    // Closed meanwhile, or a newer fetch has started: this answer is dropped.
    if (!self || self->m_fetchGeneration != generation)
        co_return;
    if (!got.ok) {
        qCWarning(lcMaterialRequests).noquote() << LogSym::Error << "Error fetching material requests:" << got.errorText;
        if (notifier)
            notifier->error(QStringLiteral("Error loading requests: ") + got.errorText);
        self->m_loading = false;
        self->redraw();
        co_return;
    }
    const qsizetype count = got.requests.size();
    qCInfo(lcMaterialRequests).noquote() << LogSym::Ok << "Material requests loaded:" << count;
    self->m_loading = false;
    self->m_model->setLoadedRequests(std::move(got.requests)); // filters and redraws
    if (notifier)
        notifier->success(QStringLiteral("Loaded %1 requests").arg(count), 2000);
}

QCoro::Task<> ViewMaterialRequestsDialog::refreshRequests()
{
    if (m_refreshing)
        co_return;
    QPointer<ViewMaterialRequestsDialog> self(this);
    m_refreshing = true;
    redraw();
    co_await fetchMaterialRequests();
    if (!self)
        co_return;
    self->m_refreshing = false;
    self->redraw();
}

void ViewMaterialRequestsDialog::toggleSection(const QString &key)
{
    m_model->toggleSection(key);
}

QCoro::Task<> ViewMaterialRequestsDialog::showDateRangePicker()
{
    QPointer<ViewMaterialRequestsDialog> self(this);
    CustomDateRangePicker::ApplyAction onApply = [self](const QDateTime &start, const QDateTime &end) {
        if (self)
            self->applyRange(start, end);
    };
    std::optional<QDateTime> start = m_model->rangeStart();
    std::optional<QDateTime> end = m_model->rangeEnd();
    const Clock &clock = *m_app.clock;
    co_await showCustomDateRangePicker(this, clock, std::move(start), std::move(end), std::move(onApply));
}

void ViewMaterialRequestsDialog::applyRange(const QDateTime &start, const QDateTime &end)
{
    m_model->setDateRange(start, end);
    m_rangeLabel = rangeText(start, end);
    redraw();
    fetchMaterialRequests();
}

MaterialRequestDetailsDialog *ViewMaterialRequestsDialog::showRequestDetails(const MaterialRequest &request)
{
    QPointer<ViewMaterialRequestsDialog> self(this);
    auto *details = new MaterialRequestDetailsDialog(this, m_ctx, request, [self] {
        if (self)
            self->refreshRequests();
    });
    connect(details, &QDialog::finished, details, &QObject::deleteLater);
    details->open();
    return details;
}

QCoro::Task<> showViewMaterialRequestsDialog(QString baseUrl, QWidget *context, AppContext &app)
{
    QPointer<ViewMaterialRequestsDialog> dialog = new ViewMaterialRequestsDialog(std::move(baseUrl), context, app);
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    delete dialog.data();
}

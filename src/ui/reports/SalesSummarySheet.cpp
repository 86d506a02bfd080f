/*
 * Shows the sales figures of a period in a panel that slides in over the right side of the window,
 * and prints them. showSalesSummaryBottomSheet() works out the width, opens the sheet and waits
 * for it to end. The constructor builds the sections; applyLayout() then puts the breakdown in the
 * right column or under the left one, and layoutForWindow() places the panel for the window size
 * and slide offset. The same m_inputs feed the figures, the breakdown model and the printed
 * document. refresh() writes texts and print state into widgets it finds by object name, so the
 * sections must be built before it runs.
 */
#include "ui/reports/SalesSummarySheet.h"

#include "core/AppContext.h"
#include "ui/style/Palette.h"
#include "core/reports/SalesSummaryDocument.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/print/PrintDialogSeam.h"
#include "core/reports/SalesSummaryBreakdownModel.h"
#include "ui/reports/SalesSummarySheetDelegate.h"
#include "ui/style/Icons.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/Cards.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/LayerArea.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"
#include "ui/style/Tones.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

using Glyph = Icons::Glyph;

const QColor kNavy = QColor::fromRgba(Palette::navy);
const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kAmber = QColor::fromRgba(Palette::amber);
const QColor kSky = QColor::fromRgba(Palette::skyBlue);

// Plain text is forced because QLabel otherwise guesses the format, and a text that looks like
// markup would be rendered as such. The transparent background lets the card or tile behind show
// through.
QLabel *label(const QString &text, int px, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(ShellStyle::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::rgb(colour)));
    return l;
}

QLabel *iconLabel(const QPixmap &pm, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(pm);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

// The four figures: one row from 500 wide inside, else two rows of two.
class TileGrid final : public QWidget
{
public:
    explicit TileGrid(QWidget *parent) : QWidget(parent), m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(10);
    }
    // Places all tiles again, not just the new one, so that addTile() and a change of width share
    // one placement routine.
    void addTile(QWidget *tile)
    {
        m_tiles.append(tile);
        place();
    }
    bool oneRow() const { return m_oneRow; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Only a change across the threshold moves the tiles; other resizes leave the grid as it
        // is. m_oneRow is set at once, so the deferred place() reads the newest value even if
        // several resizes came before it. With `this` as its context, the timer call is dropped if
        // the grid is destroyed first.
        const bool one = SalesSummary::tilesInOneRow(width());
        if (one != m_oneRow) {
            m_oneRow = one;
            // Not while the layout is being applied.
            QTimer::singleShot(0, this, [this] { place(); });
        }
    }

private:
    void place()
    {
        // A tile must leave its old cell before it is added to a new one, or the layout would hold
        // it twice. The tiles stay children of the grid widget throughout.
        for (QWidget *t : std::as_const(m_tiles))
            m_grid->removeWidget(t);
        // The fourth tile (i = 3) goes to row 0, column 3 in one row, and to row 1, column 1 in
        // two rows.
        for (int i = 0; i < m_tiles.size(); ++i)
            m_grid->addWidget(m_tiles.at(i), m_oneRow ? 0 : i / 2, m_oneRow ? i : i % 2);
        // Stretch stays on a column after its tiles have gone. With two rows, columns 2 and 3 are
        // therefore set back to 0, or they would go on taking half of the width.
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, m_oneRow || c < 2 ? 1 : 0);
    }

    QGridLayout *m_grid;
    QList<QWidget *> m_tiles;
    bool m_oneRow = true;
};

} // namespace

// Builds the whole sheet but does not show it. Without an anchor there is no host window: the
// sheet stays a separate dialog and takes its measures from itself. The order below matters, as
// the list needs the model, applyLayout() needs the list and both columns, and refresh() needs the
// summary, the button and the list.
SalesSummaryBottomSheet::SalesSummaryBottomSheet(AppContext &app, QWidget *anchor, SalesSummaryInputs inputs, int width)
    : QDialog(anchor ? anchor->window() : nullptr), m_app(app), m_host(anchor ? anchor->window() : nullptr),
      m_inputs(std::move(inputs)), m_sheetWidth(width), m_printDialog(std::make_shared<SystemPrintDialog>())
{
    setObjectName(QStringLiteral("SalesSummaryBottomSheet"));
    if (m_host) {
        // Drawn over the page like the program's other layers.
        setWindowFlags(Qt::Widget);
        // The sheet is a child widget of the host and is in none of its layouts, so it has to
        // watch the host's resizes to keep covering it.
        m_host->installEventFilter(this);
        setGeometry(LayerArea::belowTitleBar(m_host));
    }
    const int windowWidth = m_host ? m_host->width() : width;
    // Starts with the panel pushed right by its full width, the same value the animation starts
    // from, so the first frame does not show it already in place.
    m_slideOffset = m_sheetWidth;
    m_model = new SalesSummaryBreakdownModel(m_inputs, this);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("SalesSummaryPanel"));
    m_panel->setStyleSheet(QStringLiteral("QFrame#SalesSummaryPanel { background: %1; }").arg(ShellStyle::rgb(ShellStyle::kPanel)));
    auto *col = new QVBoxLayout(m_panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildHeader());

    auto *body = new QWidget(m_panel);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    m_leftScroll = new QScrollArea(body);
    m_leftScroll->setObjectName(QStringLiteral("SalesSummaryScroll"));
    m_leftScroll->setWidgetResizable(true);
    m_leftScroll->setFrameShape(QFrame::NoFrame);
    m_leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_leftScroll->setProperty("variant", QStringLiteral("plain"));
    auto *leftContent = new QWidget(m_leftScroll);
    leftContent->setStyleSheet(QStringLiteral("background: transparent;"));
    m_leftColumn = new QVBoxLayout(leftContent);
    m_leftColumn->setContentsMargins(0, 0, 4, 0);
    m_leftColumn->setSpacing(16);
    m_summary = buildSummarySection();
    m_actions = buildActionSection();
    // The breakdown is built here but put in neither column yet; applyLayout() decides where it
    // goes. The left column thus starts as summary, actions and stretch.
    m_breakdown = buildUserBreakdownSection();
    m_leftColumn->addWidget(m_summary);
    m_leftColumn->addWidget(m_actions);
    m_leftColumn->addStretch(1);
    m_leftScroll->setWidget(leftContent);
    row->addWidget(m_leftScroll, 1);
    m_rightColumn = new QWidget(body);
    auto *right = new QVBoxLayout(m_rightColumn);
    right->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_rightColumn, 1);
    col->addWidget(body, 1);

    // The panel slides in from beyond the window's right edge.
    m_slideIn = new QVariantAnimation(this);
    m_slideIn->setDuration(300);
    m_slideIn->setStartValue(m_sheetWidth);
    m_slideIn->setEndValue(0);
    m_slideIn->setEasingCurve(QEasingCurve::OutCubic);
    // Each step only stores the offset and goes through layoutForWindow(), so a window resize
    // during the slide uses the same position formula and does not make the panel jump.
    connect(m_slideIn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_slideOffset = v.toInt();
        layoutForWindow();
    });

    // The first call always takes effect, even when the result equals the initial m_wide, because
    // m_layoutApplied is still false. The call inside layoutForWindow() then changes something
    // only if the width there gives another layout.
    applyLayout(SalesSummary::usesWideLayout(windowWidth));
    layoutForWindow();
    refresh();
}

SalesSummaryBottomSheet::~SalesSummaryBottomSheet()
{
    m_closed = true;
    // m_host is a QPointer and reads as null once the window has been destroyed, in which case
    // there is nothing to detach from.
    if (m_host)
        m_host->removeEventFilter(this);
}

void SalesSummaryBottomSheet::setPrintDialog(PrintDialogSeam *dialog)
{
    // The deleter does nothing, so a dialog passed in stays the caller's and must outlive any
    // print that uses it. Passing null goes back to a system dialog that the sheet owns. A print
    // already running keeps the dialog it started with, as it holds its own copy of the pointer.
    if (dialog)
        m_printDialog = std::shared_ptr<PrintDialogSeam>(dialog, [](PrintDialogSeam *) {});
    else
        m_printDialog = std::make_shared<SystemPrintDialog>();
}

bool SalesSummaryBottomSheet::isUserExpanded(const QString &email) const
{
    return m_model->isExpanded(email);
}

QWidget *SalesSummaryBottomSheet::buildHeader()
{
    auto *header = new QFrame(m_panel);
    header->setObjectName(QStringLiteral("SalesSummaryHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#SalesSummaryHeader { background: %1; }").arg(ShellStyle::rgb(kNavy)));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(iconLabel(Icons::pixmap(Glyph::Chart, 28, Qt::white), header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = label(QStringLiteral("Sales Summary Report"), 19, QFont::Bold, Qt::white, header);
    title->setObjectName(QStringLiteral("SalesSummaryTitle"));
    auto *range = label(SalesSummary::rangeText(m_inputs.startDate, m_inputs.endDate), 13, QFont::Normal,
                        Palette::withAlpha(Palette::white, 200), header);
    range->setObjectName(QStringLiteral("SalesSummaryRange"));
    titles->addWidget(title);
    titles->addWidget(range);
    row->addLayout(titles, 1);
    auto *close = new QPushButton(header);
    close->setObjectName(QStringLiteral("CloseSalesSummary"));
    close->setIcon(Icons::icon(Glyph::Close, 20, Qt::white));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { background: @white/0.12; border: none; border-radius: 18px; }"
                                        "QPushButton:hover { background: @white/0.24; }")));
    // Closing goes through reject() and so through done(), which stops the slide and blocks
    // further prints; the BACK button takes the same way.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return header;
}

// Creates the tiles and insight rows with empty values. refresh() fills them by object name, so a
// name changed here must be changed there too; a label that is not found is skipped without any
// message.
QWidget *SalesSummaryBottomSheet::buildSummarySection()
{
    QFrame *section = Kit::card(QStringLiteral("FinancialSummary"), this);
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(14);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(iconLabel(Icons::pixmap(Glyph::Chart, 24, kNavy), section));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(label(QStringLiteral("Financial Summary"), 16, QFont::Bold, ShellStyle::kTextDark, section));
    titles->addWidget(label(SalesSummary::rangeText(m_inputs.startDate, m_inputs.endDate), 12, QFont::Normal,
                            ShellStyle::kTextMid, section));
    heading->addLayout(titles, 1);
    col->addLayout(heading);

    auto *tiles = new TileGrid(section);
    tiles->setObjectName(QStringLiteral("SummaryTiles"));
    const struct { const char *name; const char *text; Glyph glyph; QColor colour; } defs[] = {
        {"TotalSalesTile", "Total Sales", Glyph::Chart, kNavy},
        {"TotalPaidTile", "Total Paid", Glyph::Cash, kGreen},
        {"TotalCreditTile", "Total Credit", Glyph::Card, kAmber},
        {"InvoicesTile", "Invoices", Glyph::Chart, kSky},
    };
    for (const auto &d : defs) {
        auto *tile = new QFrame(tiles);
        tile->setObjectName(QString::fromLatin1(d.name));
        // The rule is tied to the tile's object name because QLabel is itself a QFrame: a plain
        // QFrame rule would draw the border and background around the labels inside as well.
        tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                .arg(tile->objectName(), ShellStyle::rgba(d.colour, 0.08), ShellStyle::rgba(d.colour, 0.25)));
        auto *t = new QVBoxLayout(tile);
        t->setContentsMargins(12, 12, 12, 12);
        t->setSpacing(6);
        t->addWidget(iconLabel(Icons::pixmap(d.glyph, 22, d.colour), tile));
        t->addWidget(label(QString::fromLatin1(d.text), 12, QFont::Medium, ShellStyle::kTextMid, tile));
        QLabel *value = label(QString(), 17, QFont::Bold, d.colour, tile);
        // All four tiles use the same name for their figure, so refresh() looks up the tile first
        // and then the label inside it.
        value->setObjectName(QStringLiteral("Value"));
        value->setWordWrap(true);
        // At most two lines.
        value->setMaximumHeight(QFontMetrics(value->font()).lineSpacing() * 2 + 2);
        t->addWidget(value);
        if (tile->objectName() == QLatin1String("InvoicesTile")) {
            // The count says what it holds besides sales and what it leaves out.
            QLabel *note = label(QString(), 11, QFont::Medium, ShellStyle::kTextMid, tile);
            note->setObjectName(QStringLiteral("InvoicesNote"));
            note->setWordWrap(true);
            // Hidden until refresh() has a note to show, so an empty note takes no space in the
            // tile.
            note->hide();
            t->addWidget(note);
        }
        t->addStretch(1);
        tiles->addTile(tile);
    }
    col->addWidget(tiles);

    auto *insights = new QFrame(section);
    insights->setObjectName(QStringLiteral("QuickInsights"));
    insights->setStyleSheet(QStringLiteral("QFrame#QuickInsights { background: %1; border-radius: 12px; }")
                                .arg(ShellStyle::rgb(ShellStyle::kPanel)));
    auto *ic = new QVBoxLayout(insights);
    ic->setContentsMargins(14, 12, 14, 12);
    ic->setSpacing(10);
    ic->addWidget(label(QStringLiteral("Quick Insights"), 14, QFont::Bold, ShellStyle::kTextDark, insights));
    const struct { const char *name; const char *text; Glyph glyph; } rows[] = {
        {"PeriodDays", "Period Days", Glyph::Calendar},
        {"AvgSalesPerDay", "Avg Sales/Day", Glyph::Chart},
        {"AvgInvoicesPerDay", "Avg Invoices/Day", Glyph::Chart},
        {"CollectionRate", "Collection Rate", Glyph::CheckCircle},
    };
    for (const auto &r : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(iconLabel(Icons::pixmap(r.glyph, 16, ShellStyle::kTextMid), insights));
        line->addWidget(label(QString::fromLatin1(r.text), 13, QFont::Normal, ShellStyle::kTextMid, insights), 1);
        QLabel *value = label(QString(), 13, QFont::Bold, ShellStyle::kTextDark, insights);
        // The row's own name goes on the value label, which refresh() therefore finds directly,
        // without the two steps that the tiles need.
        value->setObjectName(QString::fromLatin1(r.name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setWordWrap(true);
        value->setMaximumHeight(QFontMetrics(value->font()).lineSpacing() * 2 + 2);
        line->addWidget(value, 1);
        ic->addLayout(line);
    }
    col->addWidget(insights);
    return section;
}

QWidget *SalesSummaryBottomSheet::buildActionSection()
{
    auto *section = new QWidget(this);
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_printButton = new QPushButton(QStringLiteral("PRINT REPORT"), section);
    m_printButton->setObjectName(QStringLiteral("PrintReportButton"));
    m_printButton->setMinimumHeight(48);
    m_printButton->setCursor(Qt::PointingHandCursor);
    m_printButton->setFont(ShellStyle::font(14, QFont::Bold));
    // The button is disabled only while a print runs. The extra rule keeps it a lighter navy with
    // white text then, so that the spinner and \"PRINTING...\" stay readable.
    m_printButton->setStyleSheet(ShellStyle::filledButtonStyle(kNavy) +
                                 QStringLiteral("QPushButton:disabled { background: %1; color: white; }")
                                     .arg(ShellStyle::rgb(kNavy.lighter(130))));
    m_printSpinner = new BusySpinner(18, Qt::white, m_printButton);
    // The spinner lies on top of the button, so without this it would take the mouse events that
    // fall on it.
    m_printSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centres the spinner vertically at the button's minimum height: (48 - 18) / 2 = 15.
    m_printSpinner->move(16, 15);
    m_printSpinner->hide();
    // The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
    // printSalesSummary() has to guard against a second start and against the sheet going away by
    // itself.
    connect(m_printButton, &QPushButton::clicked, this, [this] { printSalesSummary(); });
    col->addWidget(m_printButton);

    auto *back = new QPushButton(QStringLiteral("BACK"), section);
    back->setObjectName(QStringLiteral("BackButton"));
    back->setMinimumHeight(48);
    back->setCursor(Qt::PointingHandCursor);
    back->setFont(ShellStyle::font(14, QFont::DemiBold));
    back->setIcon(Icons::icon(Glyph::ArrowBack, 18, ShellStyle::kTitleGrey));
    back->setProperty("variant", QStringLiteral("outlined"));
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    col->addWidget(back);
    return section;
}

QWidget *SalesSummaryBottomSheet::buildUserBreakdownSection()
{
    QFrame *section = Kit::card(QStringLiteral("SalesByUser"), this);
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(iconLabel(Icons::pixmap(Glyph::People, 24, kNavy), section));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(label(QStringLiteral("Sales by User"), 16, QFont::Bold, ShellStyle::kTextDark, section));
    QLabel *count = label(QString::number(m_inputs.users.size()) + QStringLiteral(" users with activity"), 12,
                          QFont::Normal, ShellStyle::kTextMid, section);
    count->setObjectName(QStringLiteral("UsersWithActivity"));
    titles->addWidget(count);
    heading->addLayout(titles, 1);
    col->addLayout(heading);

    m_breakdownStack = new QStackedWidget(section);
    auto *empty = new QWidget(m_breakdownStack);
    empty->setObjectName(QStringLiteral("NoUsersPlaceholder"));
    auto *ec = new QVBoxLayout(empty);
    ec->setContentsMargins(0, 32, 0, 32);
    ec->setSpacing(8);
    ec->addWidget(iconLabel(Icons::pixmap(Glyph::Tray, 48, ShellStyle::kMuted), empty), 0, Qt::AlignHCenter);
    ec->addWidget(label(QStringLiteral("No users with sales"), 15, QFont::DemiBold, ShellStyle::kTextMid, empty), 0,
                  Qt::AlignHCenter);
    ec->addWidget(label(QStringLiteral("No sales data available for the selected period"), 12, QFont::Normal,
                        ShellStyle::kMuted, empty),
                  0, Qt::AlignHCenter);
    ec->addStretch(1);
    m_breakdownStack->addWidget(empty);

    m_list = new QListView(m_breakdownStack);
    m_list->setObjectName(QStringLiteral("UserBreakdownList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SalesSummarySheetDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setProperty("variant", QStringLiteral("plain"));
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    // Only user cards react; a click on an invoice row does nothing. The row gives the user's
    // index, but the open state is kept by user key, so the key is what gets passed on.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        const SalesSummaryBreakdownModel::Row &r = m_model->row(index.row());
        if (r.kind == SalesSummaryBreakdownModel::Kind::UserCard)
            toggleUserExpand(SalesSummary::userKey(m_model->user(r.userIndex)));
    });
    m_breakdownStack->addWidget(m_list);
    // Page 0 is the placeholder and page 1 the list, in the order they were added. The choice is
    // made once, as the inputs do not change after construction.
    m_breakdownStack->setCurrentIndex(m_inputs.users.isEmpty() ? 0 : 1);
    col->addWidget(m_breakdownStack, 1);
    return section;
}

// The order counts: the scroll position is read before the model changes, and set again only after
// the list has its new height and layout. Set earlier, it would be clamped to the range of the old
// rows.
void SalesSummaryBottomSheet::toggleUserExpand(const QString &email)
{
    const int scroll = m_list->verticalScrollBar()->value();
    m_model->toggleUserExpand(email);
    fitListToContent();
    // The list is rebuilt: lay it out now so that it keeps its place.
    m_list->doItemsLayout();
    m_list->verticalScrollBar()->setValue(scroll);
    refresh();
}

// Brings the widgets in line with m_inputs and m_isPrinting. It can be called at any time after
// construction, and has to be called after m_isPrinting changes, since the button and spinner
// follow that flag only here.
void SalesSummaryBottomSheet::refresh()
{
    // Figures are derived afresh from the inputs at every redraw.
    const SalesSummaryOverallTotals o = SalesSummary::calculateOverallTotals(m_inputs.users, m_inputs.invoicesByUser);
    const int days = SalesSummary::periodDays(m_inputs.startDate, m_inputs.endDate);
    const auto set = [this](const char *name, const QString &text) {
        if (auto *l = m_summary->findChild<QLabel *>(QString::fromLatin1(name)))
            l->setText(text);
    };
    const auto setTile = [this](const char *tile, const QString &text) {
        auto *t = m_summary->findChild<QFrame *>(QString::fromLatin1(tile));
        if (auto *value = t ? t->findChild<QLabel *>(QStringLiteral("Value")) : nullptr)
            value->setText(text);
    };
    setTile("TotalSalesTile", SalesSummary::formatCurrency(o.totalSales));
    setTile("TotalPaidTile", SalesSummary::formatCurrency(o.totalPaid));
    setTile("TotalCreditTile", SalesSummary::formatCurrency(o.totalCredit));
    setTile("InvoicesTile", QString::number(o.totalInvoices));
    if (auto *note = m_summary->findChild<QLabel *>(QStringLiteral("InvoicesNote"))) {
        note->setText(SalesSummary::invoicesNote(SalesSummary::invoiceMix(m_inputs.users, m_inputs.invoicesByUser)));
        // Visibility follows the text, so a summary without anything to note shows the bare count.
        note->setVisible(!note->text().isEmpty());
    }
    set("PeriodDays", SalesSummary::periodDaysText(days));
    set("AvgSalesPerDay", SalesSummary::averageSalesPerDay(o.totalSales, days));
    set("AvgInvoicesPerDay", SalesSummary::averageInvoicesPerDay(o.totalInvoices, days));
    set("CollectionRate", SalesSummary::formatPercent(SalesSummary::collectionRate(o.totalPaid, o.totalSales)));

    m_printButton->setEnabled(!m_isPrinting);
    m_printButton->setText(m_isPrinting ? QStringLiteral("PRINTING...") : QStringLiteral("PRINT REPORT"));
    m_printButton->setIcon(m_isPrinting ? QIcon() : QIcon(Icons::pixmap(Icons::Glyph::Printer, 20, Qt::white)));
    m_printSpinner->setVisible(m_isPrinting);
    m_list->viewport()->update();
}

void SalesSummaryBottomSheet::fitListToContent()
{
    if (m_wide) {
        // Takes back the fixed height that the narrow layout set. Otherwise the list would keep
        // that height in the right column and neither fill it nor scroll there.
        m_list->setMinimumHeight(0);
        m_list->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // The narrow layout scrolls as one column, so the list shows all its rows.
    int h = 0;
    // The delegate's height depends on the row and not on the style, so an option holding just a
    // width is enough. A closed user with sales gives 162; opened with two invoices, the rows give
    // 152 + 54 + 64 = 270, and the list gets 272.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, m_list->viewport()->width(), 0);
    for (int r = 0; r < m_model->rowCount(); ++r)
        h += m_list->itemDelegate()->sizeHint(option, m_model->index(r)).height();
    m_list->setFixedHeight(h + 2);
}

// Moves the one breakdown widget between the columns instead of building a second one, so open
// cards and the model stay as they are. Calls that do not change the layout return early, which
// matters because each slide step and window resize ends up here.
void SalesSummaryBottomSheet::applyLayout(bool wide)
{
    if (m_layoutApplied && wide == m_wide)
        return;
    m_layoutApplied = true;
    m_wide = wide;
    auto *right = static_cast<QVBoxLayout *>(m_rightColumn->layout());
    // The breakdown is taken out of both layouts without asking which one holds it; removing a
    // widget that a layout does not contain has no effect.
    m_leftColumn->removeWidget(m_breakdown);
    right->removeWidget(m_breakdown);
    if (wide) {
        right->addWidget(m_breakdown);
        m_rightColumn->show();
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        // Index 2 is right after the summary and the actions and before the stretch, which keeps
        // the spare space at the bottom.
        m_leftColumn->insertWidget(2, m_breakdown);
        m_rightColumn->hide();
        // The list is as high as its rows here, so the outer scroll area does the scrolling and a
        // second scroll bar inside would be of no use.
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    fitListToContent();
}

void SalesSummaryBottomSheet::layoutForWindow()
{
    const int w = m_host ? m_host->width() : width();
    const int h = m_host ? LayerArea::belowTitleBar(m_host).height() : height();
    if (m_host)
        setGeometry(LayerArea::belowTitleBar(m_host));
    // With a window 1200 wide and a panel of 800, the left edge goes from 1200 - 800 + 800 = 1200,
    // just out of view, to 400 when the offset reaches 0. The panel's width stays fixed when the
    // window changes; only its position and height follow.
    m_panel->setGeometry(w - m_sheetWidth + m_slideOffset, 0, m_sheetWidth, h);
    applyLayout(SalesSummary::usesWideLayout(w));
}

// Dims the part of the window that the sheet covers; the panel, being a child, is painted over it.
// A sheet without a host has no page beneath it and skips this.
void SalesSummaryBottomSheet::paintEvent(QPaintEvent *)
{
    if (!m_host)
        return;
    QPainter p(this);
    p.fillRect(rect(), Palette::withAlpha(Palette::black, BarrierDialog::kBarrierAlpha));
}

bool SalesSummaryBottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it goes on to the base class, and the host still handles its own
    // resize.
    if (watched == m_host && event->type() == QEvent::Resize)
        layoutForWindow();
    return QDialog::eventFilter(watched, event);
}

void SalesSummaryBottomSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every time the window shows it again (restored after a minimise), as
    // the workspace under it raises itself: the summary stays in front of
    // what opened it.
    raise();
    // The slide plays once. Later shows, such as after a minimise, only raise the sheet.
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    fitListToContent();
    m_slideIn->start();
}

// Accepting and rejecting both end here. m_closed is never set back, so a sheet that has been
// closed starts no further print, even if it is shown again. A print already waiting for its
// dialog is not cancelled.
void SalesSummaryBottomSheet::done(int result)
{
    m_closed = true;
    m_slideIn->stop();
    QDialog::done(result);
}

// Runs up to the print dialog, waits there without blocking the event loop, then paints and
// reports. The sheet may be closed and deleted during the wait, so the code after it uses only
// locals until `self` has been checked.
QCoro::Task<> SalesSummaryBottomSheet::printSalesSummary()
{
    if (m_isPrinting || m_closed)
        co_return;
    QPointer<SalesSummaryBottomSheet> self(this);
    // Set before the wait, so a second call in the meantime returns at once. refresh() then shows
    // the busy button while the dialog is open.
    m_isPrinting = true;
    refresh();

    const QDateTime generatedAt = m_app.clock.now();
    const SalesSummaryDocument document(m_inputs, generatedAt, Palette::documentColours());
    // The dialog and the printer are held by the coroutine itself and not only by the sheet, so
    // the printer, and a system dialog owned by the sheet, last through the wait.
    const std::shared_ptr<PrintDialogSeam> seam = m_printDialog;
    const auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(QStringLiteral("Document"));
    printer->setPageLayout(SalesSummaryDocument::pageLayout());
    QPointer<QWidget> parent(this);
    const bool chosen = co_await seam->choosePrinter(*printer, parent);
    QString error;
    // Cancelling counts as success: nothing is painted, `ok` is true and no error is shown.
    // Painting comes before the check of `self`, so a report whose printer was chosen is still
    // printed when the sheet has gone by then.
    const bool ok = !chosen || document.paintOn(*printer, &error);
    // Logged before the check of `self`, so a failure leaves a trace even when no sheet is left to
    // report it.
    if (!ok)
        qCWarning(lcPrint).noquote() << LogSym::Error << "Print error:" << error;
    if (!self)
        co_return;
    if (!ok)
        m_app.notifier.error(QStringLiteral("Print failed: ") + error);
    // The state is reset before the signal, so a receiver already sees isPrinting() as false and
    // can start another print.
    m_isPrinting = false;
    refresh();
    Q_EMIT printFinished();
}

QCoro::Task<> showSalesSummaryBottomSheet(QWidget *context, AppContext &app, QDateTime endDate, bool isTeamView,
                                          QDateTime startDate, SalesRecordsByUser invoicesByUser,
                                          QList<QJsonObject> users)
{
    if (!context)
        co_return;
    SalesSummaryInputs inputs;
    inputs.startDate = startDate;
    inputs.endDate = endDate;
    inputs.users = std::move(users);
    inputs.invoicesByUser = std::move(invoicesByUser);
    inputs.isTeamView = isTeamView;
    // One summary at a time: asked again while one is open, that one comes to the front.
    for (SalesSummaryBottomSheet *open : context->window()->findChildren<SalesSummaryBottomSheet *>()) {
        // A sheet that is closed but not yet deleted is still a child of the window; the
        // visibility test keeps it from blocking a new one. When an open sheet is found, the new
        // arguments are dropped and the task completes at once, without waiting for that sheet to
        // close.
        if (open->isVisible()) {
            open->raise();
            co_return;
        }
    }
    const int width = int(SalesSummary::panelWidth(context->window()->width()));
    auto *sheet = new SalesSummaryBottomSheet(app, context, std::move(inputs), width);
    // The sheet is a child of the window and is destroyed with it, possibly during the wait, so
    // the raw pointer is not used after it.
    QPointer<SalesSummaryBottomSheet> guard(sheet);
    sheet->open();
    const int result = co_await awaitDialog(sheet);
    Q_UNUSED(result);
    if (guard)
        guard->deleteLater();
}

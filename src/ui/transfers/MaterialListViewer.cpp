/*
 * Lays out and drives a card dialog that shows a model's rows, with pages for loading, content and
 * a failed read. build() creates the widgets behind the member pointers and showState()
 * dereferences them, so build() has to come first. The refresh button and both retry signals lead
 * to refreshList(), which raises m_refreshing, calls redraw(), awaits the derived class's
 * fetchList(), then lowers the flag and redraws. showState() works out the page, the texts and the
 * refresh button from the arguments it gets and from m_refreshing.
 */
#include "ui/transfers/MaterialListViewer.h"

#include "core/format/Counted.h"

#include "core/AppContext.h"
#include "core/platform/Clock.h"
#include "ui/style/Fonts.h"
#include "ui/style/Icons.h"
#include "ui/transfers/MaterialRequestScreens.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/DialogHeader.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/ReadFailedView.h"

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

// The fixed 40 by 40 matches the size buildHeader() gives the close button, so the three buttons
// in the header line up.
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

} // namespace

// Only sizes and styles the card; the content comes later from build(). `colors` and `look` are
// already moved from when the body runs, so it has to read m_colors and m_look.
MaterialListViewer::MaterialListViewer(QWidget *context, AppContext &app, MaterialRequestColors colors, Look look)
    : BarrierDialog(context, true)
    , m_app(app)
    , m_colors(std::move(colors))
    , m_look(std::move(look))
{
    setObjectName(m_look.objectName);
    card()->setStyleSheet(QStringLiteral("#BarrierDialogCard { background: %1; border-radius: %2px; }")
                              .arg(m_colors.card.name())
                              .arg(m_look.cardRadius));
    QWidget *window = context ? context->window() : nullptr;
    // Takes 55 percent of the window's width, at least 520: 1200 gives 660, while 800 gives 440
    // and so 520. Multiplying comes first because 55 / 100 alone is 0 in whole numbers.
    const int cardWidth = std::max(520, (window ? window->width() : 1200) * 55 / 100);
    // Without a window the height is 800 * 95 / 100 - 48 = 712.
    const int cardHeight = std::max(420, (window ? LayerArea::of(window).height() : 800) * 95 / 100 - 48);
    setCardWidth(cardWidth);
    card()->setFixedHeight(cardHeight);
    // Opening: the card grows from half to full size.
    animateOpening(0.5, 300, QEasingCurve::OutCubic, [this, cardWidth, cardHeight](double scale) {
        // Scales from the captured full size each time, not from the current one, so rounding does
        // not add up: a 660 by 712 card is 330 by 356 at scale 0.5.
        setCardWidth(static_cast<int>(cardWidth * scale));
        card()->setFixedHeight(static_cast<int>(cardHeight * scale));
    });
}

MaterialListViewer::~MaterialListViewer() = default;

QString MaterialListViewer::rangeText(const QDateTime &start, const QDateTime &end)
{
    return MaterialRequestScreens::formatDate(start) + QStringLiteral(" - ") + MaterialRequestScreens::formatDate(end);
}

QLabel *MaterialListViewer::chip(const QString &text, const QColor &fg, const QColor &bg, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Without this QLabel would guess the format, and text that looks like markup would be
    // rendered instead of shown.
    l->setTextFormat(Qt::PlainText);
    // The background is written with its alpha, because a plain name() drops it and a tint made by
    // alpha() would turn solid.
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 3px 8px;"
                                    " font-size: 11px; font-weight: 600; }")
                         .arg(fg.name(), bg.name(QColor::HexArgb)));
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // a chip is never cut
    return l;
}

// Works on its own copy, so the caller's colour keeps its opacity; `a` runs from 0, clear, to 255,
// solid.
QColor MaterialListViewer::alpha(QColor c, int a)
{
    c.setAlpha(a);
    return c;
}

// Fills the card from top to bottom: header, page stack, last-load note, footer. m_body has to
// exist before buildContent(), which uses it as parent.
void MaterialListViewer::build(QAbstractItemModel *model, QAbstractItemDelegate *cards, QWidget *footerChips)
{
    body()->addWidget(buildHeader());
    m_body = new QStackedWidget(card());
    m_loadingView = new QWidget(m_body);
    m_loadingView->setObjectName(QStringLiteral("LoadingView"));
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new BusySpinner(44, m_look.accent, m_loadingView), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    m_body->addWidget(m_loadingView);
    // Has to be the second page added: showState() selects the content by index 1, while the
    // loading and failed pages are selected by pointer.
    m_body->addWidget(buildContent(model, cards));
    m_failed = new ReadFailedView(m_look.noun, m_body);
    connect(m_failed, &ReadFailedView::retryRequested, this, [this] {
        if (!m_refreshing)
            refreshList();
    });
    m_body->addWidget(m_failed);
    body()->addWidget(m_body, 1);
    m_lastLoad = new LastLoadNote(QStringLiteral("the ") + m_look.noun, card());
    // This retry serves the case where an older list is still on screen; the one on the failed
    // page serves the case with no list at all. Both drop the returned task, which keeps running
    // by itself.
    connect(m_lastLoad, &LastLoadNote::retryRequested, this, [this] {
        if (!m_refreshing)
            refreshList();
    });
    auto *noteRow = new QHBoxLayout;
    noteRow->setContentsMargins(20, 4, 20, 4);
    noteRow->addWidget(m_lastLoad);
    body()->addLayout(noteRow);
    body()->addWidget(buildFooter(footerChips));
}

QWidget *MaterialListViewer::buildHeader()
{
    const MaterialRequestColors &c = m_colors;
    m_header = new DialogHeader(QStringLiteral("MaterialListHeader"), DialogHeader::Style::Plain, card());
    m_header->setTile(Icons::pixmap(m_look.glyph, 26, Qt::white), m_look.accent, 48, 12);
    m_header->setTitle(m_look.title, 20, 700, c.text);
    m_counts = label({}, 12, 500, c.hint, m_header);
    m_counts->setObjectName(QStringLiteral("HeaderCounts"));
    m_header->titles()->addWidget(m_counts);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(4);
    QLabel *showing = label(QStringLiteral("Showing %1 for: ").arg(m_look.noun), 12, 400, c.hint, m_header);
    showing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    rangeRow->addWidget(showing);
    // Cut at its end when the header is narrow: the chip under the search
    // shows the whole range.
    m_rangeHeader = new ElidedLabel({}, 1, m_header);
    m_rangeHeader->setObjectName(QStringLiteral("HeaderRange"));
    QFont rangeFont(Fonts::interFamily());
    rangeFont.setPixelSize(12);
    rangeFont.setWeight(QFont::Bold);
    m_rangeHeader->setFont(rangeFont);
    m_rangeHeader->setColor(c.text);
    rangeRow->addWidget(m_rangeHeader, 1);
    m_header->titles()->addLayout(rangeRow);

    m_calendar = squareButton(QStringLiteral("CalendarButton"),
                              Icons::pixmap(Icons::Glyph::Calendar, 20, c.text), c, m_header);
    connect(m_calendar, &QPushButton::clicked, this, [this] { showDateRangePicker(); });
    m_refresh = squareButton(QStringLiteral("RefreshButton"), Icons::pixmap(Icons::Glyph::Refresh, 20, c.text), c,
                             m_header);
    // A layout on the button itself centres the spinner where the icon sits. showState() clears
    // the icon while the spinner is visible, so the two never overlap.
    auto *spinnerHolder = new QHBoxLayout(m_refresh);
    spinnerHolder->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new BusySpinner(18, m_look.accent, m_refresh);
    spinner->hide();
    m_refreshSpinner = spinner;
    spinnerHolder->addWidget(spinner, 0, Qt::AlignCenter);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (!m_refreshing)
            refreshList();
    });
    m_close = MaterialRequestScreens::closeButton(m_header);
    m_close->setFixedSize(40, 40);
    // Closing is not held back during a refresh, which is why refreshList() checks that the viewer
    // still exists after its wait.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    m_header->row()->addWidget(m_calendar, 0, Qt::AlignTop);
    m_header->row()->addWidget(m_refresh, 0, Qt::AlignTop);
    m_header->row()->addWidget(m_close, 0, Qt::AlignTop);
    return m_header;
}

QWidget *MaterialListViewer::buildContent(QAbstractItemModel *model, QAbstractItemDelegate *cards)
{
    const MaterialRequestColors &c = m_colors;
    auto *content = new QWidget(m_body);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("SearchField"));
    m_search->setPlaceholderText(m_look.searchHint);
    m_search->setClearButtonEnabled(true); // the small cross while there is text
    m_search->addAction(QIcon(Icons::pixmap(Icons::Glyph::Search, 18, c.hint)),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(42);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3;"
                                           " border-radius: 10px; padding: 4px 8px; font-size: 14px; }")
                                .arg(c.text.name(), c.inputBg.name(), c.border.name()));
    col->addWidget(m_search);

    auto *foundRow = new QHBoxLayout;
    m_found = chip({}, m_look.accent, alpha(m_look.accent, 24), content);
    m_found->setObjectName(QStringLiteral("FoundChip"));
    m_rangeChip = chip({}, c.text, c.inputBg, content);
    m_rangeChip->setObjectName(QStringLiteral("RangeChip"));
    foundRow->addWidget(m_found);
    foundRow->addStretch(1);
    auto *calendarIcon = new QLabel(content);
    calendarIcon->setPixmap(Icons::pixmap(Icons::Glyph::Calendar, 14, c.hint));
    foundRow->addWidget(calendarIcon);
    foundRow->addWidget(m_rangeChip);
    col->addLayout(foundRow);

    m_listStack = new QStackedWidget(content);
    m_list = new QListView(m_listStack);
    m_list->setObjectName(m_look.listName);
    // The view takes ownership of neither the model nor the delegate, so the derived viewer has to
    // keep both alive as long as the list uses them.
    m_list->setModel(model);
    m_list->setItemDelegate(cards);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, the viewport gets mouse moves only while a button is held, and the cards
    // could not follow the pointer.
    m_list->setMouseTracking(true);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->setProperty("variant", QStringLiteral("plain"));
    m_listStack->addWidget(m_list);

    m_empty = new QWidget(m_listStack);
    m_empty->setObjectName(QStringLiteral("EmptyState"));
    auto *emptyCol = new QVBoxLayout(m_empty);
    emptyCol->addStretch(1);
    auto *emptyTile = new QLabel(m_empty);
    emptyTile->setFixedSize(88, 88);
    emptyTile->setAlignment(Qt::AlignCenter);
    emptyTile->setPixmap(Icons::pixmap(m_look.glyph, 40, c.hint));
    // A radius of 44 is half the 88 pixel side, which makes the tile a circle.
    emptyTile->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 44px; }").arg(alpha(c.hint, 40).name(QColor::HexArgb)));
    emptyCol->addWidget(emptyTile, 0, Qt::AlignCenter);
    QLabel *none = label(m_look.emptyTitle, 17, 700, c.text, m_empty);
    none->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(none);
    QLabel *hint = label(m_look.emptyHint, 13, 400, c.hint, m_empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(hint);
    emptyCol->addStretch(1);
    m_listStack->addWidget(m_empty);
    col->addWidget(m_listStack, 1);
    return content;
}

// Takes over `chips`, which must not be null: it becomes a child of the footer and is deleted with
// it. Its stretch of 1 pushes "Close" to the right edge.
QWidget *MaterialListViewer::buildFooter(QWidget *chips)
{
    auto *footer = new QWidget(card());
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(6);
    chips->setParent(footer);
    m_footerChips = chips;
    row->addWidget(chips, 1);
    m_footerClose = new QPushButton(QStringLiteral("Close"), footer);
    m_footerClose->setObjectName(QStringLiteral("FooterClose"));
    m_footerClose->setFlat(true);
    m_footerClose->setCursor(Qt::PointingHandCursor);
    m_footerClose->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 8px 14px; }")
                                     .arg((m_look.footerCloseColour.isValid() ? m_look.footerCloseColour : m_colors.text).name()));
    connect(m_footerClose, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_footerClose);
    return footer;
}

// Picks one of three pages, loading first, then failed, then content. With total 0 and an error
// the failed page shows; with total 12 and the same error the content stays and the note carries
// the reason. A read that succeeds with total 0 is a real answer, so it gives "0 total • 0 shown"
// and the empty state. Loading with total 12 shows the loading page but keeps the counts and the
// footer chips.
void MaterialListViewer::showState(bool loading, const QString &readError, qsizetype total, qsizetype shown,
                                   const QString &range)
{
    // Before the first read has come, or after a read failed, there is no
    // count to give: no "0 total", no "Total: 0". A list read before stays,
    // from the last load.
    const bool failed = !loading && !readError.isEmpty() && total == 0;
    const bool nothingRead = total == 0 && (loading || failed);
    // An empty reason is passed while loading or when there is no list, so the note and the failed
    // page do not both report one error.
    m_lastLoad->setReason(!loading && total > 0 ? readError : QString());
    m_counts->setText(nothingRead ? QString() : QStringLiteral("%1 total • %2 shown").arg(total).arg(shown));
    m_footerChips->setVisible(!nothingRead);
    m_rangeHeader->setText(range);
    m_rangeChip->setText(range);
    // The singular is made by cutting the last letter, "requests" to "request", so the noun must
    // not be empty and must form its plural with a plain s.
    m_found->setText(Counted::of(shown, m_look.noun.chopped(1), m_look.noun) + QStringLiteral(" found"));
    m_failed->setReason(readError);
    if (loading)
        m_body->setCurrentWidget(m_loadingView);
    else if (failed)
        m_body->setCurrentWidget(m_failed);
    else
        m_body->setCurrentIndex(1);
    // Goes by `shown`, not `total`: when a search hides all of 12 rows, the empty state appears
    // under a header that still says "12 total • 0 shown".
    m_listStack->setCurrentWidget(shown > 0 ? static_cast<QWidget *>(m_list) : m_empty);
    // Follows m_refreshing and not `loading`, so a change of the flag becomes visible only at the
    // next call; refreshList() redraws after both changes for that reason.
    m_refresh->setIcon(m_refreshing ? QIcon() : QIcon(Icons::pixmap(Icons::Glyph::Refresh, 20, m_colors.text)));
    m_refresh->setEnabled(!m_refreshing);
    m_refreshSpinner->setVisible(m_refreshing);
}

// A call during a running refresh returns at once, without waiting for that one to end. The flag
// is set before the first redraw so that the button is already disabled when the fetch starts.
QCoro::Task<> MaterialListViewer::refreshList()
{
    if (m_refreshing)
        co_return;
    QPointer<MaterialListViewer> self(this);
    m_refreshing = true;
    redraw();
    co_await fetchList();
    // The viewer may have been deleted during the fetch; its members may be touched only after
    // this check.
    if (!self)
        co_return;
    self->m_refreshing = false;
    self->redraw();
}

// The picker hands its result to the callback, not to this coroutine, so nothing follows the wait.
// The callback holds a guarded pointer, and a range applied after the viewer is gone is dropped.
QCoro::Task<> MaterialListViewer::showDateRangePicker()
{
    QPointer<MaterialListViewer> self(this);
    CustomDateRangePicker::ApplyAction onApply = [self](const QDateTime &start, const QDateTime &end) {
        if (self)
            self->applyRange(start, end);
    };
    // The range in use is read from the derived viewer at each opening, so the picker starts from
    // what the list shows now.
    std::optional<QDateTime> start = rangeStart();
    std::optional<QDateTime> end = rangeEnd();
    const Clock &clock = m_app.clock;
    co_await showCustomDateRangePicker(this, clock, std::move(start), std::move(end), std::move(onApply));
}

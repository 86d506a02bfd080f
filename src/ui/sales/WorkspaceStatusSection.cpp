/*
 * Shows the sales status filter as clickable chips, with a toggle for backdated records and a
 * breakdown of invoices per status. The chips are created once and updated in place, while the
 * breakdown rows are built anew each time redraw() shows them. A click changes no widget here: it
 * goes to SalesWorkspace, and the new selection and counts appear when redraw() reads them back.
 * Chips and rows paint themselves, sharing the glyph lookup and the pill helper.
 */
#include "ui/sales/WorkspaceStatusSection.h"
#include "core/format/Percent.h"
#include "core/format/Counted.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Icons.h"

#include "ui/widgets/Labels.h"
#include "ui/widgets/LayoutTools.h"
#include "ui/widgets/FlowLayout.h"
#include "core/sales/SalesFilters.h"
#include "ui/widgets/SalesRecordCard.h"
#include "core/sales/SalesStatus.h"
#include "core/sales/SalesWorkspace.h"
#include "ui/sales/WorkspaceWidgets.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using Icons::Glyph;
using namespace WorkspaceUi;

namespace {

// This orange colours the backdated chip and, thinned, the resting toggle's background and border.
// The deeper one below is the toggle's text at rest and its background while selected.
const QColor kBackdatedOrange(Palette::orange600);
const QColor kDeepOrange(Palette::orange900);

QFont interFont(int px, QFont::Weight weight = QFont::Normal)
{
    return ShellStyle::font(px, weight);
}

// Statuses are matched by their exact text, so a different spelling or case ends at the Ledger
// glyph instead of failing.
Glyph chipGlyph(const QString &status)
{
    if (status == QLatin1String(SalesFilters::kAll))
        return Glyph::Dashboard;
    if (status == QLatin1String(SalesFilters::kBackdated))
        return Glyph::History;
    if (status == QLatin1String(SalesStatus::kPaid))
        return Glyph::CheckCircle;
    if (status == QLatin1String(SalesStatus::kUnpaid))
        return Glyph::CrossCircle;
    if (status == QLatin1String(SalesStatus::kOverdue))
        return Glyph::Clock;
    if (status == QLatin1String(SalesStatus::kPartlyPaid))
        return Glyph::HalfCircle;
    if (status == QLatin1String(SalesStatus::kOverpaid))
        return Glyph::Cash;
    if (status == QLatin1String(SalesStatus::kReturned))
        return Glyph::Return;
    return Glyph::Ledger;
}

// The radius is half the height, which makes the ends full half circles. fillPath() ignores the
// painter's own pen and brush, so without a pen argument the caller's settings are neither used
// nor changed.
void pillPath(QPainter &p, const QRectF &r, const QColor &fill, const QPen &pen = Qt::NoPen)
{
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, fill);
    if (pen.style() != Qt::NoPen) {
        p.setPen(pen);
        p.drawPath(path);
    }
}

QString backdatedStyle(bool selected)
{
    // The selected look has a 2px border and heavier text, against 1px at rest, so the button
    // grows slightly when it is switched on.
    if (selected)
        return QStringLiteral("QPushButton { background: %1; color: white; border: 2px solid %2; border-radius: 12px;"
                              " padding: 5px 10px; font-family: Inter; font-size: 12px; font-weight: 700; }")
            .arg(ShellStyle::rgb(kDeepOrange), ShellStyle::rgb(kDeepOrange.darker(115)));
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                          " padding: 5px 10px; font-family: Inter; font-size: 12px; font-weight: 600; }")
        .arg(ShellStyle::rgba(kBackdatedOrange, 0.12), ShellStyle::rgb(kDeepOrange),
             ShellStyle::rgba(kBackdatedOrange, 0.35));
}

} // namespace

// ---------------------------------------------------------------------------

WorkspaceStatusChip::WorkspaceStatusChip(const QString &status, QWidget *parent)
    : QAbstractButton(parent)
    , m_status(status)
{
    setObjectName(QStringLiteral("StatusChip"));
    // paintEvent() draws m_status and not this text. Setting it still gives the button a text for
    // Qt to offer as its accessible name.
    setText(status);
    setCursor(Qt::PointingHandCursor);
}

// Picks the colours special to the chips before falling back to the record card's. Breakdown rows
// call SalesRecordCard::statusColor() directly, so a change to these cases does not reach them.
QColor WorkspaceStatusChip::chipColor(const QString &status)
{
    if (status == QLatin1String(SalesFilters::kAll) || status == QLatin1String(SalesStatus::kReturned))
        return SalesRecordCard::kNavy;
    if (status == QLatin1String(SalesFilters::kBackdated))
        return kBackdatedOrange;
    if (status == QLatin1String(SalesStatus::kOverpaid))
        return SalesRecordCard::kAmber;
    return SalesRecordCard::statusColor(status);
}

bool WorkspaceStatusChip::showsBadge() const
{
    // sizeHint() and paintEvent() both ask this, so the room reserved and the badge drawn agree.
    // "All" keeps its badge even at 0.
    return m_count > 0 || m_status == QLatin1String(SalesFilters::kAll);
}

void WorkspaceStatusChip::setState(int count, bool selected)
{
    // Each redraw of the section calls this for every chip; leaving early spares the unchanged
    // ones a new layout and repaint.
    if (count == m_count && selected == m_selected)
        return;
    m_count = count;
    m_selected = selected;
    // The count affects the width. When "Paid" goes from 0 to 1 its badge appears and adds at
    // least 28 pixels, so the flow layout has to ask for the size again.
    updateGeometry();
    update();
}

QSize WorkspaceStatusChip::sizeHint() const
{
    // Measured in bold although an unselected chip draws in medium weight, so that selecting a
    // chip does not change its width and shift its neighbours.
    const QFontMetrics fm(interFont(13, QFont::Bold));
    // Left margin, icon, gap, text and right margin, matching the steps of x in paintEvent(). A 40
    // pixel text needs 86; a badge of the minimum width adds 6 + 22 and makes it 114. Change both
    // places together.
    int w = 12 + 16 + 6 + fm.horizontalAdvance(m_status) + 12;
    if (showsBadge())
        w += 6 + std::max(22, QFontMetrics(interFont(11, QFont::Bold)).horizontalAdvance(QString::number(m_count)) + 12);
    return QSize(w, 36);
}

void WorkspaceStatusChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = chipColor(m_status);
    // Drawn one pixel inside the widget, so the antialiased border is not cut off at the edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, 12, 12);
    if (m_selected) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, color);
        g.setColorAt(1, SalesRecordCard::tint(color, 0.8));
        p.fillPath(path, g);
    } else {
        p.fillPath(path, kChipGrey);
        p.setPen(QPen(kBorder, 1));
        p.drawPath(path);
    }
    const QColor fg = m_selected ? QColor(Qt::white) : color;
    qreal x = 12;
    Icons::paint(p, chipGlyph(m_status), QRectF(x, r.center().y() - 8, 16, 16), fg);
    // Past the 16 pixel icon and its gap of 6, as counted in sizeHint().
    x += 22;
    const QFont f = interFont(13, m_selected ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(m_selected ? QColor(Qt::white) : kSlate);
    const int tw = QFontMetrics(f).horizontalAdvance(m_status);
    p.drawText(QRectF(x, 0, tw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, m_status);
    x += tw + 6;
    if (showsBadge()) {
        const QFont bf = interFont(11, QFont::Bold);
        const QString n = QString::number(m_count);
        // The same formula as in sizeHint(): the number plus 12 pixels, but at least 22, so that
        // one digit still gets a proper pill.
        const qreal bw = std::max(22, QFontMetrics(bf).horizontalAdvance(n) + 12);
        const QRectF badge(x, r.center().y() - 10, bw, 20);
        pillPath(p, badge, m_selected ? SalesRecordCard::tint(Qt::white, 0.25) : SalesRecordCard::tint(color, 0.15));
        p.setFont(bf);
        p.setPen(m_selected ? QColor(Qt::white) : color);
        p.drawText(badge, Qt::AlignCenter, n);
    }
}

// ---------------------------------------------------------------------------

WorkspaceBreakdownRow::WorkspaceBreakdownRow(const QString &status, int count, double amount, int invoiceCount,
                                             QWidget *parent)
    : QWidget(parent)
    , m_status(status)
    , m_count(count)
    , m_amount(amount)
    , m_share(SalesStatus::share(count, invoiceCount))
{
    // The share is worked out once, on a scale of 0 to 100. A row has no setters, so new figures
    // mean a new row, which is how the section's redraw() handles them.
    setObjectName(QStringLiteral("BreakdownRow"));
    setMinimumHeight(62);
}

QString WorkspaceBreakdownRow::countText() const
{
    return Counted::of(m_count, QStringLiteral("invoice"), QStringLiteral("invoices"));
}

QString WorkspaceBreakdownRow::amountText() const
{
    return money(m_amount);
}

QString WorkspaceBreakdownRow::shareText() const
{
    return Percent::text(m_share, 1);
}

QSize WorkspaceBreakdownRow::sizeHint() const
{
    // The height equals the minimum set in the constructor. The painting uses fixed offsets down
    // to y 54, where the bar ends, so a lower row would cut it off.
    return QSize(300, 62);
}

void WorkspaceBreakdownRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = SalesRecordCard::statusColor(m_status);
    // Only the chips' statuses have their icon here.
    const bool chipStatus = SalesStatus::statusChips().contains(m_status)
        && m_status != QLatin1String(SalesFilters::kAll) && m_status != QLatin1String(SalesFilters::kBackdated);
    const QRectF tile(0, 4, 36, 36);
    QPainterPath tp;
    tp.addRoundedRect(tile, 8, 8);
    p.fillPath(tp, SalesRecordCard::tint(color, 0.1));
    Icons::paint(p, chipStatus ? chipGlyph(m_status) : Glyph::Ledger, tile.adjusted(9, 9, -9, -9), color);

    const QFont shareFont = interFont(12, QFont::Bold);
    const QString share = shareText();
    // The share pill is measured first because it is anchored to the right edge, and the texts get
    // what remains.
    const qreal sw = QFontMetrics(shareFont).horizontalAdvance(share) + 16;
    const QRectF shareBox(width() - sw, 10, sw, 24);
    pillPath(p, shareBox, SalesRecordCard::tint(color, 0.1));
    p.setFont(shareFont);
    p.setPen(color);
    p.drawText(shareBox, Qt::AlignCenter, share);

    // 58 is the text's left edge at 46 plus a gap of 12 before the pill. In a row 300 wide with a
    // 60 pixel pill, 182 remain: the text ends at 228 and the pill starts at 240.
    const int textWidth = int(width() - sw - 58);
    p.setFont(interFont(13, QFont::DemiBold));
    p.setPen(kText);
    p.drawText(QRect(46, 2, textWidth, 20), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(m_status, Qt::ElideRight, textWidth));
    const QFont small = interFont(11, QFont::Medium);
    p.setFont(small);
    p.setPen(kSlate);
    const QString count = countText();
    const int cw = QFontMetrics(small).horizontalAdvance(count);
    p.drawText(QRect(46, 22, cw + 1, 18), Qt::AlignVCenter | Qt::AlignLeft, count);
    // Without a pen the separating dot is a plain disc. The pen has to be set again afterwards, or
    // the amount would not be drawn.
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey);
    p.drawEllipse(QPointF(46 + cw + 7, 31), 1.6, 1.6);
    p.setPen(color);
    // Ends at the same right edge as the status name. The lower limit of 0 keeps the width from
    // going negative when the count takes up all the space.
    p.drawText(QRect(46 + cw + 14, 22, std::max(0, textWidth - cw - 14), 18), Qt::AlignVCenter | Qt::AlignLeft,
               amountText());

    const QRectF track(0, 50, width(), 4);
    pillPath(p, track, kChipGrey);
    // Clamped so that a share above 100 cannot run past the track. A share of 42.9 on a 300 pixel
    // track fills 128.7 pixels, and 0 draws no bar.
    const double filled = std::clamp(m_share / 100.0, 0.0, 1.0);
    if (filled > 0)
        pillPath(p, QRectF(track.left(), track.top(), track.width() * filled, track.height()), color);
}

// ---------------------------------------------------------------------------

WorkspaceStatusSection::WorkspaceStatusSection(SalesWorkspace &ws, QWidget *parent)
    : QFrame(parent)
    , m_ws(ws)
{
    setObjectName(QStringLiteral("StatusFilterSection"));
    setStyleSheet(QStringLiteral("QFrame#StatusFilterSection { background: white; border: 1px solid %1; border-radius: 14px; }")
                      .arg(ShellStyle::rgb(kBorder)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(12);

    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(glyphLabel(Glyph::Filter, 18, kNavy, this));
    title->addWidget(Kit::label(QStringLiteral("Filter by Status"), 15, QFont::Bold, kText, this));
    title->addStretch(1);
    m_backdated = new QPushButton(this);
    m_backdated->setObjectName(QStringLiteral("BackdatedToggle"));
    m_backdated->setCursor(Qt::PointingHandCursor);
    title->addWidget(m_backdated);
    col->addLayout(title);

    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &status : SalesStatus::statusChips()) {
        auto *c = new WorkspaceStatusChip(status, chips);
        flow->addWidget(c);
        m_chips.append(c);
        // The lambda captures status by value; the loop's reference would no longer be valid when
        // the click comes.
        connect(c, &QAbstractButton::clicked, this, [this, status] {
            // A backdated chip takes the same path as the toggle button in the title, so either
            // control switches the same state.
            if (status == QLatin1String(SalesFilters::kBackdated))
                m_ws.toggleBackdated();
            else
                m_ws.filterInvoices(status);
        });
    }
    col->addWidget(chips);
    connect(m_backdated, &QPushButton::clicked, &m_ws, &SalesWorkspace::toggleBackdated);

    // Divider, heading and rows share this one parent, so a single setVisible() in redraw() hides
    // or shows them together.
    m_breakdown = new QWidget(this);
    m_breakdown->setObjectName(QStringLiteral("StatusBreakdown"));
    auto *bc = new QVBoxLayout(m_breakdown);
    bc->setContentsMargins(0, 0, 0, 0);
    bc->setSpacing(10);
    auto *divider = new QFrame(m_breakdown);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ShellStyle::rgb(kBorder)));
    bc->addWidget(divider);
    auto *bt = new QHBoxLayout;
    bt->setSpacing(8);
    bt->addWidget(glyphLabel(Glyph::Chart, 16, kNavy, m_breakdown));
    bt->addWidget(Kit::label(QStringLiteral("Status Breakdown"), 14, QFont::DemiBold, kText, m_breakdown));
    bt->addStretch(1);
    m_breakdownTotal = Kit::label(QString(), 12, QFont::DemiBold, kSlate, m_breakdown);
    m_breakdownTotal->setObjectName(QStringLiteral("BreakdownTotal"));
    bt->addWidget(m_breakdownTotal);
    bc->addLayout(bt);
    // The rows have a layout of their own, which lets redraw() empty it without removing the
    // divider and the heading.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    bc->addLayout(m_rows);
    col->addWidget(m_breakdown);
    // Has to come last: redraw() uses the toggle, the chips, the total label and the row layout
    // created above.
    redraw();
}

// Compares the exact status text and gives nullptr for a status that has no chip. Chips stay the
// same objects across redraws, and the section's widget tree owns them.
WorkspaceStatusChip *WorkspaceStatusSection::chip(const QString &status) const
{
    for (WorkspaceStatusChip *c : m_chips)
        if (c->status() == status)
            return c;
    return nullptr;
}

// Collects the rows from the layout in display order, skipping items that are not breakdown rows.
// Do not keep the pointers across redraw(), which clears that layout.
QList<WorkspaceBreakdownRow *> WorkspaceStatusSection::breakdownRows() const
{
    QList<WorkspaceBreakdownRow *> out;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto *row = qobject_cast<WorkspaceBreakdownRow *>(m_rows->itemAt(i)->widget()))
            out.append(row);
    return out;
}

void WorkspaceStatusSection::redraw()
{
    const QString selected = m_ws.selectedStatus();
    for (WorkspaceStatusChip *c : m_chips)
        c->setState(m_ws.chipCount(c->status()), selected == c->status());

    const bool backdated = selected == QLatin1String(SalesFilters::kBackdated);
    // The number appears only once the count has been read, so an unread count is not mistaken for
    // 0.
    m_backdated->setText(m_ws.backdatedCountRead() ? QStringLiteral("Backdated  ") + QString::number(m_ws.backdatedCount())
                                                   : QStringLiteral("Backdated"));
    m_backdated->setIcon(Icons::icon(Glyph::History, 14, backdated ? QColor(Qt::white) : kDeepOrange));
    AppStyle::setSheet(m_backdated, backdatedStyle(backdated));

    const bool show = m_ws.showsStatusBreakdown();
    m_breakdown->setVisible(show);
    // Leaves the previous rows in place while the breakdown is hidden; they are replaced the next
    // time it is shown.
    if (!show)
        return;
    const int total = m_ws.summaryInvoiceCount();
    m_breakdownTotal->setText(QString::number(total) + QStringLiteral(" total"));
    // Without this, each redraw would add another set of rows below the last.
    Kit::clearLayout(m_rows);
    const SalesOrderedMap<int> &counts = m_ws.statusCounts();
    // Rows follow the key order of the counts. A status with a count but no amount shows 0, and
    // all rows share the same total as the base of their percentage.
    for (const QString &status : counts.keys())
        m_rows->addWidget(new WorkspaceBreakdownRow(status, counts.value(status), m_ws.statusAmounts().value(status, 0.0),
                                                    total, m_breakdown));
}

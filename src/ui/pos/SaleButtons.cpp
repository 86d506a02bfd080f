/*
 * Draws the header's queue button and keeps the Load, Hold and Checkout buttons in step with the
 * cart. Clicks go to SaleCompletion, while its signals and those of PosState bring changes back,
 * so the widgets keep only counts and a badge text of their own. PendingSalesButton stores the new
 * counts and repaints; CartSaleButtons works out its whole look again in refresh(), whichever
 * signal arrived.
 */
#include "ui/pos/SaleButtons.h"

#include "ui/pos/SaleCompletion.h"
#include "core/pos/PosState.h"
#include "ui/style/Palette.h"
#include "ui/style/Icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
const QColor kOrange(Palette::orange900);
const QColor kRed(Palette::red);

// Expects finished colour values, so callers first resolve names such as @amber through
// Palette::sheet().
QString buttonStyle(const QString &background, const QString &colour)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 10px 14px;"
                          " font-weight: 700; }")
        .arg(background, colour);
}
// A tray with an arrow into it, and the number of held sales (the full
// number) on a red badge at its top right.
QIcon loadIcon(const QString &badge)
{
    // The pixmap has twice the pixels of its logical size for sharp screens: 34 x 20 becomes 68 x
    // 40, while the painting below still uses logical coordinates.
    const qreal dpr = 2.0;
    // refresh() sets the same two widths as the icon size; change them together, or the icon is no
    // longer shown at its drawn size.
    const QSize size(badge.isEmpty() ? 20 : 34, 20);
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, Icons::Glyph::TrayIn, QRectF(0, 1, 18, 18), QColor(Palette::navy));
    if (!badge.isEmpty()) {
        QFont f;
        f.setBold(true);
        f.setPixelSize(9);
        p.setFont(f);
        const qreal w = std::max<qreal>(13, QFontMetricsF(f).horizontalAdvance(badge) + 6);
        // The badge starts at x = 13 while it fits and moves left when wider, so it isn't cut off:
        // a width of 25 in the 34 wide icon starts at 9.
        const QRectF r(std::min<qreal>(13, size.width() - w), 0, w, 13);
        QPainterPath pill;
        pill.addRoundedRect(r, 6.5, 6.5);
        p.fillPath(pill, kRed);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, badge);
    }
    // Painting must be finished before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}
} // namespace

// ---------------------------------------------------------------- queued sales

PendingSalesButton::PendingSalesButton(SaleCompletion &sales, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("PendingTransactionsButton"));
    setToolTip(QStringLiteral("Pending Transactions"));
    setFixedSize(40, 36);
    setAutoRaise(true);
    // With sales as the context object the connection ends when it is destroyed, so the captured
    // reference is not used after that.
    connect(this, &QToolButton::clicked, &sales, [&sales] { sales.showPendingTransactions(); });
    connect(&sales, &SaleCompletion::pendingCountChanged, this, &PendingSalesButton::update);
    // The signal reports only later changes, so the present counts are read once here.
    update(sales.pendingCount(), sales.failedCount());
}

// An empty text also tells paintEvent() to draw no badge: 0 gives none, 9 gives "9" and 10 gives
// "9+".
QString PendingSalesButton::badgeText() const
{
    if (m_total < 1)
        return {};
    return m_total > 9 ? QStringLiteral("9+") : QString::number(m_total);
}

// This overload hides QWidget::update(), so the repaint has to be requested by its qualified name.
void PendingSalesButton::update(int total, int failed)
{
    m_total = total;
    m_failed = failed;
    QWidget::update();
}

void PendingSalesButton::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so that the mark and badge lie on top of the button's own
    // background.
    QToolButton::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_failed > 0 ? kRed : kOrange;
    // A receipt with a clock: sales waiting for the server.
    const QRectF paper(10, 8, 14, 20);
    p.setPen(QPen(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(paper, 2, 2);
    p.drawLine(QPointF(13, 14), QPointF(21, 14));
    p.drawLine(QPointF(13, 18), QPointF(19, 18));
    // A third line on the paper sets the failed state apart by shape as well as by colour.
    if (m_failed > 0) {
        p.drawLine(QPointF(13, 22), QPointF(17, 22));
    }
    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(9);
        p.setFont(f);
        const int w = std::max(14, QFontMetrics(f).horizontalAdvance(badge) + 6);
        // Anchored 2 pixels from the right edge and growing leftwards: in the 40 wide button a 14
        // wide badge starts at x = 24.
        const QRectF r(width() - w - 2, 2, w, 14);
        QPainterPath pill;
        pill.addRoundedRect(r, 7, 7);
        p.fillPath(pill, colour);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, badge);
    }
}

// ---------------------------------------------------------------- cart row

CartSaleButtons::CartSaleButtons(SaleCompletion &sales, PosState &state, QWidget *parent)
    : QWidget(parent)
    , m_sales(sales)
    , m_state(state)
    , m_load(new QPushButton(this))
    , m_hold(new QPushButton(QStringLiteral("Hold"), this))
    , m_checkout(new QPushButton(this))
{
    setObjectName(QStringLiteral("CartSaleButtons"));
    m_load->setObjectName(QStringLiteral("LoadHeldButton"));
    m_hold->setObjectName(QStringLiteral("HoldButton"));
    m_checkout->setObjectName(QStringLiteral("CheckoutButton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // "Load" belongs in the cart's header; the screen places it there.
    m_load->setFlat(true);
    m_load->setCursor(Qt::PointingHandCursor);
    // Equal stretch gives Hold and Checkout the same share of the row.
    row->addWidget(m_hold, 1);
    row->addWidget(m_checkout, 1);

    connect(m_load, &QPushButton::clicked, &sales, [this] { m_sales.showHeldTransactions(); });
    connect(m_hold, &QPushButton::clicked, &sales, [this] { m_sales.holdTransaction(); });
    connect(m_checkout, &QPushButton::clicked, &sales, [this] {
        // A sale to the default (walk-in) customer is never a credit sale.
        const QString name = m_sales.selectedCustomer().value(QStringLiteral("customer_name")).toString();
        // The empty-name test matters when there is neither a customer nor a default name: two
        // empty strings would otherwise count as a match.
        if (m_sales.flow() && !name.isEmpty() && name == m_sales.defaultCustomer())
            m_sales.flow()->clearCreditSale();
        // Not awaited: the buttons learn of the running checkout through processingChanged.
        m_sales.checkout();
    });
    connect(&state, &PosState::cartChanged, this, &CartSaleButtons::refresh);
    connect(&state, &PosState::heldTransactionsChanged, this, &CartSaleButtons::refresh);
    connect(&sales, &SaleCompletion::processingChanged, this, &CartSaleButtons::refresh);
    connect(&state, &PosState::cartLockChanged, this, &CartSaleButtons::refresh);
    // Sets the first look, before any of the signals has arrived.
    refresh();
}

void CartSaleButtons::refresh()
{
    const qsizetype held = m_state.heldTransactions().size();
    m_loadBadge = held > 0 ? QString::number(held) : QString();
    m_load->setText(QStringLiteral("Load"));
    m_load->setIcon(loadIcon(m_loadBadge));
    m_load->setIconSize(QSize(m_loadBadge.isEmpty() ? 20 : 34, 20));
    m_load->setToolTip(held > 0 ? QStringLiteral("%1 held").arg(held) : QString());
    m_load->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @navy; font-weight: 600; padding: 4px 8px; border: none; }"
                                         "QPushButton:disabled { color: @slate300; }")));

    // While a checkout processes, the cart is the sale being posted: no Hold, no Load.
    const bool busy = m_sales.isProcessingCheckout() || m_state.isCartLocked();
    // Only a busy sale disables Load; with nothing held it stays enabled and just loses its badge.
    m_load->setEnabled(!busy);
    // False while busy even with a full cart, which greys out Hold during posting.
    const bool hasLines = !m_state.isCartEmpty() && !busy;
    m_hold->setEnabled(hasLines);
    // buttonStyle() has no rule for the disabled state, so the grey look is chosen here along with
    // setEnabled().
    m_hold->setStyleSheet(hasLines ? buttonStyle(Palette::sheet(QStringLiteral("@amber")), QStringLiteral("white"))
                                   : buttonStyle(Palette::sheet(QStringLiteral("@slate200")), Palette::sheet(QStringLiteral("@slate400"))));

    const bool credit = !busy && m_sales.flow() && m_sales.flow()->isCreditSale();
    // An empty cart does not disable Checkout, so a click then still reaches checkout().
    m_checkout->setEnabled(!busy);
    // Busy is tested before credit, here and in the style below, so a credit sale being posted
    // reads "Processing…" in grey.
    m_checkout->setText(busy ? QStringLiteral("Processing…") : credit ? QStringLiteral("Credit") : QStringLiteral("Checkout"));
    m_checkout->setStyleSheet(busy     ? buttonStyle(Palette::sheet(QStringLiteral("@slate200")), Palette::sheet(QStringLiteral("@slate400")))
                              : credit ? buttonStyle(Palette::sheet(QStringLiteral("@navy")), QStringLiteral("white"))
                                       : buttonStyle(Palette::sheet(QStringLiteral("@green800")), QStringLiteral("white")));
}

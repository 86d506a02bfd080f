/*
 * Builds a card that swaps between a customer field and a loading placeholder. The constructor
 * creates both as pages of one QStackedWidget, and setLoading() only changes the current page, so
 * the field and its contents survive a reload. The refresh button does no loading itself: its
 * click leaves as refreshRequested, and the owner has to call setLoading() around the work.
 */
#include "ui/pos/CustomerPanel.h"

#include "ui/pos/CustomerTypeAhead.h"
#include "ui/style/Fonts.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/style/AppStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Page positions in the stack; they must match the order in which the constructor inserts the
// pages.
constexpr int kFieldPage = 0;
constexpr int kLoadingPage = 1;
} // namespace

CustomerPanel::CustomerPanel(Clock *clock, QWidget *parent)
    : QFrame(parent)
    , m_stack(new QStackedWidget(this))
    , m_typeAhead(new CustomerTypeAhead(clock, this))
    , m_refresh(new QToolButton(this))
{
    setObjectName(QStringLiteral("CustomerPanel"));
    // The #CustomerPanel selector matches the object name set above, which keeps the border off
    // child widgets; renaming one without the other drops the style.
    setStyleSheet(Palette::sheet(QStringLiteral("#CustomerPanel { background: white; border: 1px solid @slate200; border-radius: 14px; }")));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->addWidget(m_stack);

    auto *fieldPage = new QWidget(m_stack);
    auto *row = new QHBoxLayout(fieldPage);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Stretch 1 gives the field all the spare width; adding it to this layout also moves it from
    // the panel to fieldPage.
    row->addWidget(m_typeAhead, 1);
    m_refresh->setObjectName(QStringLiteral("RefreshCustomers"));
    m_refresh->setToolTip(QStringLiteral("Refresh Customers"));
    m_refresh->setIcon(Icons::icon(Icons::Glyph::Refresh, 20, QColor(Palette::navy)));
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setFixedSize(40, 40);
    m_refresh->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { background: @slate100; border: 1px solid @slate200; border-radius: 10px;"
                                            " color: @navy; font-size: 18px; } QToolButton:hover { background: @slate200; }")));
    row->addWidget(m_refresh);
    // Signal to signal: the clicked(bool) argument is dropped because refreshRequested takes none.
    connect(m_refresh, &QToolButton::clicked, this, &CustomerPanel::refreshRequested);

    auto *loadingPage = new QWidget(m_stack);
    loadingPage->setObjectName(QStringLiteral("CustomerLoading"));
    auto *loading = new QVBoxLayout(loadingPage);
    loading->setContentsMargins(4, 2, 4, 2);
    auto *top = new QHBoxLayout;
    auto *busy = new QProgressBar(loadingPage);
    // Equal minimum and maximum of 0 put the bar in Qt's busy mode, as no progress figure is
    // known.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(60, 6);
    auto *title = new QLabel(QStringLiteral("Loading customers"), loadingPage);
    title->setFont(Fonts::poppins(13, QFont::DemiBold));
    AppStyle::setVariant(title, "tone", "title");
    top->addWidget(busy);
    top->addWidget(title, 1);
    auto *hint = new QLabel(QStringLiteral("Please wait a moment..."), loadingPage);
    hint->setFont(Fonts::poppins(11));
    AppStyle::setVariant(hint, "tone", "hint");
    loading->addLayout(top);
    loading->addWidget(hint);

    // The first page inserted becomes current, so the panel starts on the field, not the
    // placeholder.
    m_stack->insertWidget(kFieldPage, fieldPage);
    m_stack->insertWidget(kLoadingPage, loadingPage);
    // One height for both pages keeps the card from jumping on a switch; the 40 pixel button fits
    // with 4 to spare.
    m_stack->setFixedHeight(44);
}

void CustomerPanel::setLoading(bool loading)
{
    m_stack->setCurrentIndex(loading ? kLoadingPage : kFieldPage);
}

bool CustomerPanel::isShowingLoading() const
{
    // Read from the stack itself, so there is no separate flag to keep in step.
    return m_stack->currentIndex() == kLoadingPage;
}

/*
 * Wraps the inventory page in a modal card that grows as it is shown, and offers a coroutine that
 * finishes once the dialog has closed. The card's size follows from the dialog's own size and a
 * scale, and both the opening animation and the resize handler apply it through fitCard. The page
 * asks to be closed by a signal, which rejects the dialog.
 */
#include "ui/inventory/InventoryDialog.h"

#include "ui/inventory/InventoryPage.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/transfers/MaterialRequestDialog.h"
#include "ui/transfers/MaterialTransferDialog.h"
#include "ui/transfers/ViewMaterialRequestsDialog.h"
#include "ui/transfers/ViewMaterialTransfersDialog.h"

#include <QEasingCurve>
#include <QFrame>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

InventoryOpeners InventoryOpeners::defaults()
{
    InventoryOpeners o;
    o.stockLedger = &showStockLedgerDialog;
    o.viewRequests = &showViewMaterialRequestsDialog;
    o.viewTransfers = &showViewMaterialTransfersDialog;
    o.transfer = &showMaterialTransferDialog;
    o.newRequest = &showMaterialRequestDialog;
    return o;
}

InventoryDialog::InventoryDialog(QString baseUrl, QWidget *context, AppContext &app, InventoryOpeners openers)
    : BarrierDialog(context)
    , m_page(new InventoryPage(std::move(baseUrl), app, std::move(openers), card()))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("InventoryDialog"));
    setWindowTitle(QStringLiteral("Inventory Management"));
    layout()->setContentsMargins(0, 0, 0, 0);
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    body()->addWidget(m_page);
    connect(m_page, &InventoryPage::closeRequested, this, &QDialog::reject);

    m_animation->setDuration(kOpeningMs);
    m_animation->setStartValue(0.5);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toDouble();
        fitCard();
    });
    fitCard();
}

InventoryDialog::~InventoryDialog() = default;

void InventoryDialog::fitCard()
{
    // In an area of 1000 by 800 the card is 460 by 360 at scale 0.5 and 920 by 720 at 1.0. With a
    // width of 600 the first step would give 276, so the floor of 320 applies.
    const QSize area = size();
    const int w = std::max(320, static_cast<int>(area.width() * 0.92 * m_scale));
    const int h = std::max(240, static_cast<int>(area.height() * 0.90 * m_scale));
    card()->setFixedSize(w, h);
}

void InventoryDialog::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    fitCard();
}

void InventoryDialog::showEvent(QShowEvent *event)
{
    BarrierDialog::showEvent(event);
    // Set and applied before the animation starts, or the card could first appear at the scale
    // left by the constructor or an earlier showing.
    m_scale = 0.5;
    fitCard();
    m_animation->start();
}

QCoro::Task<> showInventoryDialog(QString baseUrl, QWidget *context, AppContext &app)
{
    auto *dialog = new InventoryDialog(std::move(baseUrl), context, app);
    // The dialog can be destroyed while the coroutine is suspended, so afterwards it is reached
    // only through this pointer.
    QPointer<InventoryDialog> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    Q_UNUSED(result);
    if (guard)
        guard->deleteLater();
}

#pragma once

#include "ui/inventory/StockLedgerDialog.h"
#include "ui/widgets/BarrierDialog.h"

#include <QString>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class InventoryPage;
class QVariantAnimation;
class QWidget;

// The dialogs the inventory overview opens; none of them is waited for.
struct InventoryOpeners
{
    using Opener = std::function<QCoro::Task<>(QString, QWidget *, AppContext &)>;
    std::function<QCoro::Task<>(QString, QWidget *, AppContext &, StockLedgerOptions)> stockLedger;
    Opener viewRequests;
    Opener viewTransfers;
    Opener transfer;
    Opener newRequest;

    static InventoryOpeners defaults();
};

// The inventory overview as a modal dialog over the window: a card of 92 % of
// the window's width and 90 % of its height that grows from half size when it
// opens; a tap outside or the close button closes it.
class InventoryDialog : public BarrierDialog
{
    Q_OBJECT
public:
    InventoryDialog(QString baseUrl, QWidget *context, AppContext &app, InventoryOpeners openers = InventoryOpeners::defaults());
    ~InventoryDialog() override;

    InventoryPage *page() const { return m_page; }

    static constexpr int kOpeningMs = 300;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitCard();

    InventoryPage *m_page;
    QVariantAnimation *m_animation;
    double m_scale = 1.0;
};

// Opens the inventory overview for the server at `baseUrl` as a modal dialog
// that a tap outside closes. Completes when the dialog closes.
QCoro::Task<> showInventoryDialog(QString baseUrl, QWidget *context, AppContext &app);

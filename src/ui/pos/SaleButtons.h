#pragma once

#include <QToolButton>
#include <QWidget>

class PosState;
class QPushButton;
class SaleCompletion;

// The header's queued-sales button: an orange mark while no queued sale has
// failed, a red one when any has, with a badge of how many wait ("9+" from
// ten on). It follows the queue by itself and opens the pending-transactions
// dialog.
class PendingSalesButton : public QToolButton
{
    Q_OBJECT
public:
    PendingSalesButton(SaleCompletion &sales, QWidget *parent = nullptr);

    int total() const { return m_total; }
    int failed() const { return m_failed; }
    QString badgeText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void update(int total, int failed);

    int m_total = 0;
    int m_failed = 0;
};

// The row under the cart: "Hold" (only with something in the cart) and the
// checkout button ("Checkout"; "Disabled" while a checkout runs). It also
// keeps "Load" (with the number of held sales) up to date, which the screen
// puts into the cart's header.
class CartSaleButtons : public QWidget
{
    Q_OBJECT
public:
    CartSaleButtons(SaleCompletion &sales, PosState &state, QWidget *parent = nullptr);

    QPushButton *loadButton() const { return m_load; }
    QPushButton *holdButton() const { return m_hold; }
    QPushButton *checkoutButton() const { return m_checkout; }
    // The number on "Load"'s badge; empty while nothing is held.
    QString loadBadgeText() const { return m_loadBadge; }

private:
    void refresh();

    SaleCompletion &m_sales;
    PosState &m_state;
    QPushButton *m_load;
    QPushButton *m_hold;
    QPushButton *m_checkout;
    QString m_loadBadge;
};

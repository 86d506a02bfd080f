#pragma once

#include <QFrame>

class Clock;
class CustomerTypeAhead;
class QStackedWidget;
class QToolButton;

// The customer card at the top of the cart column: the customer field with
// "Refresh Customers" beside it, or, while the customers load, a placeholder.
class CustomerPanel : public QFrame
{
    Q_OBJECT
public:
    explicit CustomerPanel(Clock *clock, QWidget *parent = nullptr);

    CustomerTypeAhead *typeAhead() const { return m_typeAhead; }
    QToolButton *refreshButton() const { return m_refresh; }
    void setLoading(bool loading);
    bool isShowingLoading() const;

Q_SIGNALS:
    void refreshRequested();

private:
    QStackedWidget *m_stack;
    CustomerTypeAhead *m_typeAhead;
    QToolButton *m_refresh;
};

#pragma once

#include <QWidget>

struct AppContext;

// The selling page ("/home").
class SupermarketPOS : public QWidget
{
    Q_OBJECT
public:
    explicit SupermarketPOS(AppContext &ctx, QWidget *parent = nullptr);

Q_SIGNALS:
    // Asks the application to replace the page with another route.
    void navigateTo(const QString &route);

private:
    AppContext &m_ctx;
};

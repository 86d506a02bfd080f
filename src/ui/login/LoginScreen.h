#pragma once

#include <QWidget>

struct AppContext;

// The server set-up and sign-in page ("/login").
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(AppContext &ctx, QWidget *parent = nullptr);

Q_SIGNALS:
    void navigateTo(const QString &route);

private:
    AppContext &m_ctx;
};

#pragma once

#include <QWidget>
#include <qcorotask.h>

struct AppContext;
class AuthProvider;

// The start page ("/"): a spinner while the stored session is checked after
// the first frame; then it replaces itself with "/home" or "/login".
class AuthWrapper : public QWidget
{
    Q_OBJECT
public:
    explicit AuthWrapper(AppContext &ctx, QWidget *parent = nullptr);

    bool isChecking() const { return m_checking; }

Q_SIGNALS:
    void navigateTo(const QString &route);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> checkAuthAndNavigate();
    void fetchCustomerBalances(AuthProvider &provider);

    AppContext &m_ctx;
    bool m_started = false;
    bool m_checking = false;
};

#include "login/LoginScreen.h"

#include "AppContext.h"

#include <QLabel>
#include <QVBoxLayout>

LoginScreen::LoginScreen(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("LoginScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sign in"), this));
}

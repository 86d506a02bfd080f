#include "pos/SupermarketPOS.h"

#include "AppContext.h"

#include <QLabel>
#include <QVBoxLayout>

SupermarketPOS::SupermarketPOS(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("SupermarketPOS"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("POS"), this));
}

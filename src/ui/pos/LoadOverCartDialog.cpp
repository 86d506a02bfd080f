#include "ui/pos/LoadOverCartDialog.h"

#include "core/format/Counted.h"
#include "core/format/Money.h"
#include "ui/style/Palette.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

LoadOverCartDialog::LoadOverCartDialog(QWidget *context, int lines, double total, const QString &sale)
    : BarrierDialog(context, true)
{
    setObjectName(QStringLiteral("LoadOverCartDialog"));
    setCardWidth(540);
    body()->addWidget(Kit::dialogTitle(QStringLiteral("The cart is not empty"), card()));
    m_question = new QLabel(QStringLiteral("The cart holds %1 (UGX %2). What happens to it when %3 is loaded?")
                                .arg(Counted::of(lines, QStringLiteral("line"), QStringLiteral("lines")),
                                     Money::formatCurrency(total), sale),
                            card());
    m_question->setObjectName(QStringLiteral("LoadOverCartQuestion"));
    m_question->setTextFormat(Qt::PlainText);
    m_question->setWordWrap(true);
    body()->addWidget(m_question);

    m_keep = new QPushButton(QStringLiteral("Keep my cart"), card());
    m_keep->setObjectName(QStringLiteral("KeepCartButton"));
    m_keep->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @navy; background: transparent;"
                                                        " border: 1.5px solid @navy; border-radius: 8px;"
                                                        " padding: 8px 16px; font-weight: 600; }")));
    m_hold = new QPushButton(QStringLiteral("Hold it, then load"), card());
    m_hold->setObjectName(QStringLiteral("HoldCartButton"));
    m_hold->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @white; background: @navy; border: none;"
                                                        " border-radius: 8px; padding: 8px 16px; font-weight: 600; }")));
    m_replace = new QPushButton(QStringLiteral("Replace it"), card());
    m_replace->setObjectName(QStringLiteral("ReplaceCartButton"));
    m_replace->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @red; background: transparent;"
                                                           " border: 1.5px solid @red; border-radius: 8px;"
                                                           " padding: 8px 16px; font-weight: 600; }")));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_replace);
    buttons->addStretch(1);
    buttons->addWidget(m_keep);
    buttons->addWidget(m_hold);
    for (QPushButton *b : {m_keep, m_hold, m_replace}) {
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumWidth(b->sizeHint().width()); // never cut
    }
    body()->addLayout(buttons);

    connect(m_keep, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_hold, &QPushButton::clicked, this, [this] { done(Hold); });
    connect(m_replace, &QPushButton::clicked, this, [this] { done(Replace); });
}

QCoro::Task<LoadOverCartDialog::Choice> LoadOverCartDialog::ask(QWidget *context, int lines, double total, QString sale)
{
    QPointer<LoadOverCartDialog> dialog = new LoadOverCartDialog(context, lines, total, sale);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return result == Hold ? Hold : result == Replace ? Replace : Keep;
}

#include "ui/pos/RecordedSaleDialog.h"

#include "ui/style/Palette.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

RecordedSaleDialog::RecordedSaleDialog(QWidget *context, const QString &sale, const QString &action)
    : BarrierDialog(context, true)
    , m_question(new QLabel(QString::fromLatin1(kQuestion), card()))
    , m_check(new QPushButton(QStringLiteral("Check the records"), card()))
    , m_load(new QPushButton(action + QStringLiteral(" it anyway"), card()))
{
    setObjectName(QStringLiteral("RecordedSaleDialog"));
    setCardWidth(540);
    body()->addWidget(Kit::dialogTitle(action + u' ' + sale + u'?', card()));
    m_question->setObjectName(QStringLiteral("RecordedSaleQuestion"));
    m_question->setTextFormat(Qt::PlainText);
    m_question->setWordWrap(true);
    body()->addWidget(m_question);

    // The careful answer is the default one: Return, Escape and a tap outside
    // all leave the sale held.
    m_check->setObjectName(QStringLiteral("CheckRecordsButton"));
    m_check->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @white; background: @navy; border: none;"
                                                         " border-radius: 8px; padding: 8px 16px; font-weight: 600; }")));
    m_check->setDefault(true);
    m_load->setObjectName(QStringLiteral("LoadAnywayButton"));
    m_load->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @red; background: transparent;"
                                                        " border: 1.5px solid @red; border-radius: 8px; padding: 8px 16px;"
                                                        " font-weight: 600; }")));
    m_load->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_load);
    buttons->addStretch(1);
    buttons->addWidget(m_check);
    for (QPushButton *b : {m_check, m_load}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumWidth(b->sizeHint().width()); // never cut
    }
    body()->addLayout(buttons);

    connect(m_check, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_load, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<bool> RecordedSaleDialog::ask(QWidget *context, QString sale, QString action)
{
    QPointer<RecordedSaleDialog> guard(new RecordedSaleDialog(context, sale, action));
    guard->open();
    const int result = co_await awaitDialog(guard);
    if (guard)
        guard->deleteLater();
    co_return result == QDialog::Accepted;
}

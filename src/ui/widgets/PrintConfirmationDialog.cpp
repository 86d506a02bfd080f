/*
 * Asks whether to print, in a card with an icon, a title, the question and two buttons. The dialog
 * prints nothing itself: its result is the answer, accepted for "Print" and rejected for "No", and
 * the caller acts on it.
 */
#include "ui/widgets/PrintConfirmationDialog.h"

#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/widgets/DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// The base class is constructed first, which is what lets the members be created on card() in this
// list.
PrintConfirmationDialog::PrintConfirmationDialog(QWidget *context, const QString &question)
    : BarrierDialog(context, true)
    , m_title(Kit::dialogTitle(QString::fromLatin1(kTitle), card()))
    , m_question(new QLabel(question, card()))
    , m_no(new QPushButton(QStringLiteral("No"), card()))
    , m_print(new QPushButton(Icons::icon(Icons::Glyph::Printer, 16, Qt::white), QStringLiteral("Print"), card()))
{
    setObjectName(QStringLiteral("printConfirmationDialog"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setCardWidth(420);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *icon = new QLabel(card());
    icon->setObjectName(QStringLiteral("PrintConfirmationIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(40, 40);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Printer, 22, QColor(Palette::navy)));
    icon->setStyleSheet(Palette::sheet(QStringLiteral("QLabel { background: @navy/30; border-radius: 10px; }")));
    titleRow->addWidget(icon);
    titleRow->addWidget(m_title, 1);
    body()->addLayout(titleRow);

    m_question->setObjectName(QStringLiteral("PrintConfirmationQuestion"));
    // The question comes from the caller; as plain text, any characters in it that look like
    // markup are shown as they are.
    m_question->setTextFormat(Qt::PlainText);
    m_question->setWordWrap(true);
    body()->addWidget(m_question);

    m_no->setObjectName(QStringLiteral("noButton"));
    m_print->setObjectName(QStringLiteral("printButton"));
    body()->addLayout(Kit::dialogButtons(m_no, m_print));
    // Both buttons end in QDialog's own slots, so a caller needs only the dialog's result to tell
    // them apart.
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_print, &QPushButton::clicked, this, &QDialog::accept);
}

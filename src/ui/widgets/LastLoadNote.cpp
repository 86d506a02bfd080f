/*
 * Builds a red framed row of icon, two texts and a retry button, and ties its visibility to
 * whether there is a reason to show. The note does not reload anything: it passes the button's
 * click on as retryRequested and stays up until its reason is cleared.
 */
#include "ui/widgets/LastLoadNote.h"

#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/widgets/Labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

LastLoadNote::LastLoadNote(const QString &what, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("LastLoadNote"));
    // The object name in the selector matters: QLabel is itself a QFrame, so a plain QFrame rule
    // would draw the border around the labels inside too.
    setStyleSheet(Palette::sheet(QStringLiteral("QFrame#LastLoadNote { background: @redTint; border: 1px solid @red100;"
                                                " border-radius: 10px; }")));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 10, 8);
    row->setSpacing(10);
    auto *mark = new QLabel(this);
    mark->setPixmap(Icons::pixmap(Icons::Glyph::CrossCircle, 20, QColor(Palette::red700)));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = Kit::label(titleFor(what), 13, QFont::DemiBold, QColor(Palette::red700), this);
    m_title->setObjectName(QStringLiteral("LastLoadTitle"));
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_reason = Kit::label(QString(), 12, QFont::Normal, QColor(Palette::red700), this);
    m_reason->setObjectName(QStringLiteral("LastLoadReason"));
    m_reason->setWordWrap(true);
    texts->addWidget(m_reason);
    row->addLayout(texts, 1);
    m_retry = new QPushButton(Icons::pixmap(Icons::Glyph::Refresh, 14, Qt::white), QStringLiteral("Try Again"), this);
    m_retry->setObjectName(QStringLiteral("LastLoadRetry"));
    m_retry->setProperty("variant", QStringLiteral("primary"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setMinimumSize(112, 34);
    connect(m_retry, &QPushButton::clicked, this, &LastLoadNote::retryRequested);
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    // Hidden explicitly, so that showing the parent does not bring up a note without a reason.
    hide();
}

// The reason alone decides whether the note is seen; the text is also kept apart from the label
// for reason().
void LastLoadNote::setReason(const QString &reason)
{
    m_reasonText = reason;
    m_reason->setText(reason);
    m_reason->setVisible(!reason.isEmpty());
    setVisible(!reason.isEmpty());
}

// Changes the title only, so a reason already shown stays.
void LastLoadNote::setWhat(const QString &what)
{
    m_title->setText(titleFor(what));
}

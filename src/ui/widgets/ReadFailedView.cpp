/*
 * Shows that a read failed, with a title, an optional reason and a retry button, either filling a
 * page or as a compact block. It does no reading: the owner passes the reason through setReason()
 * and runs the read again on retryRequested.
 */
#include "ui/widgets/ReadFailedView.h"

#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/widgets/Labels.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ReadFailedView::ReadFailedView(const QString &what, QWidget *parent, Size size)
    : QWidget(parent)
{
    const bool page = size == Size::Page;
    setObjectName(QStringLiteral("ReadFailedView"));
    auto *col = new QVBoxLayout(this);
    col->setSpacing(page ? 8 : 6);
    // The stretch here and its counterpart after the button share the spare height and so centre
    // the block. Inline has neither, and drops its margins to line up with the section around it.
    if (page) {
        col->addStretch(1);
        auto *mark = new QLabel(this);
        mark->setObjectName(QStringLiteral("ReadFailedMark"));
        mark->setPixmap(Icons::pixmap(Icons::Glyph::CrossCircle, 44, QColor(Palette::red)));
        mark->setAlignment(Qt::AlignCenter);
        col->addWidget(mark, 0, Qt::AlignCenter);
    } else {
        col->setContentsMargins(0, 0, 0, 0);
    }

    m_title = Kit::label(titleFor(what), page ? 16 : 14, QFont::DemiBold, QColor(Palette::red), this);
    m_title->setObjectName(QStringLiteral("ReadFailedTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    col->addWidget(m_title);

    m_reason = Kit::label(QString(), 13, QFont::Normal, QColor(Palette::red700), this);
    m_reason->setObjectName(QStringLiteral("ReadFailedReason"));
    m_reason->setAlignment(Qt::AlignCenter);
    m_reason->setWordWrap(true);
    // Hidden until setReason() gets a text, as an empty visible label would still take up room
    // between title and button.
    m_reason->hide();
    col->addWidget(m_reason);

    m_retry = new QPushButton(Icons::pixmap(Icons::Glyph::Refresh, 16, Qt::white), retryText(), this);
    m_retry->setObjectName(QStringLiteral("ReadFailedRetry"));
    m_retry->setProperty("variant", QStringLiteral("primary"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setMinimumSize(132, page ? 40 : 36);
    // A click only passes the signal on; the view stays as it is until its owner changes it.
    connect(m_retry, &QPushButton::clicked, this, &ReadFailedView::retryRequested);
    col->addWidget(m_retry, 0, Qt::AlignCenter);
    if (page)
        col->addStretch(1);
}

void ReadFailedView::setReason(const QString &reason)
{
    m_reason->setText(reason);
    m_reason->setVisible(!reason.isEmpty());
}

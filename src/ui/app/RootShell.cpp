/*
 * Stacks a page below an optional title bar without margins or gaps. The page gets all the spare
 * height, and a bar set later goes in above it.
 */
#include "ui/app/RootShell.h"
#include "ui/style/AppStyle.h"

#include <QVBoxLayout>

RootShell::RootShell(QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_page(page)
{
    setObjectName(QStringLiteral("RootShell"));
    // Light-grey page background behind every page.
    setAutoFillBackground(true);
    setPalette(AppStyle::pagePalette(palette()));

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (m_page) {
        m_page->setParent(this);
        m_layout->addWidget(m_page, 1);
    }
}

bool RootShell::isDesktop()
{
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    return true;
#else
    return false;
#endif
}

// The shell takes the bar over and deletes the earlier one from the event loop, as a click handler
// of that bar may still be running. Null only removes it.
void RootShell::setTitleBar(QWidget *bar)
{
    if (m_titleBar == bar)
        return;
    if (m_titleBar) {
        m_layout->removeWidget(m_titleBar);
        m_titleBar->deleteLater();
    }
    m_titleBar = bar;
    if (bar) {
        bar->setParent(this);
        m_layout->insertWidget(0, bar, 0);
        bar->show();
    }
}

#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The frame of every page: a column with the title bar (on a desktop, at its
// own height) above the page, which takes the remaining height. Each route
// builds its own shell, so each page has its own title bar.
class RootShell : public QWidget
{
    Q_OBJECT
public:
    explicit RootShell(QWidget *page, QWidget *parent = nullptr);

    // Windows, Linux and macOS: the platforms with a title bar of our own.
    static bool isDesktop();

    QWidget *page() const { return m_page; }
    QWidget *titleBar() const { return m_titleBar; }
    // Places the bar above the page; an earlier bar is disposed.
    void setTitleBar(QWidget *bar);

private:
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_titleBar;
};

/*
 * Shows the program's name and version in the middle of an otherwise empty window, 800 by 600 at
 * first.
 */
#include "app/PlaceholderWindow.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderWindow::PlaceholderWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("NUVEX POS v6"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("NUVEX POS v6.1.1"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    resize(800, 600);
}

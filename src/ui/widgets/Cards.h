#pragma once

#include <QFrame>
#include <QString>

class QPixmap;
class QVBoxLayout;

// Cards and the things that sit on them.
namespace Kit {

// A white card with a border and rounded corners; `name` is its object name.
QFrame *card(const QString &name, QWidget *parent);
// A centred icon over a title and a hint, for a list with nothing in it.
void addEmptyState(QVBoxLayout *column, const QPixmap &icon, const QString &title, const QString &hint, QWidget *parent);

// A frame that reports a press.
class ClickableFrame : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace Kit

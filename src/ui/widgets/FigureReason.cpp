#include "ui/widgets/FigureReason.h"

#include "ui/style/AppStyle.h"

#include <QLabel>

namespace FigureReason {

QLabel *make(QWidget *parent, const QString &objectName)
{
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::PlainText);
    AppStyle::setVariant(l, "tone", "error");
    QFont f = l->font();
    f.setPixelSize(12);
    l->setFont(f);
    // One line, whose room is kept while it is hidden: nothing around the
    // field moves when a reason comes or goes.
    l->setFixedHeight(QFontMetrics(f).height());
    QSizePolicy keep = l->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    l->setSizePolicy(keep);
    l->hide();
    return l;
}

void show(QLabel *reason, const QString &problem)
{
    if (reason->text() != problem)
        reason->setText(problem);
    reason->setVisible(!problem.isEmpty());
}

} // namespace FigureReason

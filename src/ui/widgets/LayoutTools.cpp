#include "ui/widgets/LayoutTools.h"

#include <QLayout>
#include <QWidget>

namespace Kit {

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace Kit

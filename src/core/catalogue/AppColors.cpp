/*
 * Looks up an item group's colour in a fixed table that is built on the first call and only read
 * afterwards.
 */
#include "core/catalogue/AppColors.h"

#include <QHash>

QColor AppColors::getCategoryColor(const QString &group)
{
    static const QHash<QString, QRgb> table = {
        {QStringLiteral("Electronics"), skyBlue}, {QStringLiteral("Clothing"), pink},
        {QStringLiteral("Food"), amber},          {QStringLiteral("Beverages"), green},
        {QStringLiteral("Books"), navy},          {QStringLiteral("Home"), navy},
        {QStringLiteral("Sports"), red},          {QStringLiteral("Beauty"), pink},
        {QStringLiteral("Toys"), orange},         {QStringLiteral("Furniture"), brown},
        {QStringLiteral("Office"), slate},        {QStringLiteral("Tools"), grey},
        {QStringLiteral("Automotive"), darkRed},  {QStringLiteral("Healthcare"), cyan},
    };
    // fromRgba() takes the alpha from the value too, so a constant needs its leading 0xFF to be
    // opaque.
    return QColor::fromRgba(table.value(group, categoryDefault));
}

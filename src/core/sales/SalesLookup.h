#pragma once

#include <QDate>
#include <QString>

// A sale looked for in the sales records: the days it may stand on and a
// search that finds it (its customer's name).
struct SalesLookup
{
    QDate from;
    QDate to;
    QString search;
};

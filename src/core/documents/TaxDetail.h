#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// One row of the fiscal system's VAT analysis. Amounts arrive as numbers or
// numeric texts; anything unreadable counts as 0.
struct TaxDetail
{
    QString taxCategory;
    double taxRate = 0.0;     // a fraction: 0.18 for 18%
    double taxAmount = 0.0;
    double grossAmount = 0.0; // including VAT
    double netAmount = 0.0;   // before VAT

    static TaxDetail fromJson(const QJsonObject &o);
    // Rows that are not objects are skipped.
    static QList<TaxDetail> listFromJson(const QJsonArray &a);
};

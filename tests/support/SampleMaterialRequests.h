#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class SampleBackend;

// The sample server's material requests, kept as backend state so that
// approving or stopping one changes what the next list shows. Seeded on first
// use with requests of one day (SampleBackend::Options::extra
// "material_requests_date", a QDate; today when not given) and of the day before.
struct SampleMaterialRequests
{
    QJsonArray requests;
    bool seeded = false;

    // The state of a backend, seeded when it has not been yet.
    static SampleMaterialRequests &of(SampleBackend &backend);

    // Replaces the seed with exactly these requests.
    void replaceWith(const QJsonArray &rows)
    {
        requests = rows;
        seeded = true;
    }
    // A request with one line; returns its name.
    QString add(const QDate &date, const QString &status, const QString &itemCode = QStringLiteral("ITEM-001"),
                double qty = 1);
    // Sets the status of a request; false when there is none of that name.
    bool setStatus(const QString &name, const QString &status);
    QJsonObject find(const QString &name) const;
};

#pragma once

#include <QJsonObject>
#include <QString>

struct HeldTransaction;

// A held or queued sale as its card names it, by what does not change:
// "Walk-in Customer, UGX 22,800, held 16/12/2026 04:22".
namespace SaleName {

// Customer ("Unknown Customer" when none), total and, when known, when it was `how` ("held", "queued").
QString of(const QString &customer, double total, const QString &how, qint64 atMs);
QString ofHeld(const HeldTransaction &sale);
// A sale of the offline queue, as its card shows it: its customer, the total
// of its lines and when it was queued.
QString ofQueued(const QJsonObject &record);

} // namespace SaleName

#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

// A deterministic owner-summary report of a busy month for the sales
// workspace: `invoices` sales (some returns, some credited to another
// user), `payments` customer payments that each reference a sales invoice,
// spread over `users` users in `centres` cost centres.
struct BusySalesMonth
{
    QJsonObject data;                     // the report's message.data: user key -> entry
    QHash<QString, QString> userCentres;  // user key -> cost centre
    QByteArray answer() const;            // the whole server answer, as JSON text
};

BusySalesMonth makeBusySalesMonth(int invoices, int payments, int users, int centres);

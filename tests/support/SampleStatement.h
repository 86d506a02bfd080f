#pragma once

#include "SampleBackend.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

// The sample backend's side of receiving a customer payment: every accepted
// payment is booked on the sample customer (SampleCustomers.h), so that its
// statement and balance change.
struct SampleStatementState
{
    QList<QJsonObject> receivedBodies; // every payment request body, in order
    int failStatus = 0;                // above 0: answer this status and book nothing
    QString replyStatus = QStringLiteral("Success");
    QString replyMessage;              // added as message.message when not empty
    QDate paymentDate;                 // the booking date; today when not set
    int delayMs = 0;
};

SampleStatementState &sampleStatement(SampleBackend &backend);

#pragma once

#include "SampleBackend.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

// Sales invoices posted to the sample backend through
// `invoice.create_invoices_updated`. Accepted invoices answer with EFRIS-like
// fiscal data (document number, verification code, QR payload, VAT rows)
// unless fiscal answers are switched off or the customer is listed in
// `withoutFiscal`. Items whose code starts with "EXEMPT" go to a 0% VAT row.
struct SampleInvoicesState
{
    struct Posted
    {
        QString name;          // ACC-SINV-2026-00001
        QJsonObject body;      // the record as posted
        QString fiscalDocumentNumber;
        QString antifakeCode;
        QString qrCode;
    };
    QList<Posted> posted;
    bool fiscal = true;
    QSet<QString> withoutFiscal; // customer names answered without fiscal data
    int nextNumber = 1;
};

SampleInvoicesState &sampleInvoices(SampleBackend &backend);

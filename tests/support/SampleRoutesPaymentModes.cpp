/*
 * Answers with a fixed list of payment modes, the same on each request, to callers signed in with
 * either the Basic or the token style.
 */
#include "SampleBackend.h"

#include <QJsonArray>
#include <QJsonObject>

// The modes of payment the checkout offers.
SAMPLE_BACKEND_ROUTES(paymentModes)
{
    SampleBackend *b = &backend;
    b->server().onMethod("GET", QStringLiteral("payment_entry.mode_of_payment"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req) && !b->hasTokenAuth(req))
            return SampleBackend::unauthorised();
        QJsonArray modes;
        for (const char *name : {"Cash", "Mobile Money", "Bank Transfer", "Cheque", "Credit Card"}) {
            QJsonObject mode;
            mode.insert(QStringLiteral("name"), QString::fromLatin1(name));
            mode.insert(QStringLiteral("mode_of_payment"), QString::fromLatin1(name));
            // Cash alone has the type Cash, the other four are Bank. qstrcmp compares the text,
            // where == would compare pointers.
            mode.insert(QStringLiteral("type"), QString::fromLatin1(qstrcmp(name, "Cash") == 0 ? "Cash" : "Bank"));
            modes.append(mode);
        }
        return FakeResponse::message(modes);
    });
}

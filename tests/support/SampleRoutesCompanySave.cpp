#include "SampleBackend.h"
#include "SampleCompany.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Saving the company record: a POST of the whole record to the same function
// as the read. The members sent replace the stored ones; the answer is the
// record as now stored.
SAMPLE_BACKEND_ROUTES(company_save)
{
    SampleBackend *b = &backend;
    b->server().onMethod("POST", QStringLiteral("company_info.get_company_info"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(req.body, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            QJsonObject answer;
            answer.insert(QStringLiteral("exc_type"), QStringLiteral("ValidationError"));
            answer.insert(QStringLiteral("message"), QStringLiteral("A JSON object is required"));
            return FakeResponse::json(answer, 417);
        }
        static const QStringList kMembers = {
            QStringLiteral("company_name"), QStringLiteral("abbr"),     QStringLiteral("country"),
            QStringLiteral("default_customer"), QStringLiteral("domain"), QStringLiteral("currency"),
            QStringLiteral("mobile_nos"),   QStringLiteral("slogan"),   QStringLiteral("address"),
            QStringLiteral("email"),        QStringLiteral("custom_company_full_name"),
            QStringLiteral("show_header"),  QStringLiteral("doc_info"),
        };
        SampleCompanyState &state = b->state<SampleCompanyState>();
        const QJsonObject sent = doc.object();
        for (const QString &key : kMembers) {
            if (!sent.contains(key))
                continue;
            if (key == QLatin1String("doc_info")) {
                // Only document and title are kept per entry, as the server's child table does.
                QJsonArray docs;
                for (const QJsonValue &v : sent.value(key).toArray()) {
                    const QJsonObject e = v.toObject();
                    QJsonObject kept;
                    kept.insert(QStringLiteral("document"), e.value(QStringLiteral("document")).toString());
                    kept.insert(QStringLiteral("title"), e.value(QStringLiteral("title")).toString());
                    docs.append(kept);
                }
                state.record.insert(key, docs);
            } else {
                state.record.insert(key, sent.value(key).toString());
            }
        }
        return FakeResponse::message(state.answerFor(req));
    });
}

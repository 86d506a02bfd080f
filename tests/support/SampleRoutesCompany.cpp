#include "SampleBackend.h"
#include "SampleCompany.h"

#include <QJsonArray>

QJsonObject SampleCompanyState::defaultRecord()
{
    const QJsonArray docInfo{
        QJsonObject{{QStringLiteral("document"), QStringLiteral("Sales Invoice")},
                    {QStringLiteral("title"), QStringLiteral("SALES RECEIPT")}},
        QJsonObject{{QStringLiteral("document"), QStringLiteral("Purchase Invoice")},
                    {QStringLiteral("title"), QStringLiteral("PURCHASE ORDER")}},
    };
    return QJsonObject{
        {QStringLiteral("company_name"), QLatin1String(kCompanyName)},
        {QStringLiteral("abbr"), QLatin1String(kAbbr)},
        {QStringLiteral("country"), QStringLiteral("Uganda")},
        {QStringLiteral("default_customer"), QLatin1String(kDefaultCustomer)},
        {QStringLiteral("domain"), QString()},
        {QStringLiteral("currency"), QStringLiteral("UGX")},
        {QStringLiteral("mobile_nos"), QStringLiteral("+256 700 123456, +256 772 654321")},
        {QStringLiteral("slogan"), QStringLiteral("Quality goods, fair prices")},
        {QStringLiteral("address"), QStringLiteral("Plot 12, Kampala Road, Kampala")},
        {QStringLiteral("email"), QStringLiteral("info@nuvex.test")},
        {QStringLiteral("custom_company_full_name"), QLatin1String(kCompanyName) + QStringLiteral(" Ltd")},
        {QStringLiteral("show_header"), QStringLiteral("Yes")},
        {QStringLiteral("doc_info"), docInfo},
    };
}

QJsonObject SampleCompanyState::answerFor(const FakeRequest &request) const
{
    QJsonObject out = record;
    if (out.value(QStringLiteral("domain")).toString().isEmpty())
        out.insert(QStringLiteral("domain"), QString::fromLatin1(request.header("host")));
    return out;
}

// The company record: read without credentials at server set-up, with the
// Basic style afterwards; wrong credentials are refused.
SAMPLE_BACKEND_ROUTES(company)
{
    backend.server().onMethod("GET", QStringLiteral("company_info.get_company_info"), [&backend](const FakeRequest &req) {
        if (req.hasHeader("authorization") && !backend.hasBasicAuth(req))
            return SampleBackend::unauthorised();
        return FakeResponse::message(backend.state<SampleCompanyState>().answerFor(req));
    });
}

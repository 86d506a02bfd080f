/*
 * Carries the company record between the server's JSON and the editable texts of a form, and words
 * the notifications around a save. fromRecord() fills a form and saveBody() builds the body to
 * post; that body is later held against the record read back by readBackMatches(), whose verdict
 * picks the text of readBackSummary(). serverResponse() and saveError() parse the raw answer
 * through asObject(), so a body that is not a JSON object is not shown to the user. Both sides of
 * the comparison are read with memberText() and docInfoCount().
 */
#include "core/company/CompanySettingsForm.h"
#include "core/format/Counted.h"

#include "core/format/Json.h"
#include "core/sales/PostFailure.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kDocInfo = QStringLiteral("doc_info");
const QString kShowHeader = QStringLiteral("show_header");
const QString kNotSaved = QStringLiteral("Not saved");

// An empty body, a web page and a JSON list all come back as nothing, since the callers look up
// members by name.
std::optional<QJsonObject> asObject(const QString &text)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

namespace CompanySettingsText {

QString memberText(const QJsonValue &v, const QString &fallback)
{
    return Json::anyText(v, fallback);
}

// Text is parsed before counting, so [{},{}] gives 2 as a list and as text. Elements count
// whatever their type, whereas CompanyInfo::fromMap() skips those that are not objects.
int docInfoCount(const QJsonValue &v)
{
    if (v.isArray())
        return static_cast<int>(v.toArray().size());
    if (v.isString()) {
        bool ok = false;
        const QJsonArray list = Json::parseArray(v.toString().toUtf8(), &ok);
        return ok ? static_cast<int>(list.size()) : 0;
    }
    return 0;
}

// Text without a line break comes back whole, and empty text stays empty.
QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0);
}

QString serverResponse(const QString &body)
{
    const std::optional<QJsonObject> answer = asObject(body);
    if (!answer)
        return {}; // a page, not the server's answer: only for the log

    const QJsonValue message = answer->value(QStringLiteral("message"));
    // With message missing or null the answer itself is described: {"abbr":"X"} has none of the
    // names shown below, so they read N/A.
    const QJsonValue r = (message.isUndefined() || message.isNull()) ? QJsonValue(*answer) : message;
    if (!r.isObject())
        return QStringLiteral("Server Response:\n") + memberText(r);

    const QJsonObject o = r.toObject();
    QString text = QStringLiteral("Server Response:");
    text += QStringLiteral("\nName: ") + memberText(o.value(QStringLiteral("company_name")), QStringLiteral("N/A"));
    text += QStringLiteral("\nCustom Name: ")
        + memberText(o.value(QStringLiteral("custom_company_full_name")), QStringLiteral("N/A"));
    text += QStringLiteral("\nShow Header: ") + memberText(o.value(kShowHeader), QStringLiteral("N/A"));
    // A missing doc_info and an empty list both count as 0; the Docs line that follows appears
    // only when the member exists, which tells the two apart.
    text += QStringLiteral("\nDoc Info: ") + Counted::of(docInfoCount(o.value(kDocInfo)), QStringLiteral("item"), QStringLiteral("items"));
    if (o.contains(kDocInfo))
        text += QStringLiteral("\nDocs: ") + memberText(o.value(kDocInfo), QStringLiteral("null"));
    return text;
}

QString saveError(int httpStatus, const QString &body)
{
    const QString status = QString::number(httpStatus);
    const std::optional<QJsonObject> answer = asObject(body);
    if (!answer)
        return QStringLiteral("Server error: ") + status; // its page is only for the log

    const QJsonValue message = answer->value(QStringLiteral("message"));
    if (message.isUndefined() || message.isNull())
        return QStringLiteral("Server error: ") + status;
    // The server's own words, without markup.
    if (message.isObject()) {
        // The message can wrap another one: {"message":{"message":"Not permitted"}} yields Not
        // permitted. An object without an inner message is written out whole.
        const QJsonValue inner = message.toObject().value(QStringLiteral("message"));
        if (!inner.isUndefined() && !inner.isNull())
            return PostFailure::plainText(memberText(inner));
        return PostFailure::plainText(memberText(message));
    }
    return PostFailure::plainText(memberText(message));
}

// Documents are compared by number, the header letter for letter: Yes sent and yes read back is a
// mismatch. Only the saved side falls back to Not saved, so a show_header missing from the
// read-back does not pass for an empty text that was sent.
bool readBackMatches(const QJsonObject &sent, const QJsonObject &readBack)
{
    const int sentDocs = docInfoCount(sent.value(kDocInfo));
    const int savedDocs = docInfoCount(readBack.value(kDocInfo));
    const QString sentHeader = memberText(sent.value(kShowHeader));
    const QString savedHeader = memberText(readBack.value(kShowHeader), kNotSaved);
    return sentDocs == savedDocs && sentHeader == savedHeader;
}

QString readBackSummary(const QJsonObject &sent, const QJsonObject &readBack)
{
    const QString savedHeader = memberText(readBack.value(kShowHeader), kNotSaved);
    if (readBackMatches(sent, readBack)) {
        return QStringLiteral("Company updated successfully!")
            + QStringLiteral("\nCustom Name: ")
            + memberText(readBack.value(QStringLiteral("custom_company_full_name")), kNotSaved)
            + QStringLiteral("\nShow Header: ") + savedHeader + QStringLiteral("\nDoc Info: ")
            + Counted::of(docInfoCount(readBack.value(kDocInfo)), QStringLiteral("item"), QStringLiteral("items"));
    }
    return QStringLiteral("Update completed but may have issues!") + QStringLiteral("\nShow Header Sent: ")
        + memberText(sent.value(kShowHeader)) + QStringLiteral("\nShow Header Saved: ") + savedHeader
        + QStringLiteral("\nCheck server logs.");
}

} // namespace CompanySettingsText

using CompanySettingsText::memberText;

CompanySettingsForm CompanySettingsForm::fromRecord(const QJsonObject &record)
{
    CompanySettingsForm f;
    f.companyName = memberText(record.value(QStringLiteral("company_name")));
    f.customCompanyFullName = memberText(record.value(QStringLiteral("custom_company_full_name")));
    f.abbr = memberText(record.value(QStringLiteral("abbr")));
    f.currency = memberText(record.value(QStringLiteral("currency")), QStringLiteral("UGX"));
    f.country = memberText(record.value(QStringLiteral("country")));
    f.domain = memberText(record.value(QStringLiteral("domain")));
    f.showHeader = memberText(record.value(kShowHeader), QStringLiteral("Yes"));
    f.defaultCustomer = memberText(record.value(QStringLiteral("default_customer")));
    f.mobileNos = memberText(record.value(QStringLiteral("mobile_nos")));
    f.email = memberText(record.value(QStringLiteral("email")));
    f.address = memberText(record.value(QStringLiteral("address")));
    f.slogan = memberText(record.value(QStringLiteral("slogan")));
    // The record's own reading of doc_info: a list, or the JSON text of one.
    QJsonObject docsOnly;
    // Handing over a map with doc_info alone reuses the parser of CompanyInfo for both forms. If
    // the record has no doc_info, inserting the undefined value adds no member, and the list comes
    // out empty.
    docsOnly.insert(kDocInfo, record.value(kDocInfo));
    f.docInfo = CompanyInfo::fromMap(docsOnly).docInfo;
    return f;
}

QJsonObject CompanySettingsForm::saveBody() const
{
    QJsonArray docs;
    for (const DocInfoEntry &e : docInfo) {
        // A fresh object leaves out DocInfoEntry::extra. An unset title goes out as an empty
        // string, which the title lookup in CompanyInfo treats as no title.
        QJsonObject o;
        o.insert(QStringLiteral("document"), e.document);
        o.insert(QStringLiteral("title"), e.title.value_or(QString()));
        docs.append(o);
    }
    const QString header = showHeader.trimmed();
    QJsonObject body;
    body.insert(QStringLiteral("company_name"), companyName.trimmed());
    body.insert(QStringLiteral("abbr"), abbr.trimmed());
    body.insert(QStringLiteral("country"), country.trimmed());
    body.insert(QStringLiteral("default_customer"), defaultCustomer.trimmed());
    body.insert(QStringLiteral("domain"), domain.trimmed());
    body.insert(QStringLiteral("currency"), currency.trimmed());
    body.insert(QStringLiteral("mobile_nos"), mobileNos.trimmed());
    body.insert(QStringLiteral("slogan"), slogan.trimmed());
    body.insert(QStringLiteral("address"), address.trimmed());
    body.insert(QStringLiteral("email"), email.trimmed());
    body.insert(QStringLiteral("custom_company_full_name"), customCompanyFullName.trimmed());
    // The test uses the trimmed text, so blanks alone are also sent as Yes. readBackMatches()
    // compares against this body and then expects Yes back, not the text typed.
    body.insert(kShowHeader, header.isEmpty() ? QStringLiteral("Yes") : header);
    body.insert(kDocInfo, docs);
    return body;
}

QString CompanySettingsForm::showHeaderChoice() const
{
    // Receipts print the header only for "yes"; an empty text is saved as "Yes".
    // Any other stored text hides the header, so it shows as "no".
    const QString lower = showHeader.trimmed().toLower();
    // Blanks around the text do not matter: YES with a trailing space gives yes, while 1 gives no.
    return lower.isEmpty() || lower == QLatin1String("yes") ? QStringLiteral("yes") : QStringLiteral("no");
}

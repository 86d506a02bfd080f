/*
 * Turns a company map, bare or wrapped in a message, into a CompanyInfo value and back, and works
 * out the texts printed from it. fromMap() unwraps the record and reads its members as text,
 * sending doc_info through docInfoOf() and entriesOf() to DocInfoEntry::fromJson(). The display
 * methods choose their fallbacks when called and leave the fields alone, so toJson() writes the
 * stored value and not the fallback shown.
 */
#include "core/company/CompanyInfo.h"

#include "core/format/Json.h"
#include "core/platform/Logging.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kDocument = QStringLiteral("document");
const QString kTitle = QStringLiteral("title");

using Json::anyText;

// Keeps the list order, which matters for duplicates because titleFor() stops at the first match.
// Elements that are not objects are counted and reported in one warning, so one odd element does
// not cost the whole list.
QList<DocInfoEntry> entriesOf(const QJsonArray &list)
{
    QList<DocInfoEntry> out;
    int skipped = 0;
    for (const QJsonValue &v : list) {
        if (auto entry = DocInfoEntry::fromJson(v))
            out.append(std::move(*entry));
        else
            ++skipped;
    }
    if (skipped > 0)
        qCWarning(lcCompany).noquote() << LogSym::Warn << "Skipped" << skipped << "doc_info element(s) that are not objects";
    return out;
}

// Accepts a list or the JSON text of one: the text [{"document":"Quotation","title":"OFFER"}]
// gives one entry. Blank text and the text null give an empty list without a warning, text that
// does not parse is logged first, and valid JSON other than a list is dropped silently.
QList<DocInfoEntry> docInfoOf(const QJsonValue &v)
{
    if (v.isArray())
        return entriesOf(v.toArray());
    if (v.isString()) {
        const QString text = v.toString();
        if (text.trimmed().isEmpty() || text == QLatin1String("null"))
            return {};
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
        if (err.error != QJsonParseError::NoError) {
            qCWarning(lcCompany).noquote() << LogSym::Warn << "doc_info is not JSON:" << err.errorString();
            return {};
        }
        if (doc.isArray())
            return entriesOf(doc.array());
        return {};
    }
    return {};
}

} // namespace

std::optional<DocInfoEntry> DocInfoEntry::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QJsonObject o = value.toObject();
    DocInfoEntry e;
    e.document = anyText(o.value(kDocument));
    const QJsonValue title = o.value(kTitle);
    // Absent and null both leave title unset, while an empty string is kept as a set title.
    // toJson() then leaves the member out or writes it accordingly.
    if (!title.isUndefined() && !title.isNull())
        e.title = anyText(title);
    o.remove(kDocument);
    o.remove(kTitle);
    e.extra = o;
    return e;
}

QJsonObject DocInfoEntry::toJson() const
{
    // The typed fields are inserted over extra, so they win should extra also hold a document or
    // title.
    QJsonObject o = extra;
    o.insert(kDocument, document);
    if (title)
        o.insert(kTitle, *title);
    return o;
}

CompanyInfo CompanyInfo::fromMap(const QJsonObject &input)
{
    const std::optional<QJsonObject> record = Json::messageRecord(input);
    if (!record) {
        qCWarning(lcCompany).noquote() << LogSym::Warn << "Company answer's message is not a record - using the defaults";
        return CompanyInfo();
    }
    const QJsonObject &map = *record;

    CompanyInfo c;
    c.companyName = anyText(map.value(QStringLiteral("company_name")));
    c.abbr = anyText(map.value(QStringLiteral("abbr")));
    c.defaultCustomer = anyText(map.value(QStringLiteral("default_customer")));
    c.domain = anyText(map.value(QStringLiteral("domain")));
    c.currency = anyText(map.value(QStringLiteral("currency")), QStringLiteral("UGX"));
    c.mobileNos = anyText(map.value(QStringLiteral("mobile_nos")));
    c.slogan = anyText(map.value(QStringLiteral("slogan")));
    c.address = anyText(map.value(QStringLiteral("address")));
    c.email = anyText(map.value(QStringLiteral("email")));
    c.docInfo = docInfoOf(map.value(QStringLiteral("doc_info")));
    c.customCompanyFullName = anyText(map.value(QStringLiteral("custom_company_full_name")));
    c.showHeader = anyText(map.value(QStringLiteral("show_header")), QStringLiteral("Yes"));
    return c;
}

QJsonObject CompanyInfo::toJson() const
{
    QJsonArray docs;
    for (const DocInfoEntry &e : docInfo)
        docs.append(e.toJson());
    return QJsonObject{
        {QStringLiteral("company_name"), companyName},
        {QStringLiteral("abbr"), abbr},
        {QStringLiteral("default_customer"), defaultCustomer},
        {QStringLiteral("domain"), domain},
        {QStringLiteral("currency"), currency},
        {QStringLiteral("mobile_nos"), mobileNos},
        {QStringLiteral("slogan"), slogan},
        {QStringLiteral("address"), address},
        {QStringLiteral("email"), email},
        {QStringLiteral("doc_info"), docs},
        {QStringLiteral("custom_company_full_name"), customCompanyFullName},
        {QStringLiteral("show_header"), showHeader},
    };
}

QString CompanyInfo::displayName() const
{
    return !customCompanyFullName.isEmpty() ? customCompanyFullName : companyName;
}

std::optional<QString> CompanyInfo::titleFor(const QString &document) const
{
    for (const DocInfoEntry &e : docInfo) {
        if (e.document == document) {
            // A blank title (the settings dialog sends "" for an entry without
            // one) would print an empty heading: fall back as for no title.
            if (e.title && !e.title->trimmed().isEmpty())
                return *e.title;
            // The first entry for the document type decides; a later duplicate is not looked at,
            // even if it has a title.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Falls back differently from salesInvoiceTitle(): without a usable title this gives SALES
// RECEIPT, while getDocumentTitle() gives the document type itself, Sales Invoice.
QString CompanyInfo::receiptTitle() const
{
    return titleFor(QStringLiteral("Sales Invoice")).value_or(QStringLiteral("SALES RECEIPT"));
}

QString CompanyInfo::getDocumentTitle(const QString &document) const
{
    return titleFor(document).value_or(document);
}

// Letter case is ignored, so YES shows the header; any other text, the empty one included, hides
// it.
bool CompanyInfo::showCompanyHeader() const
{
    return showHeader.toLower() == QLatin1String("yes");
}

QString CompanyInfo::phone() const
{
    return !mobileNos.isEmpty() ? mobileNos : QStringLiteral("N/A");
}

QString CompanyInfo::emailAddress() const
{
    if (!email.isEmpty())
        return email;
    // With no email stored, one is made by putting info@ before the domain. The domain may carry a
    // scheme, which has no place in an email address, so both prefixes are removed first.
    if (!domain.isEmpty()) {
        QString host = domain;
        host.remove(QStringLiteral("https://"));
        host.remove(QStringLiteral("http://"));
        return QStringLiteral("info@") + host;
    }
    return QStringLiteral("N/A");
}

QString CompanyInfo::receiptFooterMessage() const
{
    return !slogan.isEmpty() ? slogan : QStringLiteral("Thank you for your patronage");
}

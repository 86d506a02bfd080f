#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One printed document title: the server's document type ("Sales Invoice",
// "Purchase Invoice") and the title printed for it. Other members the server
// sent are kept so that an edit sends them back untouched.
struct DocInfoEntry
{
    QString document;
    std::optional<QString> title; // absent when the server sent none
    QJsonObject extra;

    // Nothing when the value is not an object.
    static std::optional<DocInfoEntry> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    bool operator==(const DocInfoEntry &) const = default;
};

// The company record printed on receipts and shown by the screens. A value:
// the process-wide copy (CompanyHolder::currentCompany) is replaced as a whole.
// Every text field is always present; a default-constructed record is the
// default record every failure falls back to.
class CompanyInfo
{
public:
    QString companyName;
    QString abbr;
    QString defaultCustomer;
    QString domain;
    QString currency = QStringLiteral("UGX");
    QString mobileNos;
    QString slogan;
    QString address;
    QString email;
    QList<DocInfoEntry> docInfo;
    QString customCompanyFullName;
    QString showHeader = QStringLiteral("Yes");

    // Reads a company map (or a server answer whose `message` is one); never
    // fails: a malformed map gives the default record, odd doc_info elements
    // are skipped.
    static CompanyInfo fromMap(const QJsonObject &map);
    static CompanyInfo fromJson(const QJsonObject &map) { return fromMap(map); }
    // The map form (server member names, doc_info as a list).
    QJsonObject toJson() const;

    QString displayName() const;
    QString receiptTitle() const;
    QString getDocumentTitle(const QString &document) const;
    QString salesInvoiceTitle() const { return getDocumentTitle(QStringLiteral("Sales Invoice")); }
    QString purchaseInvoiceTitle() const { return getDocumentTitle(QStringLiteral("Purchase Invoice")); }
    bool showCompanyHeader() const;
    QString phone() const;
    QString emailAddress() const;
    QString receiptFooterMessage() const;

    bool operator==(const CompanyInfo &) const = default;

private:
    // The title of the first entry for this document type, when it has one.
    std::optional<QString> titleFor(const QString &document) const;
};

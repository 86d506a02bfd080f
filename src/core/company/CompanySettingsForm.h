#pragma once

#include "core/company/CompanyInfo.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// What the company settings dialog edits: the company record's members as the
// user sees them (texts exactly as typed, before trimming) and the document
// titles. fromRecord() reads a loaded record, saveBody() writes the record the
// dialog posts back.
struct CompanySettingsForm
{
    QString companyName;           // read-only, sent as loaded
    QString customCompanyFullName;
    QString abbr;
    QString currency;
    QString country;
    QString domain;                // read-only, sent as loaded
    QString showHeader;            // "Yes"/"No" (any case as stored); "" counts as "Yes"
    QString defaultCustomer;
    QString mobileNos;
    QString email;
    QString address;
    QString slogan;
    QList<DocInfoEntry> docInfo;

    // The loaded record (the answer's `message`): each member as text, absent
    // ones empty except `currency` ("UGX") and `show_header` ("Yes").
    static CompanySettingsForm fromRecord(const QJsonObject &record);

    // The whole record to post: every text trimmed, `show_header` "Yes" when
    // empty, `doc_info` with only `document` and `title` of each entry ("" when
    // absent), in list order.
    QJsonObject saveBody() const;

    // "yes" or "no" as the show-header choice displays it: "yes" for "yes" in
    // any case and for an empty text, "no" for anything else.
    QString showHeaderChoice() const;

    bool operator==(const CompanySettingsForm &) const = default;
};

// The notification texts of a save.
namespace CompanySettingsText {

// "Server Response:" and what the server answered (any status); nothing for
// a body that is not a JSON object (a page is never shown, only logged).
QString serverResponse(const QString &body);

// The error text of an answer whose status is not 200: the server's own
// words, else "Server error: " and the status (never the body of a page).
QString saveError(int httpStatus, const QString &body);

// Whether the read-back record P holds what was sent: as many `doc_info`
// entries, and the very `show_header` text (an absent one reads "Not saved").
bool readBackMatches(const QJsonObject &sent, const QJsonObject &readBack);

// "Company updated successfully!" with the saved values, or
// "Update completed but may have issues!" with the show-header texts.
QString readBackSummary(const QJsonObject &sent, const QJsonObject &readBack);

// A member as text, as the dialog fills its fields: null and missing give
// `fallback`, numbers and flags are written out, objects and lists as JSON.
QString memberText(const QJsonValue &v, const QString &fallback = {});

// The number of entries of a `doc_info` value (a list, or the JSON text of
// one); 0 for anything else.
int docInfoCount(const QJsonValue &v);

QString firstLine(const QString &text);

} // namespace CompanySettingsText

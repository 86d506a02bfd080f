#include "core/pos/ErrorText.h"

#include <QRegularExpression>

QString extractPlainErrorMessage(const QString &text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"),
                                         QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression quantity(QStringLiteral("(\\d+\\.?\\d*)\\s*units"));
    static const QRegularExpression item(QStringLiteral("Item\\s+([^<]+)"));
    static const QRegularExpression warehouse(QStringLiteral("Warehouse\\s+([^<]+)"));

    QString cleaned = text;
    cleaned.replace(tags, QStringLiteral(" "));
    cleaned.replace(blanks, QStringLiteral(" "));
    cleaned = cleaned.trimmed();

    if (cleaned.contains(QLatin1String("units of")) && cleaned.contains(QLatin1String("needed in"))) {
        const auto q = quantity.match(cleaned);
        // Names end at the next tag of the text as the server wrote it.
        const auto i = item.match(text);
        const auto w = warehouse.match(text);
        if (q.hasMatch() && i.hasMatch() && w.hasMatch()) {
            const QString itemName = i.captured(1).simplified();
            const QString warehouseName = w.captured(1).simplified();
            return QStringLiteral("Insufficient Stock: %1 units of \"%2\" are needed in warehouse \"%3\" to complete this transaction.")
                .arg(q.captured(1), itemName, warehouseName);
        }
    }
    if (cleaned.isEmpty())
        return QStringLiteral("An error occurred while processing your request.");
    return cleaned;
}

QString saleFailureReason(const QString &kept)
{
    // "Exception: " of a refusal kept by the queue, and the class of an
    // exception the server names, one after the other.
    static const QRegularExpression raised(QStringLiteral("^(?:(?:\\w+\\.)*\\w*(?:Exception|Error)\\s*:\\s*)+"));
    // A status, alone where the server's answer said nothing more, or before
    // the server's own words.
    static const QRegularExpression status(QStringLiteral("^Server error: (\\d+)\\.?(?:\\s+(.*))?$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QString trimmed = kept.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString reason = QString(trimmed).remove(raised).trimmed();
    if (reason.isEmpty())
        return extractPlainErrorMessage(reason);
    const QRegularExpressionMatch given = status.match(reason);
    if (!given.hasMatch())
        return reason;
    const QString words = given.captured(2).trimmed();
    return words.isEmpty() ? QStringLiteral("The server could not take the sale (error %1).").arg(given.captured(1))
                           : words;
}

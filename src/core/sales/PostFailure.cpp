#include "core/sales/PostFailure.h"

#include "core/format/Sentences.h"

#include <QTextDocumentFragment>

namespace PostFailure {

bool mayBeRecorded(ApiError error)
{
    return error == ApiError::Timeout || error == ApiError::Connection;
}

QString text(ApiError error, const QString &what, const QString &where)
{
    QString first;
    if (error == ApiError::Timeout)
        first = QStringLiteral("The server did not answer in time.");
    else if (error == ApiError::Connection)
        first = QStringLiteral("The connection was lost before the server answered.");
    else
        return {};
    return Sentences::join(first, QStringLiteral("The %1 may have been recorded: check %2 before retrying.").arg(what, where));
}

QString plainText(const QString &serverText)
{
    if (!serverText.contains(u'<') && !serverText.contains(u'&'))
        return serverText.trimmed();
    return QTextDocumentFragment::fromHtml(serverText).toPlainText().trimmed();
}

} // namespace PostFailure

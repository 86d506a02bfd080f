#pragma once

#include <QString>

// Texts made of sentences from different places ("Server error: 500" and
// "The sale was kept in Held sales.").
namespace Sentences {

// `first` and `next` as one text: `first` ends with a full stop (unless it
// already ends a sentence) and a blank separates them. An empty part is left out.
inline QString join(QString first, const QString &next)
{
    first = first.trimmed();
    if (first.isEmpty())
        return next;
    if (next.isEmpty())
        return first;
    const QChar last = first.back();
    if (last != u'.' && last != u'!' && last != u'?' && last != u'\u2026')
        first += u'.';
    return first + u' ' + next;
}

} // namespace Sentences

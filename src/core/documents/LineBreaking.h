#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringView>

// Where a text breaks into lines no wider than a width. Lines break between
// words. A figure ("1,076,800", "15/12/2026", "UGX 1,076,800" with its money
// sign) is one word that is never broken: a reader must never see part of an
// amount on one line and the rest on the next. Any other word wider than a
// whole line breaks where it must.
namespace LineBreaking {

struct Span
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// The lines of `text` at `width`, as spans of `text`; one empty span for an
// empty text. A line holding a figure wider than `width` is wider than it.
QList<Span> spans(const QString &text, const QFont &font, double width);

// `spans` as texts, each without the blanks that ended it.
QStringList lines(const QString &text, const QFont &font, double width);

// A word made of digits and the marks written inside numbers and dates, with at
// least one digit, after an optional money sign ("UGX").
bool isFigure(QStringView word);

// How wide the widest figure of `text` is in `font` (a money sign and its
// number count as one); 0 when it has none.
double widestFigure(const QString &text, const QFont &font);

} // namespace LineBreaking

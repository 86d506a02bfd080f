/*
 * Splits a text into lines for a font and width while keeping numbers, dates and money amounts
 * whole. A first layout breaks between words only; a line that still comes out too wide is laid
 * out again with breaks inside the word, unless it is a figure. Breaking and measuring both work
 * on a copy in which money signs are tied to their numbers, and positions in that copy are valid
 * in the given text.
 */
#include "core/documents/LineBreaking.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>

namespace LineBreaking {
namespace {

constexpr QChar kTie(0x00A0); // no-break space
const QString kMoneySign = QStringLiteral("UGX");

bool startsNumber(const QString &text, qsizetype at)
{
    if (at >= text.size())
        return false;
    if (text.at(at).isDigit())
        return true;
    // A minus counts only with a digit right behind it: "UGX -500" is tied, "UGX - paid" is not.
    return text.at(at) == u'-' && at + 1 < text.size() && text.at(at + 1).isDigit();
}

// The blank between a money sign and its number becomes a no-break space (of
// the same length, so spans stay valid for the text as given).
QString tieMoney(const QString &text)
{
    QString out = text;
    const QString signAndBlank = kMoneySign + u' ';
    for (qsizetype i = out.indexOf(signAndBlank); i >= 0; i = out.indexOf(signAndBlank, i + signAndBlank.size())) {
        if (startsNumber(out, i + signAndBlank.size()))
            out[i + kMoneySign.size()] = kTie;
    }
    return out;
}

bool isFigureMark(QChar c)
{
    return c == u',' || c == u'.' || c == u'-' || c == u'/' || c == u':' || c == u'+' || c == u'%' || c == u'(' ||
           c == u')';
}

QList<Span> layoutSpans(const QString &text, const QFont &font, double width, QTextOption::WrapMode mode,
                        QList<double> *naturalWidths)
{
    QList<Span> out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides where the line ends, so it must be set before the line's length and
        // natural width are read.
        line.setLineWidth(width);
        out.append({line.textStart(), line.textLength()});
        if (naturalWidths)
            naturalWidths->append(line.naturalTextWidth());
    }
    layout.endLayout();
    return out;
}

} // namespace

bool isFigure(QStringView word)
{
    word = word.trimmed();
    // "UGX 1,076,800" leaves "1,076,800"; trimming drops the tied blank too, since Qt counts a
    // no-break space as a space.
    if (word.startsWith(kMoneySign))
        word = word.mid(kMoneySign.size()).trimmed();
    bool digit = false;
    for (const QChar c : word) {
        if (c.isDigit())
            digit = true;
        else if (!isFigureMark(c))
            return false;
    }
    // Marks alone, such as "-", are no figure.
    return digit;
}

QList<Span> spans(const QString &text, const QFont &font, double width)
{
    if (text.isEmpty())
        return {Span{}};
    width = std::max(1.0, width);
    const QString laid = tieMoney(text);
    QList<double> natural;
    const QList<Span> words = layoutSpans(laid, font, width, QTextOption::WordWrap, &natural);
    QList<Span> out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const Span &s = words.at(i);
        const QString segment = laid.mid(s.start, s.length);
        // Only a word wider than the whole line makes a line too wide; a figure
        // stays whole, anything else breaks inside.
        if (natural.at(i) <= width + 0.5 || isFigure(segment)) {
            out.append(s);
            continue;
        }
        // Pieces count from the start of the segment: a piece at 4 in a segment starting at 10
        // lies at 14 in the text.
        for (const Span &piece : layoutSpans(segment, font, width, QTextOption::WrapAtWordBoundaryOrAnywhere, nullptr))
            out.append({s.start + piece.start, piece.length});
    }
    if (out.isEmpty())
        out.append(Span{});
    return out;
}

QStringList lines(const QString &text, const QFont &font, double width)
{
    QStringList out;
    for (const Span &s : spans(text, font, width)) {
        QString line = text.mid(s.start, s.length);
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        out.append(line);
    }
    return out;
}

double widestFigure(const QString &text, const QFont &font)
{
    const QFontMetricsF fm(font);
    double widest = 0.0;
    const QString laid = tieMoney(text);
    qsizetype start = 0;
    // Runs one step past the last character so that the final word is measured too.
    for (qsizetype i = 0; i <= laid.size(); ++i) {
        // The tie is itself a space to Qt; without this exception the sign and its number would be
        // measured apart.
        const bool end = i == laid.size() || (laid.at(i).isSpace() && laid.at(i) != kTie);
        if (!end)
            continue;
        if (i > start) {
            const QString word = text.mid(start, i - start);
            if (isFigure(word))
                widest = std::max(widest, fm.horizontalAdvance(word));
        }
        start = i + 1;
    }
    return widest;
}

} // namespace LineBreaking

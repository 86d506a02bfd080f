#include "ui/widgets/QuantityValidator.h"

QuantityValidator::QuantityValidator(Kind kind, QObject *parent)
    : QValidator(parent)
    , m_kind(kind)
{
}

QValidator::State QuantityValidator::validate(QString &input, int &) const
{
    // Acceptable, not Intermediate, for every text it takes: a field whose
    // text is not acceptable never reports that it was left, and would not
    // show its line's figure again.
    return takes(input) ? Acceptable : Invalid;
}

bool QuantityValidator::takes(const QString &text) const
{
    int digits = 0;
    int significant = 0;
    int points = 0;
    bool nonZero = false;
    for (const QChar c : text) {
        if (c == u'.' && m_kind == Kind::Decimal && points == 0) {
            ++points;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        ++digits;
        // Leading zeros carry no figure; every digit after the first other one does.
        nonZero = nonZero || c != u'0';
        if (nonZero)
            ++significant;
    }
    if (m_kind == Kind::Whole)
        return digits <= kMaxWholeDigits && (text.isEmpty() || nonZero);
    return significant <= kMaxSignificantDigits;
}

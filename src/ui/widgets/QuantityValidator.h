#pragma once

#include <QValidator>

// What a quantity field takes as it is typed or pasted, so that it never
// shows a figure other than the one its line holds: a key or a paste that
// would leave anything else in it is refused whole, and the field keeps what
// it showed. An empty field (on the way to a new figure) is allowed; it shows
// its line's figure again when it is left.
//   Whole: digits only, at most twelve, and never 0: a sign, a point, a
//   comma or a letter does nothing.
//   Decimal: digits with at most one point, in plain form (no sign, no
//   exponent, no thousands separator), at most 15 significant digits, so
//   that the number the line reads from the text is exactly the one typed.
class QuantityValidator : public QValidator
{
    Q_OBJECT
public:
    enum class Kind { Whole, Decimal };

    static constexpr int kMaxWholeDigits = 12;
    static constexpr int kMaxSignificantDigits = 15;

    explicit QuantityValidator(Kind kind, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    // Whether the field may show this text.
    bool takes(const QString &text) const;

private:
    Kind m_kind;
};

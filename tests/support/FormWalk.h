#pragma once

#include "FigureEntry.h"
#include "UnderNotice.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <optional>

// Walks a form as a person does: types and pastes figures into each of its
// fields, switches each of its modes, and after every step says what a person
// would see go wrong: a control that moved from under the pointer, two that
// lie over each other, a button cut by the window or by what holds it, and a
// figure that is neither "—" nor the one the form would send.
namespace FormWalk {

// What a person types or pastes into a field that takes a figure: texts that
// are no figure (a fraction where a whole is wanted, an exponent, a sign,
// letters, a thousands comma, nothing) and ones that are.
inline QStringList awkwardFigures()
{
    return {QStringLiteral("2.5"), QStringLiteral("1e3"), QStringLiteral("-1"),   QStringLiteral("abc"),
            QStringLiteral(" 3 "), QStringLiteral("1,000"), QString()};
}

// ---------------------------------------------------------------- controls

// A widget a person points at: a button, a field, a drop-down, a list, or
// anything that shows a pointing hand.
inline bool isControl(const QWidget *w)
{
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QAbstractItemView *>(w))
        return true;
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

// The visible controls inside `root`, outermost only (a field's own clear
// button or a drop-down's own text field is part of its control).
inline QList<QWidget *> controlsOf(const QWidget *root)
{
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow() || !isControl(w))
            continue;
        bool inner = false;
        for (const QWidget *a = w->parentWidget(); a && a != root && !inner; a = a->parentWidget())
            inner = isControl(a);
        if (!inner)
            out << w;
    }
    return out;
}

// Where a widget stands in the window, whole (also the part scrolled away).
inline QRect placeIn(const QWidget *w, const QWidget *window)
{
    return {w->mapTo(window, QPoint(0, 0)), w->size()};
}

inline QString nameOf(const QWidget *w)
{
    QString text;
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(40));
    return name;
}

inline QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where every visible control of the form stands.
struct Places
{
    QList<QPointer<QWidget>> controls;
    QList<QRect> at;
};

inline Places placesOf(const QWidget *root, const QWidget *window)
{
    Places p;
    for (QWidget *c : controlsOf(root)) {
        p.controls << c;
        p.at << placeIn(c, window);
    }
    return p;
}

// Every control that was visible before and still is, but no longer stands
// where it stood, to the pixel (a scroll that jumped moves them all).
inline QStringList movedSince(const Places &before, const QWidget *window)
{
    QStringList out;
    for (int i = 0; i < before.controls.size(); ++i) {
        const QWidget *c = before.controls.at(i);
        if (!c || !c->isVisible())
            continue;
        const QRect now = placeIn(c, window);
        if (now != before.at.at(i))
            out << QStringLiteral("%1 moved from %2 to %3").arg(nameOf(c), rectText(before.at.at(i)), rectText(now));
    }
    return out;
}

// Two visible controls, or a control and a visible text, that lie over each
// other where they show.
inline QStringList overlaps(const QWidget *root, const QWidget *window)
{
    const QList<QWidget *> controls = controlsOf(root);
    QList<QWidget *> texts;
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisible() && !l->text().trimmed().isEmpty() && !l->isWindow())
            texts << l;
    QStringList out;
    const auto related = [](const QWidget *a, const QWidget *b) { return a->isAncestorOf(b) || b->isAncestorOf(a); };
    for (int i = 0; i < controls.size(); ++i) {
        const QRect a = shownIn(controls.at(i), window);
        if (a.isEmpty())
            continue;
        for (int j = i + 1; j < controls.size(); ++j) {
            const QRect b = shownIn(controls.at(j), window);
            if (!b.isEmpty() && a.intersects(b) && !related(controls.at(i), controls.at(j)))
                out << QStringLiteral("%1 and %2 lie over each other at %3")
                           .arg(nameOf(controls.at(i)), nameOf(controls.at(j)), rectText(a & b));
        }
        for (const QWidget *t : std::as_const(texts)) {
            const QRect b = shownIn(t, window);
            if (!b.isEmpty() && a.intersects(b) && !related(controls.at(i), t))
                out << QStringLiteral("%1 lies over %2 at %3").arg(nameOf(t), nameOf(controls.at(i)), rectText(a & b));
        }
    }
    return out;
}

// The scrolled content a widget lies in, if any: the viewport's child.
inline const QWidget *scrolledContent(const QWidget *w)
{
    for (const QWidget *a = w; a && a->parentWidget(); a = a->parentWidget()) {
        const QWidget *viewport = a->parentWidget();
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget()))
            if (area->viewport() == viewport)
                return a;
    }
    return nullptr;
}

// Every visible button that is not whole: outside the window or cut by what
// holds it; or, inside what scrolls, cut by the scrolled content itself
// (scrolling never brings it whole into sight). A button squeezed below its
// own least height is cut too.
inline QStringList cutButtons(const QWidget *root, const QWidget *window)
{
    QStringList out;
    for (QWidget *w : controlsOf(root)) {
        const auto *b = qobject_cast<const QAbstractButton *>(w);
        if (!b)
            continue;
        const QRect whole = placeIn(b, window);
        if (b->height() < b->minimumSizeHint().height())
            out << QStringLiteral("%1 is squeezed to %2 high (it needs %3)")
                       .arg(nameOf(b))
                       .arg(b->height())
                       .arg(b->minimumSizeHint().height());
        if (const QWidget *content = scrolledContent(b)) {
            QRect r = whole;
            for (const QWidget *a = b->parentWidget(); a; a = a->parentWidget()) {
                r &= placeIn(a, window);
                if (a == content)
                    break;
            }
            if (r != whole)
                out << QStringLiteral("%1 at %2 is cut by what scrolls it, to %3").arg(nameOf(b), rectText(whole), rectText(r));
            const QWidget *viewport = content->parentWidget();
            const QRect view = placeIn(viewport, window);
            if (shownIn(viewport, window) != view || !window->rect().contains(view))
                out << QStringLiteral("the list around %1 runs out of the window at %2").arg(nameOf(b), rectText(view));
        } else if (shownIn(b, window) != whole || !window->rect().contains(whole)) {
            out << QStringLiteral("%1 at %2 shows only %3").arg(nameOf(b), rectText(whole), rectText(shownIn(b, window)));
        }
    }
    return out;
}

// ---------------------------------------------------------------- figures

// The cents a typed text books when it is an amount of money: digits with at
// most two decimals (blanks around them), above 0; nothing for any other text.
inline std::optional<qint64> typedCents(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^([0-9]*)(?:\\.([0-9]*))?$"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = plain.match(t);
    if (t.isEmpty() || !m.hasMatch() || t == QLatin1String("."))
        return std::nullopt;
    QString fraction = m.captured(2);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (fraction.size() > 2 || m.captured(1).size() > 13)
        return std::nullopt;
    const qint64 cents = m.captured(1).toLongLong() * 100 + fraction.leftJustified(2, u'0').toLongLong();
    return cents > 0 ? std::optional<qint64>(cents) : std::nullopt;
}

// A whole count typed: digits only (blanks around them), above 0.
inline std::optional<qint64> typedWhole(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch() || t.toLongLong() <= 0)
        return std::nullopt;
    return t.toLongLong();
}

// What a money text shows: "—" (nothing), or the cents it reads as
// ("UGX 1,234.50", "1,234.5", "UGX 3"); anything else is not a figure shown.
struct Shown
{
    bool dash = false;
    std::optional<qint64> cents;
};

inline Shown shownMoney(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1String("UGX")))
        text = text.mid(3).trimmed();
    if (text == QStringLiteral("—"))
        return {true, std::nullopt};
    static const QRegularExpression money(QStringLiteral("^-?([0-9]{1,3}(?:,[0-9]{3})*)(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = money.match(text);
    if (!m.hasMatch())
        return {};
    const qint64 whole = QString(m.captured(1)).remove(u',').toLongLong();
    return {false, whole * 100 + m.captured(2).leftJustified(2, u'0').toLongLong()};
}

inline QString centsText(qint64 cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Checks one money figure the form shows (`text`, named `what`) against the
// one it would send: "—" while there is none, else exactly those cents.
inline QStringList figureShown(const QString &what, const QString &text, std::optional<qint64> wouldSend)
{
    const Shown s = shownMoney(text);
    if (!wouldSend) {
        if (!s.dash)
            return {QStringLiteral("%1 shows \"%2\" where no figure stands").arg(what, text)};
        return {};
    }
    if (s.dash || !s.cents || *s.cents != *wouldSend)
        return {QStringLiteral("%1 shows \"%2\", but %3 would be sent").arg(what, text, centsText(*wouldSend))};
    return {};
}

// The money figures inside a longer text ("Partial payment - UGX 49,997.50 remaining").
inline QStringList moneyIn(const QString &text)
{
    static const QRegularExpression ugx(QStringLiteral("UGX (—|-?[0-9][0-9,]*(?:\\.[0-9]+)?)"));
    QStringList out;
    for (auto it = ugx.globalMatch(text); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// ---------------------------------------------------------------- walking

// Lets the form settle after a step: posted layouts, queued calls.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// One walk over one form: after every step, what went wrong, named by the step.
class Walk
{
public:
    Walk(const QWidget *root, const QWidget *window, std::function<QStringList()> figures = {})
        : m_root(root)
        , m_window(window)
        , m_figures(std::move(figures))
    {
        settle();
        if (m_root)
            m_places = placesOf(m_root, window);
        look(QStringLiteral("as opened"));
    }

    // Runs `act` and looks at the form as it is then.
    void step(const QString &what, const std::function<void()> &act)
    {
        act();
        settle();
        if (!m_root) {
            m_problems << what + QStringLiteral(": the form closed");
            return;
        }
        for (const QString &p : movedSince(m_places, m_window))
            m_problems << what + QStringLiteral(": ") + p;
        look(what);
        if (m_root)
            m_places = placesOf(m_root, m_window);
    }

    // What a person does to reach a control (scrolls the form): nothing is
    // held against it; the places are taken again after it.
    void reach(const std::function<void()> &act)
    {
        act();
        settle();
        if (m_root)
            m_places = placesOf(m_root, m_window);
    }

    // Types and pastes each text into the field `field()` gives.
    void enterEach(const QString &fieldName, const std::function<QLineEdit *()> &field, const QStringList &texts)
    {
        for (const bool pasted : {false, true})
            for (const QString &text : texts)
                step(QStringLiteral("%1 \"%2\" %3").arg(fieldName, text, pasted ? QStringLiteral("pasted") : QStringLiteral("typed")),
                     [&] {
                         // A person types only into a field they see.
                         if (QLineEdit *f = field(); f && f->isVisible())
                             enterFigure(f, text, pasted);
                     });
    }

    QStringList problems() const
    {
        // The same fault seen at many steps is told once, at its first.
        QStringList out;
        QSet<QString> seen;
        for (const QString &p : m_problems) {
            const QString fault = p.section(QStringLiteral(": "), 1);
            if (!seen.contains(fault)) {
                seen.insert(fault);
                out << p;
            }
        }
        return out;
    }

private:
    void look(const QString &what)
    {
        if (!m_root) {
            m_problems << what + QStringLiteral(": the form is gone");
            return;
        }
        for (const QString &p : overlaps(m_root, m_window))
            m_problems << what + QStringLiteral(": ") + p;
        for (const QString &p : cutButtons(m_root, m_window))
            m_problems << what + QStringLiteral(": ") + p;
        if (m_figures)
            for (const QString &p : m_figures())
                m_problems << what + QStringLiteral(": ") + p;
    }

    QPointer<const QWidget> m_root;
    const QWidget *m_window;
    std::function<QStringList()> m_figures;
    Places m_places;
    QStringList m_problems;
};

} // namespace FormWalk

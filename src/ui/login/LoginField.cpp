/*
 * Keeps the look of a line edit in step with two pieces of state, the glyph and the error flag.
 * Each setter stores its value and calls restyle(), which rebuilds the leading icon and the style
 * sheet from both. Three of the base class's signals are merged into valueChanged().
 */
#include "ui/login/LoginField.h"

#include "ui/login/LoginStyle.h"

#include <QAction>

LoginField::LoginField(Icons::Glyph glyph, QWidget *parent)
    : QLineEdit(parent)
    , m_glyph(glyph)
{
    setFont(LoginStyle::typeface(14));
    setMinimumHeight(44);
    // Must exist before restyle() runs, which sets the icon through this pointer.
    m_leading = addAction(QIcon(), QLineEdit::LeadingPosition);
    // Typing one character changes both text and cursor, so valueChanged() can fire more than once
    // per key press; its handlers must bear repeats.
    connect(this, &QLineEdit::textChanged, this, &LoginField::valueChanged);
    connect(this, &QLineEdit::cursorPositionChanged, this, &LoginField::valueChanged);
    connect(this, &QLineEdit::selectionChanged, this, &LoginField::valueChanged);
    restyle();
}

void LoginField::setGlyph(Icons::Glyph glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    restyle();
}

void LoginField::setErrorState(bool error)
{
    // An unchanged state returns early, which spares a new style sheet.
    if (error == m_error)
        return;
    m_error = error;
    restyle();
}

QAction *LoginField::addTrailingAction(Icons::Glyph glyph)
{
    QAction *a = addAction(Icons::icon(glyph, 20, LoginStyle::kLabelGrey), QLineEdit::TrailingPosition);
    return a;
}

void LoginField::setTrailingGlyph(QAction *action, Icons::Glyph glyph)
{
    action->setIcon(Icons::icon(glyph, 20, LoginStyle::kLabelGrey));
}

void LoginField::restyle()
{
    using namespace LoginStyle;
    m_leading->setIcon(Icons::icon(m_glyph, 20, m_error ? kErrorRed : kNavy));
    const QString normal = m_error ? rgb(kErrorRed) : rgb(kBorder);
    const QString focus = m_error ? rgb(kErrorRed) : rgb(kNavy);
    // The focused border is 2 wide; the padding shrinks by 1 so that the text stays put.
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                 " padding: 0px 10px 0px 6px; selection-background-color: %5; }"
                                 "QLineEdit:focus { border: 2px solid %4; padding: 0px 9px 0px 5px; background: white; }")
                      .arg(rgb(kFieldFill), rgb(kTextDark), normal, focus, rgb(kBlue)));
}

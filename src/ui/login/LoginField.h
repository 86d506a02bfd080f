#pragma once

#include "ui/login/LoginIcons.h"
#include <QLineEdit>

class QAction;

// A text field with a glyph in front, whose border and glyph turn red while
// it shows an error.
class LoginField : public QLineEdit
{
    Q_OBJECT
public:
    explicit LoginField(LoginIcons::Glyph glyph, QWidget *parent = nullptr);

    void setGlyph(LoginIcons::Glyph glyph);
    void setErrorState(bool error);
    bool errorState() const { return m_error; }
    // A button at the end of the field (the password's eye).
    QAction *addTrailingAction(LoginIcons::Glyph glyph);
    void setTrailingGlyph(QAction *action, LoginIcons::Glyph glyph);

Q_SIGNALS:
    // The text, the cursor or the selection changed.
    void valueChanged();

private:
    void restyle();

    LoginIcons::Glyph m_glyph;
    QAction *m_leading = nullptr;
    bool m_error = false;
};

#pragma once

#include "ui/style/Icons.h"
#include <QLineEdit>

class QAction;

// A text field with a glyph in front, whose border and glyph turn red while
// it shows an error.
class LoginField : public QLineEdit
{
    Q_OBJECT
public:
    explicit LoginField(Icons::Glyph glyph, QWidget *parent = nullptr);

    void setGlyph(Icons::Glyph glyph);
    void setErrorState(bool error);
    bool errorState() const { return m_error; }
    // A button at the end of the field (the password's eye).
    QAction *addTrailingAction(Icons::Glyph glyph);
    void setTrailingGlyph(QAction *action, Icons::Glyph glyph);

Q_SIGNALS:
    // The text, the cursor or the selection changed.
    void valueChanged();

private:
    void restyle();

    Icons::Glyph m_glyph;
    QAction *m_leading = nullptr;
    bool m_error = false;
};

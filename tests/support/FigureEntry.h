#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>

// Puts a figure into a field as a person would: over what it shows, key by
// key or pasted whole; an empty figure empties the field.
inline void enterFigure(QLineEdit *field, const QString &typed, bool pasted)
{
    field->setFocus();
    field->selectAll();
    if (typed.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Backspace);
    } else if (pasted) {
        QGuiApplication::clipboard()->setText(typed);
        QTest::keySequence(field, QKeySequence::Paste);
    } else {
        QTest::keyClicks(field, typed);
    }
}

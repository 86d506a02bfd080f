#pragma once

#include <QPushButton>
#include <QVariant>

// A button drawn in the program's own look (a sheet of its own or one of the
// application sheet's variants), not the system's plain button.
inline bool hasProgramLook(const QPushButton *button)
{
    return button && (!button->styleSheet().isEmpty() || button->property("variant").isValid());
}

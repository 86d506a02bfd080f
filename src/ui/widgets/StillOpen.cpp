/*
 * Ties a flag shared by all copies to the dialog's finished signal, which clears it.
 */
#include "ui/widgets/StillOpen.h"

#include <QDialog>

StillOpen::StillOpen(QDialog *dialog)
    : m_open(std::make_shared<bool>(dialog != nullptr))
    , m_dialog(dialog)
{
    if (!dialog)
        return;
    std::shared_ptr<bool> open = m_open;
    QObject::connect(dialog, &QDialog::finished, dialog, [open] { *open = false; });
}

#pragma once

#include "ui/widgets/BarrierDialog.h"

class QLabel;
class QPushButton;

// "Print Receipt", asked after a queued sale was posted by a retry or an
// expense claim was posted, in the program's own dialog over the window:
// "No", Escape or a tap outside close it without printing; "Print" closes it
// as accepted.
class PrintConfirmationDialog : public BarrierDialog
{
    Q_OBJECT
public:
    static constexpr const char *kTitle = "Print Receipt";
    static constexpr const char *kQuestion = "Transaction completed successfully. Would you like to print the receipt?";

    explicit PrintConfirmationDialog(QWidget *context, const QString &question = QString::fromLatin1(kQuestion));

    QLabel *titleLabel() const { return m_title; }
    QLabel *questionLabel() const { return m_question; }
    QPushButton *noButton() const { return m_no; }
    QPushButton *printButton() const { return m_print; }

private:
    QLabel *m_title;
    QLabel *m_question;
    QPushButton *m_no;
    QPushButton *m_print;
};

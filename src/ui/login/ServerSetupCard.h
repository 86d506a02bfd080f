#pragma once

#include <QFrame>

class GradientButton;
class LoginField;
class OffsetHost;
class QLabel;
class QWidget;
class Shaker;

// The server card: where a new shop enters the address of its server.
class ServerSetupCard : public QFrame
{
    Q_OBJECT
public:
    explicit ServerSetupCard(QWidget *parent = nullptr);

    LoginField *field() const { return m_field; }
    GradientButton *button() const { return m_button; }

    // An empty text removes the error line.
    void setError(const QString &text);
    QString error() const { return m_error; }
    // The warning under an "http://" address of another computer (hidden otherwise).
    QLabel *unencryptedWarning() const { return m_warningText; }
    void setBusy(bool busy);
    void shake();

Q_SIGNALS:
    // The button (Enter in the field does nothing).
    void connectRequested();

private:
    void updateWarning();

    LoginField *m_field;
    GradientButton *m_button;
    QLabel *m_label;
    QWidget *m_errorRow;
    QLabel *m_errorText;
    QFrame *m_warningRow;
    QLabel *m_warningText;
    OffsetHost *m_group;
    Shaker *m_shaker;
    QString m_error;
};

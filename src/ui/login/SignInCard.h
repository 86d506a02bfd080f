#pragma once

#include "core/login/LoginRules.h"

#include <QDate>
#include <QFrame>
#include <QPointer>

class GradientButton;
class LoginField;
class OffsetHost;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QuickAccessCard;
class QVariantAnimation;
class Shaker;

// The sign-in card: greeting, quick access, identifier and password, "Remember
// me", the "Sign In" button and the footer line. It only shows; the screen decides.
class SignInCard : public QFrame
{
    Q_OBJECT
public:
    explicit SignInCard(QWidget *parent = nullptr);

    LoginField *usernameField() const { return m_username; }
    LoginField *passwordField() const { return m_password; }
    QCheckBox *rememberBox() const { return m_remember; }
    GradientButton *signInButton() const { return m_signIn; }
    QuickAccessCard *quickAccess() const;

    void setGreeting(const QString &greeting, LoginRules::DayPart part);
    void setDate(const QDate &date);
    void setFooter(const QString &companyName);
    // The badge shows the kind of the text typed; the glyph and the hint may
    // follow another kind while the field is empty.
    void setLoginType(const QString &badgeType, const QString &fieldType);

    // The error line under a field (with its icon); empty removes it.
    void setUsernameError(const QString &text);
    void setPasswordError(const QString &text);
    // The form validator's own text under a field; empty removes it.
    void setUsernameValidation(const QString &text);
    void setPasswordValidation(const QString &text);

    void setPasswordVisible(bool visible);
    bool isPasswordVisible() const { return m_passwordVisible; }
    void setBusy(bool busy);
    void shakeUsername();
    void shakePassword();

    // Shows (fading in over 300 ms) or hides the quick-access card. It lies
    // over what is around the identifier field, never in the card's column:
    // opening it moves no field, so a click aimed at one lands in it.
    void setQuickAccessVisible(bool visible);
    bool isQuickAccessVisible() const;
    // The widget the quick-access card is drawn on: the page, so that it may
    // reach past the card's edge (the card itself until set).
    void setQuickAccessHost(QWidget *host);

Q_SIGNALS:
    // The "Sign In" button (Enter in a field does nothing).
    void signInRequested();
    void forgotPasswordClicked();
    void passwordVisibilityToggled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeQuickAccess();

    struct Block
    {
        QLabel *label = nullptr;
        QLabel *validation = nullptr;
        QWidget *errorRow = nullptr;
        QLabel *errorText = nullptr;
        OffsetHost *host = nullptr;
        Shaker *shaker = nullptr;
    };
    QWidget *buildBlock(Block &block, const QString &label, LoginField *field, QWidget *besideLabel);
    void applyBlockState(Block &block, LoginField *field);

    QLabel *m_emoji;
    QLabel *m_greeting;
    QLabel *m_day;
    QLabel *m_month;
    QPointer<QuickAccessCard> m_quickAccess;
    QWidget *m_quickHost = nullptr;
    QVariantAnimation *m_fadeAnimation;
    LoginField *m_username;
    LoginField *m_password;
    QAction *m_eye;
    QLabel *m_badge;
    Block m_userBlock;
    Block m_passBlock;
    QCheckBox *m_remember;
    QPushButton *m_forgot;
    GradientButton *m_signIn;
    QLabel *m_footer;
    bool m_passwordVisible = false;
};

#pragma once

#include "core/login/LoginRules.h"

#include <QDate>
#include <QFrame>

class GradientButton;
class LoginField;
class OffsetHost;
class QAction;
class QCheckBox;
class QGraphicsOpacityEffect;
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
    QuickAccessCard *quickAccess() const { return m_quickAccess; }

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

    // Shows (fading in over 300 ms) or hides the quick-access card.
    void setQuickAccessVisible(bool visible);
    bool isQuickAccessVisible() const;
    // The height the quick-access card takes in the sign-in card (0 when hidden).
    int quickAccessRoom() const;

Q_SIGNALS:
    void signInRequested();
    void forgotPasswordClicked();
    void passwordVisibilityToggled();

private:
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
    QWidget *m_quickWrap;
    QuickAccessCard *m_quickAccess;
    QGraphicsOpacityEffect *m_quickFade;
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

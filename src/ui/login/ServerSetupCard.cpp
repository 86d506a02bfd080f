/*
 * Builds the card that asks for the server address and shows what is wrong with it. The label,
 * field, error line and warning sit in one group inside an offset host, so a shake moves them
 * together while the title and button stay still. Typing drives the warning directly; the error,
 * the busy state and the shake are set from outside. A click on the button is only passed on as a
 * signal, so checking and saving the address, and then calling setError() and shake(), is up to
 * the listener.
 */
#include "ui/login/ServerSetupCard.h"

#include "core/login/LoginRules.h"
#include "ui/style/Icons.h"
#include "ui/login/LoginStyle.h"
#include "ui/widgets/OffsetHost.h"
#include "ui/widgets/GradientButton.h"
#include "ui/login/LoginField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The 56 x 56 brand tile with the server glyph.
class ServerTile : public QWidget
{
public:
    explicit ServerTile(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 56, 56);
        g.setColorAt(0, LoginStyle::kNavy);
        g.setColorAt(1, LoginStyle::kBlue);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), 14, 14);
        // The glyph is centred: 14 + 28 + 14 fills the 56 pixel side.
        Icons::paint(p, Icons::Glyph::Server, QRectF(14, 14, 28, 28), Qt::white);
    }
};

} // namespace

ServerSetupCard::ServerSetupCard(QWidget *parent)
    : QFrame(parent)
{
    using namespace LoginStyle;
    setObjectName(QStringLiteral("serverCard"));
    setStyleSheet(QStringLiteral("#serverCard { background: white; border-radius: 20px; border: 1px solid %1; }")
                      .arg(rgb(kBorder)));
    // Not capped at its hint: a hint worked out for a wider card would cut the
    // last wrapped lines of the error or the warning on a narrow screen.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(28, 28, 28, 28);
    col->setSpacing(0);

    auto *tile = new ServerTile(this);
    col->addWidget(tile, 0, Qt::AlignHCenter);
    col->addSpacing(16);

    auto *title = new QLabel(QStringLiteral("Server Configuration"), this);
    title->setFont(LoginStyle::typeface(22, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kNavy)));
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    col->addSpacing(6);

    auto *subtitle = new QLabel(QStringLiteral("Enter your ERP server address to continue"), this);
    subtitle->setFont(LoginStyle::typeface(13));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kLabelGrey)));
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    col->addWidget(subtitle);
    col->addSpacing(24);

    // The field group that shakes: label, field and error line.
    auto *group = new QWidget;
    // The group has no parent yet; it is handed to the offset host once it is filled.
    auto *g = new QVBoxLayout(group);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(6);
    m_label = new QLabel(QStringLiteral("SERVER URL"), group);
    m_label->setFont(LoginStyle::typeface(11, QFont::Bold));
    g->addWidget(m_label);
    m_field = new LoginField(Icons::Glyph::Server, group);
    m_field->setObjectName(QStringLiteral("serverUrlField"));
    m_field->setPlaceholderText(QStringLiteral("https://erp.yourcompany.com"));
    m_field->setClearButtonEnabled(false);
    g->addWidget(m_field);

    m_errorRow = new QWidget(group);
    auto *er = new QHBoxLayout(m_errorRow);
    er->setContentsMargins(2, 2, 0, 0);
    er->setSpacing(6);
    auto *errIcon = new QLabel(m_errorRow);
    errIcon->setPixmap(Icons::pixmap(Icons::Glyph::Error, 16, kErrorRed));
    errIcon->setAlignment(Qt::AlignTop);
    er->addWidget(errIcon, 0, Qt::AlignTop);
    m_errorText = new QLabel(m_errorRow);
    m_errorText->setObjectName(QStringLiteral("baseUrlError"));
    // Keeps the message literal, so characters that look like markup are shown and not rendered.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setFont(LoginStyle::typeface(12, QFont::Medium));
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kErrorRed)));
    er->addWidget(m_errorText, 1);
    // A hidden row takes no room in the layout, so the card is shorter until there is an error to
    // show.
    m_errorRow->hide();
    g->addWidget(m_errorRow);

    // Said while the address is typed: an http:// server gets the secrets unencrypted.
    m_warningRow = new QFrame(group);
    // The sheet below selects by this name, so its border and fill stay off the labels inside the
    // row.
    m_warningRow->setObjectName(QStringLiteral("unencryptedWarningRow"));
    m_warningRow->setStyleSheet(QStringLiteral("#unencryptedWarningRow { background: %1; border: 1px solid %2;"
                                               " border-radius: 8px; }")
                                    .arg(rgb(QColor(Palette::amber50)), rgb(QColor(Palette::amber100))));
    auto *wr = new QHBoxLayout(m_warningRow);
    wr->setContentsMargins(8, 6, 8, 6);
    wr->setSpacing(6);
    auto *warnIcon = new QLabel(m_warningRow);
    warnIcon->setPixmap(Icons::pixmap(Icons::Glyph::Warning, 16, QColor(Palette::orange)));
    warnIcon->setAlignment(Qt::AlignTop);
    wr->addWidget(warnIcon, 0, Qt::AlignTop);
    m_warningText = new QLabel(LoginRules::kUnencryptedAddressWarning, m_warningRow);
    m_warningText->setObjectName(QStringLiteral("unencryptedAddressWarning"));
    m_warningText->setTextFormat(Qt::PlainText);
    m_warningText->setWordWrap(true);
    m_warningText->setFont(LoginStyle::typeface(12, QFont::Medium));
    m_warningText->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                     .arg(rgb(QColor(Palette::amber800))));
    wr->addWidget(m_warningText, 1);
    // The field starts empty and textChanged fires only on a change, so the starting state has to
    // be set by hand.
    m_warningRow->hide();
    g->addWidget(m_warningRow);
    // textChanged also fires when code fills the field, so a preset address is checked just like a
    // typed one.
    connect(m_field, &QLineEdit::textChanged, this, &ServerSetupCard::updateWarning);

    // The shaker moves this host and not the group, so the column's layout is left alone; the host
    // must therefore exist first.
    m_group = new OffsetHost(group, this);
    m_shaker = new Shaker(m_group);
    col->addWidget(m_group);
    col->addSpacing(24);

    m_button = new GradientButton(QStringLiteral("Connect & Continue"), this);
    m_button->setObjectName(QStringLiteral("connectButton"));
    col->addWidget(m_button);
    // Passed on as it is: the card neither reads nor checks the address here.
    connect(m_button, &QAbstractButton::clicked, this, &ServerSetupCard::connectRequested);

    // Gives the label its first style sheet and puts the field in its normal state, so it must run
    // after all of these widgets are made.
    setError(QString());
}

// An empty text means no error and clears the message, the field's error state and the red label
// in one go. The text is kept in m_error as well as in the label.
void ServerSetupCard::setError(const QString &text)
{
    using namespace LoginStyle;
    m_error = text;
    const bool on = !text.isEmpty();
    m_errorText->setText(text);
    m_errorRow->setVisible(on);
    m_field->setErrorState(on);
    // Setting a sheet replaces the old one whole, so the letter spacing has to be repeated along
    // with the colour.
    m_label->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 1px;").arg(rgb(on ? kErrorRed : kLabelGrey)));
}

void ServerSetupCard::updateWarning()
{
    // Worked out afresh from the field at each change and independent of the error row, so both
    // rows can show at once.
    m_warningRow->setVisible(LoginRules::isUnencryptedRemoteAddress(m_field->text()));
}

void ServerSetupCard::setBusy(bool busy)
{
    // Only the button changes; the field is not disabled here, so its text can still be edited
    // during the wait.
    m_button->setBusy(busy);
}

void ServerSetupCard::shake()
{
    // Moves the group without touching the message, which is set separately through setError().
    m_shaker->shake();
}

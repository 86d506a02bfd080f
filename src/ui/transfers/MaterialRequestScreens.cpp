/*
 * Supplies the small pieces that the request dialogs share: date text, styled buttons, the card
 * background and the handling of an outcome that arrives too late for its dialog. The style
 * helpers put colours into style sheet text through MaterialRequestStyle::rgba, so a disabled
 * button is a fainter shade of its own colour. The one function with an order to keep is
 * toldAfterClosing, which works only with what it is passed and touches no dialog itself.
 */
#include "ui/transfers/MaterialRequestScreens.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include "core/AppContext.h"
#include "core/platform/LateOutcome.h"
#include "core/session/AuthProvider.h"

#include <QLocale>
#include <QPushButton>

namespace MaterialRequestScreens {

// The locale is fixed, so month names stay English whatever the system language is. An invalid
// date gives an empty string.
QString formatDate(const QDateTime &date)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dd MMM yyyy"));
}

QPushButton *closeButton(QWidget *parent)
{
    auto *b = new QPushButton(Icons::icon(Icons::Glyph::Close, 18, QColor(Palette::slate500)), QString(), parent);
    b->setObjectName(QStringLiteral("HeaderClose"));
    b->setFixedSize(36, 36);
    b->setCursor(Qt::PointingHandCursor);
    const QColor red = QColor::fromRgba(Palette::red);
    // Alpha runs from 0 to 255 here: 28 gives a faint red tile behind the cross, about 11 percent.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px;"
                                    " font-size: 16px; font-weight: 700; }"
                                    "QPushButton:disabled { color: %3; }")
                         .arg(red.name(), MaterialRequestStyle::rgba(red, 28), MaterialRequestStyle::rgba(red, 90)));
    return b;
}

QPushButton *actionButton(const QString &text, Icons::Glyph glyph, const QColor &fill, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setIcon(QIcon(Icons::pixmap(glyph, 18, Qt::white)));
    b->setIconSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(42);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px;"
                                    " font-weight: 700; padding: 8px 16px; }"
                                    "QPushButton:disabled { background: %2; }")
                         .arg(fill.name(), MaterialRequestStyle::rgba(fill, 150)));
    return b;
}

QString outlinedStyle(const QColor &color, const QColor &border)
{
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: 1.5px solid %2;"
                          " border-radius: 10px; font-weight: 600; padding: 8px 16px; min-height: 24px; }"
                          "QPushButton:disabled { color: %3; }")
        .arg(color.name(), border.name(), MaterialRequestStyle::rgba(color, 110));
}

void styleCard(QWidget *card, const MaterialRequestColors &colors)
{
    card->setStyleSheet(
        QStringLiteral("#BarrierDialogCard { background: %1; border-radius: 16px; }").arg(colors.card.name()));
}

const ApiSession &sessionOf(AppContext &app)
{
    return app.auth;
}

// Details close before the message and the reload comes last, so the user is told with the
// outdated details already gone. Either callback may be empty. A plain failure runs neither of
// them, because nothing changed on the server; it is only told.
void toldAfterClosing(LateOutcome::Write &write, const MaterialRequestOutcome &outcome,
                      const MaterialRequestActionDone &whenDone)
{
    if ((outcome.ok || outcome.mayBeRecorded) && whenDone.closeDetails)
        whenDone.closeDetails();
    if (outcome.mayBeRecorded)
        write.mayBeRecorded(outcome.errorText);
    else
        write.told(outcome.ok, {}, outcome.errorText);
    if ((outcome.ok || outcome.mayBeRecorded) && whenDone.reload)
        whenDone.reload();
}

} // namespace MaterialRequestScreens

/*
 * Decides at start-up whether this program may go on with a profile. claim() waits for the outcome
 * from m_claim and turns it into a yes or a no; on a no, exitCode() holds the value to end with,
 * and m_tell informs the user unless the other program has taken over. An owner also listens for
 * later starts, whose request runs bringMainWindowForward.
 */
#include "ui/app/ProfileGuard.h"

#include "core/platform/Logging.h"
#include "ui/app/MainWindow.h"
#include "ui/app/MyApp.h"
#include "ui/app/RootShell.h"
#include "ui/style/AppStyle.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcorotask.h>

namespace {

// A plain dialog in the program's look: the only window of a start that ends.
void showAlreadyOpen(const QString &text, const QString &detail)
{
    // The dialog cannot count on MyApp's constructor having installed the style, so it does that
    // itself.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        AppStyle::install(*app);
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("AlreadyOpenDialog"));
    dialog.setWindowTitle(QString::fromLatin1(MyApp::kTitle));
    dialog.setPalette(AppStyle::pagePalette(dialog.palette()));
    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(AppStyle::kSpacing);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *logo = new QLabel(&dialog);
    const QPixmap image(QStringLiteral(":/logo_nuvex.png"));
    // Without the image the label stays empty and the words stand alone. The scaling keeps the
    // proportions: 96 x 48 becomes 48 x 24.
    if (!image.isNull())
        logo->setPixmap(image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(logo, 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setSpacing(6);
    auto *title = new QLabel(text, &dialog);
    title->setObjectName(QStringLiteral("AlreadyOpenText"));
    title->setProperty("tone", "title");
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setPixelSize(16);
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    words->addWidget(title);
    auto *hint = new QLabel(detail, &dialog);
    hint->setProperty("tone", "hint");
    hint->setWordWrap(true);
    words->addWidget(hint);
    row->addLayout(words, 1);
    column->addLayout(row);

    column->addSpacing(AppStyle::kSpacing);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setProperty("variant", "primary");
    ok->setMinimumSize(96, 38);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    // With the width fixed, longer text wraps and makes the dialog taller, not wider.
    dialog.setFixedWidth(460);
    // Nothing else of the program is open: the whole start waits for it.
    dialog.exec();
}

} // namespace

// An empty tell selects the built-in dialog; a caller's own function takes its place completely.
ProfileGuard::ProfileGuard(const QString &profileRoot, Tell tell, QString channelFolder)
    : m_claim(profileRoot, std::move(channelFolder))
    , m_tell(tell ? std::move(tell) : Tell(showAlreadyOpen))
{
}

QString ProfileGuard::alreadyOpenText()
{
    return QStringLiteral("NUVEX POS is already open on this computer.");
}

QString ProfileGuard::openElsewhereText(const QString &computer)
{
    return QStringLiteral("NUVEX POS is already open on the computer %1, which uses the same data folder.")
        .arg(computer);
}

QString ProfileGuard::alreadyOpenDetail()
{
    return QStringLiteral("Use the window that is open, or close it before starting NUVEX POS again.");
}

bool ProfileGuard::claim(std::chrono::milliseconds answerWithin)
{
    // waitFor runs a local event loop until the task is done, so this call blocks its caller while
    // events are still delivered.
    switch (QCoro::waitFor(m_claim.claim(answerWithin))) {
    case ProfileClaim::Outcome::Owner:
        // The connection lives as long as m_claim, so the guard has to be kept for the whole run
        // if later starts are to reach the window.
        QObject::connect(&m_claim, &ProfileClaim::comeForwardAsked, &m_claim, &ProfileGuard::bringMainWindowForward);
        return true;
    case ProfileClaim::Outcome::OwnerWithoutLock:
        // The start goes on as for an owner, but nothing is connected, so no request moves the
        // window.
        return true;
    case ProfileClaim::Outcome::HandedOver:
        // Handing over counts as success: the program ends with 0 and shows no dialog, since the
        // other window comes forward instead.
        m_exitCode = 0;
        return false;
    case ProfileClaim::Outcome::AlreadyOpen:
        m_exitCode = 1;
        m_tell(alreadyOpenText(), alreadyOpenDetail());
        return false;
    case ProfileClaim::Outcome::OpenElsewhere:
        m_exitCode = 1;
        // The claim failed, but its lock still names the computer that holds the profile.
        m_tell(openElsewhereText(m_claim.lock().holderHost()), alreadyOpenDetail());
        return false;
    }
    // Reached only by a value outside the cases above, which ends the start too.
    return false;
}

void ProfileGuard::bringMainWindowForward()
{
    MainWindow *window = nullptr;
    // The window is looked up at each request, because the guard is set up without knowing it and
    // keeps no pointer to it.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *m = qobject_cast<MainWindow *>(w)) {
            window = m;
            break;
        }
    }
    // Still starting: the window shows itself, in front, when it is ready.
    if (!window || !window->isVisible()) {
        qCInfo(lcMain).noquote() << LogSym::Info << "The window comes forward when it shows";
        return;
    }
    // Read before the state changes, since the log line at the end still needs it.
    const bool wasMinimized = window->isMinimized();
    // Only the minimised bit goes, so a maximised window returns maximised.
    if (wasMinimized)
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // A dialog open over the window stays in front of it.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window) {
        modal->raise();
        modal->activateWindow();
    }
    qCInfo(lcMain).noquote() << LogSym::Ok << "Window brought forward" << (wasMinimized ? "(it was minimised)" : "");
}

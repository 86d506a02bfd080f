/*
 * Builds a small dialog from an icon, a heading and a fixed text, opens it without blocking and
 * suspends the coroutine until the dialog has finished. The code runs in one go up to that wait;
 * afterwards the dialog may already be gone, so it is touched only through a guarded pointer.
 */
#include "ui/widgets/ModuleUnavailable.h"
#include "core/platform/SignalWait.h"

#include "ui/widgets/BarrierDialog.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<> showModuleUnavailable(QWidget *context, QString moduleName, int panelWidth)
{
    auto *dialog = new BarrierDialog(context);
    if (panelWidth > 0)
        dialog->setCardWidth(panelWidth);
    dialog->setObjectName(QStringLiteral("ModuleUnavailableDialog"));
    dialog->setWindowTitle(moduleName);

    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(dialog->card());
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Info, 22, QColor(Palette::sky)));
    auto *title = new QLabel(moduleName, dialog->card());
    // A name with markup characters is shown as typed; left to itself, a label guesses whether its
    // text is rich text.
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 17px; font-weight: 700; color: #1E293B;"));
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    dialog->body()->addLayout(titleRow);

    auto *text = new QLabel(QString::fromLatin1(kModuleUnavailableText), dialog->card());
    text->setObjectName(QStringLiteral("ModuleUnavailableText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 14px; color: #475569;"));
    dialog->body()->addWidget(text);

    auto *ok = new QPushButton(QStringLiteral("OK"), dialog->card());
    ok->setCursor(Qt::PointingHandCursor);
    ok->setDefault(true);
    ok->setStyleSheet(QStringLiteral("QPushButton { background: #1E3A5F; color: white; border: none; border-radius: 8px;"
                                     " padding: 8px 22px; font-family: Inter; font-size: 13px; font-weight: 600; }"
                                     "QPushButton:hover { background: #2E5B8C; }"));
    // Accepting emits finished(), which ends the wait below; so does a rejection, and the two are
    // not told apart.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(ok);
    dialog->body()->addLayout(actions);

    // Whatever owns the dialog may destroy it during the wait. The guard then turns null, where
    // the raw pointer would dangle.
    QPointer<BarrierDialog> guard(dialog);
    dialog->open();
    co_await nextEmission(dialog, &QDialog::finished);
    // Deletion is put off to the event loop, as the coroutine may be resumed from inside the
    // dialog's own signal.
    if (guard)
        guard->deleteLater();
}

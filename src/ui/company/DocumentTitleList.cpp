/*
 * Shows document types and their printed titles as a column of cards, and lets the user add,
 * retitle and remove them. The entries and the state of the edit live in m_editor; the widgets are
 * only a picture of it. An action calls the editor first, then rebuild() throws the cards away and
 * makes new ones, and after that notices and changed() go out. Removal is a coroutine that waits
 * for a confirmation dialog in between, so this widget may be gone when it resumes.
 */
#include "ui/company/DocumentTitleList.h"

#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Plain text format matters here because document names and titles are shown through it: markup in
// them appears as typed.
QLabel *plain(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

QPushButton *smallButton(const QString &text, const QString &name, const QString &style, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so Enter in the title field could click one of
    // them as well.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(style);
    return b;
}

// %1 is the background and %2 the text colour.
const QString kIconButton = QStringLiteral(
    "QPushButton { border: none; border-radius: 8px; padding: 4px 10px; font-family: Inter; font-size: 12px;"
    " font-weight: 600; background: %1; color: %2; }");

} // namespace

DocumentTitleList::DocumentTitleList(Notify notify, QWidget *parent)
    : QWidget(parent)
    , m_notify(std::move(notify))
    , m_cards(nullptr)
    , m_cardHost(new QWidget(this))
    , m_add(nullptr)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    // The cards get a host of their own, so that rebuild() can empty this layout without touching
    // the add button and the hint below it.
    m_cards = new QVBoxLayout(m_cardHost);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(8);
    col->addWidget(m_cardHost);

    m_add = smallButton(QStringLiteral("+  Add Document Types"), QStringLiteral("addDocumentTypes"),
                        Palette::sheet(QStringLiteral("QPushButton { border: 1.5px dashed @navy; border-radius: 10px; padding: 10px;"
                                       " font-family: Inter; font-size: 13px; font-weight: 600; color: @navy;"
                                       " background: @paper; }")),
                        this);
    col->addWidget(m_add);
    col->addWidget(plain(QStringLiteral("Adds Sales Invoice and Purchase Invoice"),
                         Palette::sheet(QStringLiteral("font-family: Inter; font-size: 11px; color: @slate400;")), this));
    connect(m_add, &QPushButton::clicked, this, &DocumentTitleList::addDocumentRow);
    // Shows the empty box until setEntries() brings something. It needs m_cards, so it can't run
    // before the layout exists.
    rebuild();
}

// Doesn't emit changed(): that signal is for what the user does to the list, not for loading it.
void DocumentTitleList::setEntries(QList<DocInfoEntry> entries)
{
    m_editor.setEntries(std::move(entries));
    rebuild();
}

void DocumentTitleList::notify(const DocumentTitleEditor::Notice &notice)
{
    // Calling an empty std::function would throw, so a list made without a listener drops its
    // notices.
    if (m_notify)
        m_notify(notice);
}

// Looked up by object name. Gives null for a position without a card, and for the card being
// edited, which has no Edit button.
QPushButton *DocumentTitleList::editButton(int position) const
{
    return m_cardHost->findChild<QPushButton *>(QStringLiteral("docEdit%1").arg(position));
}

QPushButton *DocumentTitleList::removeButton(int position) const
{
    return m_cardHost->findChild<QPushButton *>(QStringLiteral("docRemove%1").arg(position));
}

void DocumentTitleList::addDocumentRow()
{
    const QList<DocumentTitleEditor::Notice> notices = m_editor.addDocumentTypes();
    // The cards are renewed before anyone is told, so a listener that looks at the list finds the
    // new state.
    rebuild();
    for (const auto &n : notices)
        notify(n);
    Q_EMIT changed();
}

void DocumentTitleList::startEditingTitle(int position)
{
    m_editor.startEditingTitle(position);
    rebuild();
}

void DocumentTitleList::saveEditedTitle()
{
    if (m_titleEdit)
        m_editor.setEditText(m_titleEdit->text());
    const std::optional<DocumentTitleEditor::Notice> notice = m_editor.saveEditedTitle();
    // No notice means that there is nothing to show or report, and the cards stay as they are.
    if (!notice)
        return;
    // After an error the cards aren't rebuilt: the title field stays open with the typed text, and
    // only the notice goes out.
    if (!notice->isError) {
        rebuild();
        Q_EMIT changed();
    }
    notify(*notice);
}

void DocumentTitleList::cancelEditing()
{
    m_editor.cancelEditing();
    rebuild();
}

QCoro::Task<> DocumentTitleList::removeDocumentRow(int position)
{
    // One confirmation at a time: while a dialog is open, further requests return at once. The
    // range check keeps at() below within the list.
    if (m_confirming || position < 0 || position >= m_editor.entries().size())
        co_return;
    // The wait below can outlast this widget. After it, no member may be touched until `self` has
    // been checked.
    QPointer<DocumentTitleList> self(this);
    m_confirming = true;
    if (m_titleEdit)
        m_editor.setEditText(m_titleEdit->text());
    const QString document = m_editor.entries().at(position).document;
    const bool yes = co_await confirmDocumentRemoval(this, document);
    if (!self)
        co_return;
    // Reset for either answer; left set after a "Cancel", it would block every later removal.
    m_confirming = false;
    if (!yes)
        co_return;
    const std::optional<DocumentTitleEditor::Notice> notice = m_editor.removeDocumentRow(position);
    rebuild();
    if (notice)
        notify(*notice);
    Q_EMIT changed();
}

// Builds the card for one entry, either as a title line with an Edit button or as a text field
// with save and cancel. `position` must be a valid index. It goes into the object names and the
// click handlers, so a card is right only until the entries change, and rebuild() has to follow.
QWidget *DocumentTitleList::card(int position)
{
    const DocInfoEntry &entry = m_editor.entries().at(position);
    const bool editing = m_editor.editingIndex() == position;

    auto *frame = new QFrame(m_cardHost);
    frame->setObjectName(QStringLiteral("docCard%1").arg(position));
    // The first arg() fills %1 with the position, the second fills %2 and %3 with the colours. For
    // position 2 the selector is #docCard2, which keeps the border and background off the labels
    // and buttons inside the card.
    frame->setStyleSheet(QStringLiteral("#docCard%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(position)
                             .arg(editing ? Palette::sheet(QStringLiteral("@navyHaze")) : QStringLiteral("white"),
                                  editing ? Palette::sheet(QStringLiteral("@navy")) : Palette::sheet(QStringLiteral("@slate200"))));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(8);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(plain(entry.document, Palette::sheet(QStringLiteral("font-family: Inter; font-size: 14px; font-weight: 600; color: @slate900;")),
                         frame));
    if (editing) {
        auto *editRow = new QHBoxLayout;
        editRow->setSpacing(6);
        m_titleEdit = new QLineEdit(frame);
        m_titleEdit->setObjectName(QStringLiteral("docTitleEditor"));
        m_titleEdit->setPlaceholderText(QStringLiteral("Enter title..."));
        // Filled from the editor and not from the entry, so that text typed so far survives a
        // rebuild. The handler below is connected afterwards and sees only later changes.
        m_titleEdit->setText(m_editor.editText());
        connect(m_titleEdit, &QLineEdit::textChanged, this, [this](const QString &t) { m_editor.setEditText(t); });
        // Enter saves just as the save button does. On success this rebuilds the cards from within
        // the field's own signal, which is why rebuild() must not delete them directly.
        connect(m_titleEdit, &QLineEdit::returnPressed, this, &DocumentTitleList::saveEditedTitle);
        editRow->addWidget(m_titleEdit, 1);
        auto *save = smallButton(QString(), QStringLiteral("docTitleSave"),
                                 kIconButton.arg(Palette::sheet(QStringLiteral("@greenMist")), Palette::sheet(QStringLiteral("@green"))), frame);
        save->setIcon(Icons::icon(Icons::Glyph::Check, 16, QColor(Palette::green800)));
        save->setToolTip(QStringLiteral("Save title"));
        auto *cancel = smallButton(QString(), QStringLiteral("docTitleCancel"),
                                   kIconButton.arg(Palette::sheet(QStringLiteral("@slate100")), Palette::sheet(QStringLiteral("@slate500"))), frame);
        cancel->setIcon(Icons::icon(Icons::Glyph::Close, 16, QColor(Palette::slate500)));
        cancel->setToolTip(QStringLiteral("Cancel"));
        connect(save, &QPushButton::clicked, this, &DocumentTitleList::saveEditedTitle);
        connect(cancel, &QPushButton::clicked, this, &DocumentTitleList::cancelEditing);
        editRow->addWidget(save);
        editRow->addWidget(cancel);
        col->addLayout(editRow);
    } else {
        // An entry without a title shows the bare "Title: ".
        col->addWidget(plain(QStringLiteral("Title: ") + entry.title.value_or(QString()),
                             Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; color: @slate500;")), frame));
    }
    row->addLayout(col, 1);
    if (!editing) {
        auto *edit = smallButton(QStringLiteral("Edit"), QStringLiteral("docEdit%1").arg(position),
                                 kIconButton.arg(Palette::sheet(QStringLiteral("@paleSlate")), Palette::sheet(QStringLiteral("@navy"))), frame);
        connect(edit, &QPushButton::clicked, this, [this, position] { startEditingTitle(position); });
        row->addWidget(edit, 0, Qt::AlignVCenter);
    }
    auto *remove = smallButton(QStringLiteral("Delete"), QStringLiteral("docRemove%1").arg(position),
                               kIconButton.arg(Palette::sheet(QStringLiteral("@redMist")), Palette::sheet(QStringLiteral("@darkRed"))), frame);
    // The task is not awaited here: a QCoro coroutine starts at once and carries on by itself
    // after the dialog closes.
    connect(remove, &QPushButton::clicked, this, [this, position] { removeDocumentRow(position); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    return frame;
}

// Replaces all cards by new ones made from m_editor. Call it after each change of the entries or
// of the edited position, as the cards don't follow by themselves.
void DocumentTitleList::rebuild()
{
    // Old cards go later: this may run inside a click of one of their buttons.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // Until deleteLater() takes effect the old card is still a child of m_cardHost.
            // Without clearing the names, editButton() and removeButton() could find its buttons
            // instead of the new ones.
            w->setObjectName(QString());
            for (QObject *child : w->findChildren<QObject *>())
                child->setObjectName(QString());
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller. Deleting it doesn't delete the widget
        // it held.
        delete item;
    }
    // It pointed into a card that is about to be deleted. card() sets it again if an entry is
    // still being edited.
    m_titleEdit = nullptr;

    if (m_editor.entries().isEmpty()) {
        auto *empty = new QFrame(m_cardHost);
        empty->setObjectName(QStringLiteral("docEmptyBox"));
        empty->setStyleSheet(Palette::sheet(QStringLiteral("#docEmptyBox { background: @slate50; border: 1px dashed @slate300; border-radius: 12px; }")));
        auto *col = new QVBoxLayout(empty);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(4);
        auto *title = plain(QStringLiteral("No document types configured"),
                            Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; font-weight: 600; color: @slate700;")), empty);
        title->setAlignment(Qt::AlignCenter);
        auto *hint = plain(QStringLiteral("Click \"Add Document Types\" to add Sales Invoice and Purchase Invoice"),
                           Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; color: @slate500;")), empty);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        col->addWidget(title);
        col->addWidget(hint);
        m_cards->addWidget(empty);
        return;
    }
    for (int i = 0; i < m_editor.entries().size(); ++i)
        m_cards->addWidget(card(i));
    // Set only when one of the new cards is in edit mode. The focus then goes to its field, so the
    // user can type right after pressing Edit.
    if (m_titleEdit)
        m_titleEdit->setFocus(Qt::OtherFocusReason);
}

// `document` is taken by value, so the coroutine holds its own copy across the wait. `context` is
// used only before it.
QCoro::Task<bool> confirmDocumentRemoval(QWidget *context, QString document)
{
    auto *dialog = new BarrierDialog(context, true);
    dialog->setObjectName(QStringLiteral("removeDocumentDialog"));
    dialog->setCardWidth(380);
    QVBoxLayout *body = dialog->body();
    body->addWidget(plain(QStringLiteral("Remove Document"),
                          Palette::sheet(QStringLiteral("font-family: Inter; font-size: 17px; font-weight: 700; color: @slate900;")),
                          dialog->card()));
    body->addWidget(plain(QStringLiteral("Are you sure you want to remove:"),
                          Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; color: @slate700;")), dialog->card()));
    auto *highlighted = plain(document,
                              Palette::sheet(QStringLiteral("font-family: Inter; font-size: 14px; font-weight: 600; color: @darkRed;"
                                             " background: @redMist; border-radius: 8px; padding: 8px 12px;")),
                              dialog->card());
    highlighted->setObjectName(QStringLiteral("removeDocumentName"));
    body->addWidget(highlighted);
    body->addWidget(plain(QStringLiteral("This will be removed from the server when you save."),
                          Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; color: @slate500;")), dialog->card()));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = smallButton(QStringLiteral("Cancel"), QStringLiteral("removeCancel"),
                               kIconButton.arg(Palette::sheet(QStringLiteral("@slate100")), Palette::sheet(QStringLiteral("@slate700"))), dialog->card());
    auto *remove = smallButton(QStringLiteral("Remove"), QStringLiteral("removeConfirm"),
                               kIconButton.arg(Palette::sheet(QStringLiteral("@darkRed")), QStringLiteral("white")), dialog->card());
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    body->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(remove, &QPushButton::clicked, dialog, &QDialog::accept);

    // The dialog may be destroyed while it is open, for instance along with a parent. The guard is
    // then null and there is nothing left to release.
    QPointer<BarrierDialog> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    // Only accept(), which "Remove" is connected to, gives true; any other way of closing counts
    // as a no.
    co_return result == QDialog::Accepted;
}

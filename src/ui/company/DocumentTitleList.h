#pragma once

#include "core/company/DocumentTitleEditor.h"

#include <QWidget>
#include <functional>
#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The "Document Settings" list of the company settings: one card per document
// type with its printed title, an in-place title editor, removal after a
// confirmation, and "Add Document Types". The rules are DocumentTitleEditor's;
// notices go to `notify`.
class DocumentTitleList : public QWidget
{
    Q_OBJECT
public:
    using Notify = std::function<void(const DocumentTitleEditor::Notice &)>;

    explicit DocumentTitleList(Notify notify, QWidget *parent = nullptr);

    void setEntries(QList<DocInfoEntry> entries);
    const QList<DocInfoEntry> &entries() const { return m_editor.entries(); }
    const DocumentTitleEditor &editor() const { return m_editor; }

    // The controls as shown (for tests and keyboard users).
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton(int position) const;
    QPushButton *removeButton(int position) const;
    QLineEdit *titleEditor() const { return m_titleEdit; }

    void addDocumentRow();
    void startEditingTitle(int position);
    void saveEditedTitle();
    void cancelEditing();
    // Asks first; removes the entry when the user confirms.
    QCoro::Task<> removeDocumentRow(int position);

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    void notify(const DocumentTitleEditor::Notice &notice);
    QWidget *card(int position);

    DocumentTitleEditor m_editor;
    Notify m_notify;
    QVBoxLayout *m_cards;
    QWidget *m_cardHost;
    QPushButton *m_add;
    QLineEdit *m_titleEdit = nullptr;
    bool m_confirming = false;
};

// The confirmation of a removal: "Remove Document" with the entry's document.
// True for "Remove"; "Cancel" and a click outside answer false.
QCoro::Task<bool> confirmDocumentRemoval(QWidget *context, QString document);

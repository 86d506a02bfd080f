#pragma once

#include "core/company/CompanyInfo.h"

#include <QList>
#include <QString>
#include <optional>

// The rules of the document-title list of the company settings: which document
// types have a printed title of their own and what it is. Works on the list
// only; nothing reaches the server until the settings are saved.
class DocumentTitleEditor
{
public:
    struct Notice
    {
        QString text;
        bool isError = false;
        int durationMs = 2000;

        bool operator==(const Notice &) const = default;
    };

    // Replaces the list (a loaded record) and ends any editing.
    void setEntries(QList<DocInfoEntry> entries);
    const QList<DocInfoEntry> &entries() const { return m_entries; }

    std::optional<int> editingIndex() const { return m_editing; }
    bool isEditing() const { return m_editing.has_value(); }
    // The title being typed for the entry in editing.
    QString editText() const { return m_editText; }
    void setEditText(const QString &text) { m_editText = text; }

    // Appends the missing standard entries ("Sales Invoice" / "Order",
    // "Purchase Invoice" / "Receipt"), one notice each; when both are there,
    // adds nothing and answers one error notice.
    QList<Notice> addDocumentTypes();

    // Starts editing the title of the entry at `position` (what was typed for
    // another entry is dropped). Out-of-range positions are ignored.
    void startEditingTitle(int position);
    // Stores the typed title, trimmed. An empty one is refused and editing
    // goes on; nothing happens when no entry is in editing.
    std::optional<Notice> saveEditedTitle();
    void cancelEditing();

    // Removes the entry at `position` (once the user has confirmed) and keeps
    // the same entry in editing when it stood after the removed one.
    std::optional<Notice> removeDocumentRow(int position);

    static bool isSalesInvoice(const DocInfoEntry &e);
    static bool isPurchaseInvoice(const DocInfoEntry &e);

private:
    QList<DocInfoEntry> m_entries;
    std::optional<int> m_editing;
    QString m_editText;
};

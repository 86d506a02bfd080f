/*
 * Edits a list of document types and their titles in memory, with at most one entry in editing at
 * a time. The entry in editing is remembered by its position in m_entries, so a change that moves
 * or removes entries has to shift or drop that position. Messages for the user are returned as
 * Notice values for the caller to show.
 */
#include "core/company/DocumentTitleEditor.h"

#include <algorithm>

namespace {

DocInfoEntry entry(const QString &document, const QString &title)
{
    DocInfoEntry e;
    e.document = document;
    e.title = title;
    return e;
}

} // namespace

bool DocumentTitleEditor::isSalesInvoice(const DocInfoEntry &e)
{
    // Ignores case, so an entry "SALES INVOICE" keeps addDocumentTypes from appending a second
    // one.
    return e.document.toLower() == QLatin1String("sales invoice");
}

bool DocumentTitleEditor::isPurchaseInvoice(const DocInfoEntry &e)
{
    return e.document.toLower() == QLatin1String("purchase invoice");
}

void DocumentTitleEditor::setEntries(QList<DocInfoEntry> entries)
{
    m_entries = std::move(entries);
    m_editing.reset();
    m_editText.clear();
}

QList<DocumentTitleEditor::Notice> DocumentTitleEditor::addDocumentTypes()
{
    const bool hasSales = std::any_of(m_entries.cbegin(), m_entries.cend(), &isSalesInvoice);
    const bool hasPurchase = std::any_of(m_entries.cbegin(), m_entries.cend(), &isPurchaseInvoice);
    if (hasSales && hasPurchase)
        return {Notice{QStringLiteral("Both document types already exist"), true, 2000}};

    QList<Notice> notices;
    if (!hasSales) {
        m_entries.append(entry(QStringLiteral("Sales Invoice"), QStringLiteral("Order")));
        notices.append({QStringLiteral("Added Sales Invoice with title \"Order\""), false, 2000});
    }
    if (!hasPurchase) {
        m_entries.append(entry(QStringLiteral("Purchase Invoice"), QStringLiteral("Receipt")));
        notices.append({QStringLiteral("Added Purchase Invoice with title \"Receipt\""), false, 2000});
    }
    return notices;
}

void DocumentTitleEditor::startEditingTitle(int position)
{
    if (position < 0 || position >= m_entries.size())
        return;
    m_editing = position;
    // An entry without a title starts with empty text, which saveEditedTitle refuses until
    // something is typed.
    m_editText = m_entries.at(position).title.value_or(QString());
}

std::optional<DocumentTitleEditor::Notice> DocumentTitleEditor::saveEditedTitle()
{
    if (!m_editing)
        return std::nullopt;
    const QString title = m_editText.trimmed();
    if (title.isEmpty())
        return Notice{QStringLiteral("Title cannot be empty"), true, 2000};
    // The position is in range here: startEditingTitle checked it, and setEntries and
    // removeDocumentRow drop or shift it when the list changes.
    m_entries[*m_editing].title = title;
    m_editing.reset();
    m_editText.clear();
    return Notice{QStringLiteral("Title updated successfully"), false, 2000};
}

void DocumentTitleEditor::cancelEditing()
{
    m_editing.reset();
    m_editText.clear();
}

std::optional<DocumentTitleEditor::Notice> DocumentTitleEditor::removeDocumentRow(int position)
{
    if (position < 0 || position >= m_entries.size())
        return std::nullopt;
    // Copied first because the notice needs the name after the entry is gone.
    const QString document = m_entries.at(position).document;
    m_entries.removeAt(position);
    // With entry 3 in editing, removing 1 makes it 2, removing 3 ends the editing, and removing 4
    // changes nothing.
    if (m_editing) {
        if (*m_editing == position)
            cancelEditing();
        else if (*m_editing > position)
            m_editing = *m_editing - 1;
    }
    return Notice{QStringLiteral("Removed \"") + document + QStringLiteral("\" - Will be deleted on save"), false, 3000};
}

/*
 * Replaces repeated texts with the copy first seen, relying on QString's implicit sharing, so that
 * equal texts use one buffer.
 */
#include "core/catalogue/SharedStrings.h"

void SharedStrings::share(QString &text)
{
    if (text.isEmpty())
        return;
    // Once kMaxTexts are held, new texts stay unshared but known ones are still matched.
    const auto it = m_texts.constFind(text);
    if (it != m_texts.cend())
        text = *it;
    else if (m_texts.size() < kMaxTexts)
        m_texts.insert(text);
}

void SharedStrings::share(ItemRecord &record)
{
    share(record.itemGroup);
    share(record.stockUom);
    for (UomDetail &u : record.uomDetails) {
        share(u.uom);
        // A unit's barcode is often the item's own.
        if (!u.barcode.isEmpty() && u.barcode == record.barcode)
            u.barcode = record.barcode;
    }
}

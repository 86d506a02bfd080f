#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QSet>
#include <QString>

// One copy of each text that many records repeat (item groups, units, the
// barcode a unit shares with its item): a catalogue of 200,000 items would
// otherwise hold hundreds of thousands of copies of a few dozen words. Used by
// whoever builds the records of one page or one run; not thread-safe.
class SharedStrings
{
public:
    // Makes `text` share the data of an equal text seen before.
    void share(QString &text);
    // The texts of a record that usually repeat.
    void share(ItemRecord &record);

private:
    static constexpr qsizetype kMaxTexts = 4096; // a bound when every text differs
    QSet<QString> m_texts;
};

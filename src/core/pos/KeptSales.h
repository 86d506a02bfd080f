#pragma once

#include "core/pos/HeldSales.h"
#include "core/pos/PendingTransaction.h"
#include "core/storage/PreferenceStore.h"

// The stored values a till must never lose, the held and the queued sales:
// the preference store keeps each of their entries in a file of its own too.
inline QList<KeptValue> keptSales()
{
    return {{QString::fromLatin1(HeldSales::kStoreKey), KeptValue::Form::JsonListText},
            {QString::fromLatin1(PendingTransaction::kStoreKey), KeptValue::Form::StringList}};
}

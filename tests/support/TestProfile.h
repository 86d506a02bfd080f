#pragma once

#include "core/platform/AppPaths.h"
#include "core/pos/KeptSales.h"
#include "core/storage/PreferenceStore.h"

#include <QTemporaryDir>
#include <memory>

// A throw-away application folder with its own preference store, which keeps
// copies of the held and queued sales as the program's does.
struct TestProfile
{
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    std::unique_ptr<PreferenceStore> prefs = open(paths.preferencesFile());

    // The store at `file`, as the program opens it.
    static std::unique_ptr<PreferenceStore> open(const QString &file)
    {
        return std::make_unique<PreferenceStore>(file, keptValues());
    }

    // Closes and opens the preference file again, as a restart would.
    void reopenPrefs()
    {
        prefs.reset();
        prefs = open(paths.preferencesFile());
    }
};

#pragma once

#include "core/platform/AppPaths.h"
#include "core/storage/PreferenceStore.h"

#include <QTemporaryDir>
#include <memory>

// A throw-away application folder with its own preference store.
struct TestProfile
{
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    std::unique_ptr<PreferenceStore> prefs = std::make_unique<PreferenceStore>(paths.preferencesFile());

    // Closes and opens the preference file again, as a restart would.
    void reopenPrefs()
    {
        prefs.reset();
        prefs = std::make_unique<PreferenceStore>(paths.preferencesFile());
    }
};

#pragma once

#include "core/platform/ProfileClaim.h"

#include <QString>
#include <functional>

// Start-up's one program per profile: before anything opens the profile's
// stores, this program takes it, or hands over to the program that has it
// (whose window comes forward: restored when minimised, raised and
// activated) and ends; when that program does not answer, the user is told
// that NUVEX POS is already open.
class ProfileGuard
{
public:
    // Shows the user a plain message (a dialog of its own in the program).
    using Tell = std::function<void(const QString &text, const QString &detail)>;

    explicit ProfileGuard(const QString &profileRoot, Tell tell = {},
                          QString channelFolder = ProfileClaim::defaultChannelFolder());

    // True when this program goes on with its start-up. False when another
    // program has the profile; the start ends with exitCode().
    bool claim(std::chrono::milliseconds answerWithin = ProfileClaim::kAnswerWithin);
    int exitCode() const { return m_exitCode; }

    static QString alreadyOpenText();
    static QString openElsewhereText(const QString &computer);
    static QString alreadyOpenDetail();

    // The program's main window, as a second start brings it forward.
    static void bringMainWindowForward();

private:
    ProfileClaim m_claim;
    Tell m_tell;
    int m_exitCode = 0;
};

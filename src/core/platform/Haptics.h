#pragma once

// Haptic feedback. Desktops have none, so the program's implementation does
// nothing; the calls stay where a touch device would give feedback.
class Haptics
{
public:
    virtual ~Haptics() = default;
    virtual void lightImpact() = 0;
};

class DesktopHaptics final : public Haptics
{
public:
    void lightImpact() override {}
};

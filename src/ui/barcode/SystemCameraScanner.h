#pragma once

#include "core/platform/CameraScanner.h"

// The computer's camera (QtMultimedia): a preview over the window with a scan
// line, a flash toggle and "Cancel"; each frame is reduced to its luminance and
// read by ZXing on a worker, one frame at a time, until a barcode is found.
class SystemCameraScanner final : public CameraScanner
{
public:
    bool hasCamera() const override;
    QCoro::Task<std::optional<QString>> scanBarcode(QObject *anchor) override;
};

#pragma once

#include <QString>
#include <optional>
#include <qcorotask.h>

class QObject;

// The camera barcode scanner: one scan at a time, answering the scanned text,
// or nothing when the cashier cancelled, the camera failed or there is none.
// The program's implementation shows the camera's picture over the window;
// tests answer with a double.
class CameraScanner
{
public:
    virtual ~CameraScanner() = default;
    // Whether the computer has a camera at all.
    virtual bool hasCamera() const = 0;
    // `anchor` is any widget of the window the preview is shown over.
    virtual QCoro::Task<std::optional<QString>> scanBarcode(QObject *anchor) = 0;
};

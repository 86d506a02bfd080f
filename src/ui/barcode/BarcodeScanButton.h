#pragma once

#include <QAbstractButton>
#include <QTimer>
#include <qcorotask.h>

class CameraScanner;

// The scan button of the narrow layout: a tap scans with the camera, a long
// press opens "Enter Barcode". A code that is not empty comes out of
// scanned(). While busy (a scan is being handled) it shows a spinner and does
// nothing. On a computer without a camera a tap only says so.
class BarcodeScanButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    // `scanner` is the camera (the system's when null); `size` is the icon's
    // and the spinner's size.
    explicit BarcodeScanButton(CameraScanner *scanner = nullptr, int size = 20, QWidget *parent = nullptr);
    ~BarcodeScanButton() override;

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    static QString defaultToolTip() { return QStringLiteral("Scan Barcode (Tap) / Manual Entry (Long Press)"); }
    static QString noCameraText() { return QStringLiteral("No camera found. Long press to enter a barcode."); }

    QSize sizeHint() const override;

    // What a tap and a long press do.
    QCoro::Task<> scanWithCamera();
    QCoro::Task<> enterManually();

Q_SIGNALS:
    // Before the camera starts.
    void started();
    void scanned(const QString &code);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CameraScanner *m_scanner;
    CameraScanner *m_ownScanner = nullptr;
    int m_size;
    bool m_busy = false;
    bool m_longPressed = false;
    QTimer m_longPress;
    QTimer m_spin;
    int m_angle = 0;
};

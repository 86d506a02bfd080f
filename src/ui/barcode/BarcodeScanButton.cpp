/*
 * Tells a tap from a long press with a timer that starts on press and stops on release, and sends
 * the one to the camera and the other to the input dialog. Both are coroutines that end in
 * scanned(). The busy state is set from outside through setBusy(); both coroutines check it before
 * they start anything.
 */
#include "ui/barcode/BarcodeScanButton.h"

#include "ui/barcode/BarcodeInputDialog.h"
#include "ui/barcode/SystemCameraScanner.h"
#include "core/platform/Logging.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

BarcodeScanButton::BarcodeScanButton(CameraScanner *scanner, int size, QWidget *parent)
    : QAbstractButton(parent)
    , m_scanner(scanner)
    , m_size(size)
{
    if (!m_scanner) {
        // Only a scanner made here is owned and deleted in the destructor; one passed in must
        // outlive the button.
        m_ownScanner = new SystemCameraScanner;
        m_scanner = m_ownScanner;
    }
    setObjectName(QStringLiteral("BarcodeScanButton"));
    setToolTip(defaultToolTip());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);

    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    connect(this, &QAbstractButton::pressed, this, [this] {
        // Cleared on each press, or the tap after a long press would still count as long and be
        // ignored.
        m_longPressed = false;
        if (!m_busy)
            m_longPress.start();
    });
    connect(this, &QAbstractButton::released, &m_longPress, &QTimer::stop);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        // Held long enough: the release that follows is not a tap.
        m_longPressed = true;
        // Raises the button before the dialog opens, as the finger or mouse is still down.
        setDown(false);
        enterManually();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_longPressed)
            scanWithCamera();
    });

    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        // A turn takes 12 steps of 80 ms, 960 ms in all; 330 wraps to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

BarcodeScanButton::~BarcodeScanButton()
{
    delete m_ownScanner;
}

QSize BarcodeScanButton::sizeHint() const
{
    return {m_size + 20, m_size + 20};
}

void BarcodeScanButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy) {
        // Also drops a hold begun before the button became busy.
        m_longPress.stop();
        m_spin.start();
    } else {
        m_spin.stop();
    }
    update();
}

QCoro::Task<> BarcodeScanButton::scanWithCamera()
{
    QPointer<BarcodeScanButton> self(this);
    if (m_busy)
        co_return;
    if (!m_scanner->hasCamera()) {
        // Nothing starts: the button only tells why.
        setToolTip(noCameraText());
        QToolTip::showText(mapToGlobal(rect().bottomLeft()), noCameraText(), this);
        co_return;
    }
    Q_EMIT started();
    CameraScanner &scanner = *m_scanner;
    const std::optional<QString> code = co_await scanner.scanBarcode(this);
    // The button may be destroyed while the scan runs, so no member is touched before this check.
    if (!self)
        co_return;
    if (code && !code->isEmpty())
        Q_EMIT self->scanned(*code);
}

QCoro::Task<> BarcodeScanButton::enterManually()
{
    QPointer<BarcodeScanButton> self(this);
    if (m_busy)
        co_return;
    const std::optional<QString> code = co_await BarcodeInputDialog::showBarcodeInputDialog(this);
    if (!self)
        co_return;
    if (code && !code->isEmpty())
        Q_EMIT self->scanned(*code);
}

void BarcodeScanButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(Palette::navy));
    g.setColorAt(1, QColor(Palette::navyMid));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), 8, 8);

    const QRectF icon((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    if (m_busy) {
        QPen arc(Qt::white, 2);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise: the negative start turns
        // the three-quarter arc clockwise.
        p.drawArc(icon.adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
        return;
    }
    Icons::paint(p, Icons::Glyph::Barcode, icon, Qt::white);
}

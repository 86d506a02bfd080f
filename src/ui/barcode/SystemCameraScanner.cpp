/*
 * Opens a dialog with the default camera's live picture and returns the first barcode read from
 * it. Frames go from the camera through the session to the sink and on to onFrame(), which shows
 * them and hands one at a time to a worker for decoding. The first text found stops the camera and
 * accepts the dialog; Cancel or a camera error rejects it, and the caller gets no code. Two flags
 * steer this: m_decoding limits the worker to one frame, m_done ends the handling of frames.
 */
#include "ui/barcode/SystemCameraScanner.h"

#include "ui/barcode/BarcodeDecoder.h"
#include "core/platform/Logging.h"
#include "core/platform/Worker.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/Palette.h"

#include <QCamera>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

const QColor kScanLine(Palette::teal900);

// The camera's picture, scaled to fit, with the scan line across its middle.
class PreviewView : public QWidget
{
public:
    explicit PreviewView(QWidget *parent)
        : QWidget(parent)
    {
        setMinimumSize(480, 320);
    }
    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (!m_image.isNull()) {
            // The picture keeps its proportions and is centred on black: 640x480 in a 480x320 view
            // becomes 426x320, 27 pixels from the left.
            const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
            const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
            p.drawImage(target, m_image);
        } else {
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Starting camera..."));
        }
        // Only a guide for the eye, 360x160 in a 480x320 view; the decoder gets the whole frame.
        const QRect window = rect().adjusted(width() / 8, height() / 4, -width() / 8, -height() / 4);
        p.setPen(QPen(Palette::withAlpha(Palette::white, 180), 2));
        p.drawRect(window);
        p.setPen(QPen(kScanLine, 3));
        p.drawLine(window.left(), window.center().y(), window.right(), window.center().y());
    }

private:
    QImage m_image;
};

class CameraScanDialog : public BarrierDialog
{
public:
    explicit CameraScanDialog(QWidget *anchor)
        : BarrierDialog(anchor)
        , m_camera(new QCamera(QMediaDevices::defaultVideoInput(), this))
        , m_session(new QMediaCaptureSession(this))
        , m_sink(new QVideoSink(this))
        , m_preview(new PreviewView(card()))
    {
        setObjectName(QStringLiteral("CameraScanDialog"));
        setCardWidth(560);
        auto *title = new QLabel(QStringLiteral("Scan Barcode"), card());
        QFont tf = title->font();
        tf.setPixelSize(18);
        tf.setWeight(QFont::Bold);
        title->setFont(tf);
        body()->addWidget(title);
        body()->addWidget(m_preview, 1);

        auto *flash = new QPushButton(QStringLiteral("Flash"), card());
        flash->setObjectName(QStringLiteral("CameraFlash"));
        flash->setCheckable(true);
        flash->setAutoDefault(false);
        // Stays disabled on a camera without a torch, so the toggle below cannot be used there.
        flash->setEnabled(m_camera->isTorchModeSupported(QCamera::TorchOn));
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), card());
        cancel->setObjectName(QStringLiteral("CameraCancel"));
        cancel->setAutoDefault(false);
        auto *row = new QHBoxLayout;
        row->addWidget(flash);
        row->addStretch(1);
        row->addWidget(cancel);
        body()->addLayout(row);

        connect(flash, &QPushButton::toggled, this,
                [this](bool on) { m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &error) {
            qCWarning(lcBarcode).noquote() << LogSym::Error << "Failed to scan barcode:" << error;
            // Ends like Cancel: the caller sees no code, and the reason is only in the log.
            reject();
        });
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) { onFrame(frame); });
        m_session->setCamera(m_camera);
        m_session->setVideoSink(m_sink);
        // Started last, once the sink and its handler are connected, so that the first frame
        // already reaches onFrame().
        m_camera->start();
    }

    // Covers closing without a code, where decode() has not stopped the camera. The camera is a
    // child object and still exists while this body runs.
    ~CameraScanDialog() override { m_camera->stop(); }

    QString code() const { return m_code; }

private:
    void onFrame(const QVideoFrame &frame)
    {
        // Frames can still arrive after a code was found; they must not start another decode.
        if (m_done)
            return;
        const QImage image = frame.toImage();
        m_preview->setImage(image);
        // One frame at a time on the worker; frames arriving meanwhile are only shown.
        if (!m_decoding && !image.isNull()) {
            m_decoding = true;
            decode(image);
        }
    }

    QCoro::Task<> decode(QImage image)
    {
        QPointer<CameraScanDialog> self(this);
        // The work holds its own QImage, which shares the pixels, and touches no member, so it can
        // finish even if the dialog is gone by then.
        auto work = [image] { return BarcodeDecoder::decode(image); };
        const std::optional<QString> text = co_await runInWorker(std::move(work));
        if (!self)
            co_return;
        // Released before the result is looked at: a frame without a barcode must let the next one
        // be tried.
        self->m_decoding = false;
        if (!text || self->m_done)
            co_return;
        self->m_done = true;
        // The text is in place before accept() wakes the waiting scanBarcode().
        self->m_code = *text;
        self->m_camera->stop();
        self->accept();
    }

    QCamera *m_camera;
    QMediaCaptureSession *m_session;
    QVideoSink *m_sink;
    PreviewView *m_preview;
    QString m_code;
    bool m_decoding = false;
    bool m_done = false;
};

} // namespace

bool SystemCameraScanner::hasCamera() const
{
    return !QMediaDevices::videoInputs().isEmpty();
}

QCoro::Task<std::optional<QString>> SystemCameraScanner::scanBarcode(QObject *anchor)
{
    // Checked here as well, since a camera can be unplugged after the caller asked.
    if (!hasCamera()) {
        qCInfo(lcBarcode).noquote() << LogSym::Warn << "No camera found";
        co_return std::nullopt;
    }
    // An anchor that is not a widget becomes null here.
    auto *dialog = new CameraScanDialog(qobject_cast<QWidget *>(anchor));
    QPointer<CameraScanDialog> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    std::optional<QString> code;
    // Read only while the dialog still exists; if it was destroyed during the wait, the result is
    // no code.
    if (guard && result == QDialog::Accepted && !guard->code().isEmpty())
        code = guard->code();
    if (guard)
        guard->deleteLater();
    co_return code;
}

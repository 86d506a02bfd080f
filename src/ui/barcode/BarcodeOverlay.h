#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <qcorotask.h>

class Clock;
class Haptics;
class Notifier;
class QLineEdit;
class QVariantAnimation;

// Keyboard-wedge barcode capture for a page, and the scanner pill at the
// page's bottom left that switches scanner mode.
//
// A wedge scanner types its code as key presses. While scanner mode is on and
// no text entry field has the focus, every key press meant for the page is
// taken: a printable character goes into the buffer, Enter (of the main
// keyboard) ends the code, Escape drops it, and a pause of 50 ms after the last
// character ends it too. Key repeats, releases and keys without a printable
// character pass untouched, and so does everything while scanner mode is off
// or a dialog is open. The pause is measured on the given Clock, so that tests
// script it.
//
// A tap anywhere on the page while scanner mode is on gives the keyboard focus
// back to the overlay, so that scanning goes on after the cashier used a button.
class BarcodeOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEndOfScanPause{50};
    // The pill stands this far from the page's left and bottom edges, and is this tall:
    // the page keeps that band at its bottom free for it.
    static constexpr int kPillMargin = 16;
    static constexpr int kPillHeight = 34;

    // `searchField` (may be null) is emptied when scanner mode is switched on.
    // Without a clock the system's is used.
    BarcodeOverlay(QWidget *page, Clock *clock, Notifier *notifier = nullptr, Haptics *haptics = nullptr,
                   QLineEdit *searchField = nullptr);
    ~BarcodeOverlay() override;

    bool isBarcodeMode() const { return m_isBarcodeMode; }
    QString buffer() const { return m_barcodeBuffer; }
    bool isTextFieldFocused() const { return m_isTextFieldFocused; }
    // The status dot's colour as drawn now (it changes over 300 ms).
    QColor dotColour() const { return m_dotColour; }

    // What a tap on the pill does: switches scanner mode and says so.
    void toggleBarcodeMode();

    // Whether a focused widget counts as a text entry field (no key is taken then).
    static bool isTextEntry(const QWidget *w);

    QSize sizeHint() const override;

Q_SIGNALS:
    // A finished code.
    void barcodeScanned(const QString &code);
    // The scanner mode after each change, and once after the first frame.
    void barcodeModeChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool handleKey(QWidget *receiver, QKeyEvent *event);
    bool isForPage(const QWidget *receiver) const;
    bool dialogOpen() const;
    bool textFieldFocusedNow(const QWidget *receiver = nullptr) const;
    void submitBarcode();
    void clearBuffer();
    void restartScanTimer();
    QCoro::Task<> runScanTimer(quint64 generation);
    void onFocusChanged(QWidget *now);
    void reposition();
    void updateBubble();
    void animateDot();

    QPointer<QWidget> m_page;
    std::unique_ptr<Clock> m_ownClock;
    Clock &m_clock;
    Notifier *m_notifier;
    Haptics *m_haptics;
    QPointer<QLineEdit> m_searchField;

    QString m_barcodeBuffer;
    quint64 m_scanTimerGeneration = 0; // a new generation cancels the running timer
    QDateTime m_lastKeyAt;
    bool m_isTextFieldFocused = false;
    bool m_isBarcodeMode = false;

    QWidget *m_bubble;
    QVariantAnimation *m_dotAnimation;
    QColor m_dotColour;
};

#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QFont>
#include <QMargins>

class QLabel;
class QPixmap;
class QPushButton;
class QScrollArea;
class QToolButton;

// The frame of the two date pickers: a barrier dialog whose content scrolls
// when the window is too low for it, and whose card is sized again whenever
// the window changes size.
class PickerDialog : public BarrierDialog
{
    Q_OBJECT
public:
    explicit PickerDialog(QWidget *anchor);

    // The width of the window the dialog covers (the screen's when it has none).
    int hostWidth() const;
    int hostHeight() const;

protected:
    QWidget *content() const { return m_content; }
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    // Width of the card and its distance from the window's edges.
    void setCardGeometry(int width, const QMargins &margins);
    // Called when the covered window changes size; subclasses size the card here.
    virtual void hostResized() {}
    // Re-fits the card's height to the content.
    void refit();

    // A plain-text label in the shell's font.
    static QLabel *label(const QString &text, int px, QFont::Weight weight, const QColor &color, QWidget *parent);
    // A round 32 x 32 button showing `text` (an arrow or a cross).
    static QToolButton *roundButton(const QString &objectName, const QString &text, QWidget *parent);
    // Adds the header row to the content: icon, title over subtitle, and the
    // close button that rejects the dialog. Gives the subtitle label.
    QLabel *addHeader(const QPixmap &icon, const QString &title, const QString &subtitle);
    // Adds the "Cancel" / "Apply" row under the content, always in view;
    // "Cancel" rejects the dialog. Gives the "Apply" button for the subclass
    // to connect.
    QPushButton *addFooter();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_watched = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_footer = nullptr;
    QMargins m_margins{24, 24, 24, 24};
    int m_cardWidth = 450;
};

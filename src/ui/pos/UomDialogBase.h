#pragma once

#include "core/pos/UomDialogRules.h"
#include "ui/widgets/BarrierDialog.h"

#include <QList>

class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class UnitCard;

// What the two unit-and-rate dialogs share: the header, the rate segments, the
// custom-rate panel, the total, the quantity panel and the unit cards. Every
// input goes to the rules; after each one the whole dialog is redrawn from
// them. The dialogs handle no keys of their own: Enter in a field confirms
// nothing, Escape and a tap outside close like Cancel.
class UomDialogBase : public BarrierDialog
{
    Q_OBJECT
public:
    const UomDialogRules &rules() const { return m_rules; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *stockBadge() const { return m_stockBadge; }
    QPushButton *standardButton() const { return m_standard; }
    QPushButton *customButton() const { return m_customButton; }
    QFrame *customPanel() const { return m_customPanel; }
    QLineEdit *rateField() const { return m_rateField; }
    QLabel *rateWarning() const { return m_rateWarning; }
    QLabel *standardRateLabel() const { return m_standardRate; }
    QLabel *totalLabel() const { return m_total; }
    QLabel *maxBadge() const { return m_maxBadge; }
    QPushButton *minusButton() const { return m_minus; }
    QLineEdit *quantityField() const { return m_quantityField; }
    // Why the quantity field's text is no quantity; hidden while it is one.
    QLabel *quantityProblemLabel() const { return m_quantityProblem; }
    QPushButton *plusButton() const { return m_plus; }
    QLabel *conversionLabel() const { return m_conversion; }
    QFrame *unitList() const { return m_unitList; }
    QLabel *unitCountBadge() const { return m_unitCount; }
    QList<UnitCard *> unitCards() const { return m_cards; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

protected:
    UomDialogBase(QWidget *anchor, UomDialogRules rules);
    // The button row: Cancel, then what the dialog adds, then the confirm button.
    QHBoxLayout *buttonRow() const { return m_buttonRow; }
    void refresh();
    virtual void confirm() = 0;

    UomDialogRules m_rules;

private:
    void build();
    void syncField(QLineEdit *field, const QString &text);

    QLabel *m_title = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_stockBadge = nullptr;
    QPushButton *m_standard = nullptr;
    QPushButton *m_customButton = nullptr;
    QFrame *m_customPanel = nullptr;
    QLineEdit *m_rateField = nullptr;
    QLabel *m_rateWarning = nullptr;
    QLabel *m_standardRate = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_maxBadge = nullptr;
    QPushButton *m_minus = nullptr;
    QLineEdit *m_quantityField = nullptr;
    QLabel *m_quantityProblem = nullptr;
    QPushButton *m_plus = nullptr;
    QLabel *m_conversion = nullptr;
    QFrame *m_unitList = nullptr;
    QLabel *m_unitCount = nullptr;
    QList<UnitCard *> m_cards;
    QHBoxLayout *m_buttonRow = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

// One unit of the item: selection circle, name, badges, price and the
// "1 Box = 12 Pcs • Max: 2" line. Painted from the rules; a card that cannot
// be selected is grey and ignores taps.
class UnitCard : public QWidget
{
    Q_OBJECT
public:
    UnitCard(const UomDialogRules &rules, UomDetail unit, QWidget *parent);

    const UomDetail &unit() const { return m_unit; }
    // The badges shown, in order ("OUT OF STOCK", "ALREADY IN CART", "CUSTOM RATE").
    QStringList badges() const;
    QString priceText() const;
    QString detailText() const;
    bool isSelected() const;
    bool isSelectable() const;
    bool showsStandardPrice() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped(const QString &uom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const UomDialogRules &m_rules;
    UomDetail m_unit;
};

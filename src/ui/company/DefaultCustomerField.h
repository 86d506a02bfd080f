#pragma once

#include "core/customers/CustomerRecord.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class CustomerSuggestionModel;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;

// The default-customer search of the company settings: a text field whose
// text is the default customer (anything typed counts, a customer of the list
// or not), with the matching customers in a floating list under it.
class DefaultCustomerField : public QWidget
{
    Q_OBJECT
public:
    // `overlayHost` holds the floating list, so that it may reach past the
    // scrolling form (the dialog itself).
    DefaultCustomerField(QWidget *overlayHost, QWidget *parent = nullptr);
    ~DefaultCustomerField() override;

    // The default customer text that a save sends (trimmed there).
    QString defaultCustomer() const { return m_defaultCustomer; }
    // The loaded default customer: shown in the field when it is empty.
    void setChosenCustomer(const QString &name);
    QString chosenCustomer() const { return m_chosen; }

    void setCustomers(QList<CustomerRecord> customers);
    void setCustomersLoading(bool loading);
    bool customersLoading() const { return m_loading; }

    QLineEdit *lineEdit() const { return m_edit; }
    QListView *suggestionList() const;
    CustomerSuggestionModel *suggestions() const { return m_model; }
    bool suggestionsShown() const;

    // Picks the suggestion in `row` of the list as shown.
    void chooseSuggestion(int row);
    void showSuggestions();
    void hideSuggestions();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeList();

    QPointer<QWidget> m_host;
    QLineEdit *m_edit;
    QLabel *m_loadingLine;
    QPointer<QListView> m_list; // a child of the host, which may go first
    CustomerSuggestionModel *m_model;
    QString m_defaultCustomer;
    QString m_chosen;
    bool m_loading = false;
};

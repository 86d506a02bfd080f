#pragma once

#include "ui/style/Icons.h"

#include "core/company/CompanySettingsForm.h"
#include "core/company/CompanySettingsService.h"
#include "ui/widgets/BarrierDialog.h"

#include <QHash>
#include <QString>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class DefaultCustomerField;
class DocumentTitleList;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The company settings dialog: reads the company record from the server,
// lets the user edit it in five sections, posts the whole record back, reads
// it again, stores that copy as the local record, has the session's listeners
// redraw, calls the opener back and closes. Opened by
// CompanySettingsPopup::show; closes without saving by its close control or
// "Cancel" at any time.
//
// "Save Changes" works only once the record has loaded: a save before that, or
// after a failed load, would post empty fields over the server's record. A
// failed load is shown with a retry.
class CompanySettingsDialog : public BarrierDialog
{
    Q_OBJECT
public:
    enum class LoadState { Loading, Loaded, Failed };

    CompanySettingsDialog(QString baseUrl, AppContext &ctx, std::function<void()> onSaved, QWidget *context);
    ~CompanySettingsDialog() override;

    LoadState loadState() const { return m_loadState; }
    QString loadError() const { return m_loadError; }
    bool isSaving() const { return m_saving; }
    bool customersLoading() const { return m_customersLoading; }

    // The form as it stands (what a save would send, before trimming).
    CompanySettingsForm form() const;

    // The controls, by the server member they edit (line edits: company_name,
    // custom_company_full_name, abbr, currency, country, domain, mobile_nos,
    // email; two-line texts: address, slogan).
    QLineEdit *lineField(const QString &member) const { return m_lines.value(member); }
    QPlainTextEdit *textField(const QString &member) const { return m_texts.value(member); }
    QComboBox *showHeaderChoice() const { return m_showHeaderBox; }
    DefaultCustomerField *defaultCustomerField() const { return m_customer; }
    DocumentTitleList *documentList() const { return m_documents; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    QPushButton *retryButton() const { return m_retryButton; }
    QWidget *sectionCard(int index) const;
    QScrollArea *formScroll() const { return m_scroll; }

    // Jumps the form to one of the five sections (0 "Basic Information" … 4 "Branding").
    void scrollToSection(int index);

public Q_SLOTS:
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> fetchCurrentCompanyInfo();
    QCoro::Task<> fetchCustomers();
    QCoro::Task<> updateCompanyInfo();

    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildFooter();
    QWidget *buildForm();
    QWidget *buildNavItem(const QString &label, int section, QWidget *parent);
    QWidget *buildSectionCard(const QString &title, Icons::Glyph glyph, QWidget *parent);
    QLineEdit *buildTextField(const QString &member, const QString &label, const QString &hint, QWidget *card,
                              bool readOnly = false, const QString &readOnlyHint = QString());
    QPlainTextEdit *buildTwoLineField(const QString &member, const QString &label, const QString &hint, QWidget *card);
    void buildShowHeaderDropdown(QWidget *card);

    void applyForm(const CompanySettingsForm &form);
    void refresh();
    void fitCard();
    bool isOpen() const { return !m_closed; }
    CompanySettings::Endpoint endpoint() const;

    const QString m_baseUrl;
    AppContext &m_ctx;
    std::function<void()> m_onSaved;

    LoadState m_loadState = LoadState::Loading;
    QString m_loadError;
    bool m_loadInFlight = false;
    bool m_customersLoading = false;
    bool m_saving = false;
    bool m_closed = false;
    QString m_showHeader; // the show-header text as loaded or chosen

    QHash<QString, QLineEdit *> m_lines;
    QHash<QString, QPlainTextEdit *> m_texts;
    QList<QWidget *> m_sections;
    QComboBox *m_showHeaderBox = nullptr;
    DefaultCustomerField *m_customer = nullptr;
    DocumentTitleList *m_documents = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_loadErrorText = nullptr;
    QPushButton *m_retryButton = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QToolButton *m_closeButton = nullptr;
};

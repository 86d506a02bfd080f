/*
 * Builds the company settings dialog and drives its load, edit and save cycle. The constructor
 * creates the widgets, then starts two independent coroutines, one for the company record and one
 * for the customer list. Each coroutine records its progress in the state flags and calls
 * refresh(), which carries those flags over to the page stack, the save button and the customer
 * field. Record values enter the controls through applyForm() and leave through form(), both
 * finding fields by server member name in m_lines and m_texts. done() sets m_closed, and after
 * each wait a coroutine tests that the dialog still exists and is open before it touches a member.
 */
#include "ui/company/CompanySettingsDialog.h"

#include "core/AppContext.h"
#include "ui/company/DefaultCustomerField.h"
#include "ui/company/DocumentTitleList.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/session/AuthProvider.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QComboBox>
#include <QEasingCurve>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The values are indexes into m_stack, so they must match the order in which buildBody() adds its
// pages. A page inserted in between would make refresh() show the wrong one.
enum Page { LoadingPage = 0, FailedPage = 1, FormPage = 2 };

// The position in this list is the section number used throughout: by the rail buttons, by
// buildForm() and by scrollToSection(). kSectionGlyphs is read with the same index, so both lists
// need the same length and order.
const QStringList kSectionTitles = {
    QStringLiteral("Basic Information"), QStringLiteral("Customer Settings"), QStringLiteral("Document Settings"),
    QStringLiteral("Contact Information"), QStringLiteral("Branding"),
};
// Each section's mark, from the program's icon set, on the rail and on its card.
const QList<Icons::Glyph> kSectionGlyphs = {
    Icons::Glyph::Building, Icons::Glyph::People, Icons::Glyph::Document, Icons::Glyph::Phone, Icons::Glyph::Star,
};

// Plain text format stops QLabel from detecting rich text, so a message containing "<b>" appears
// as typed. This matters for the load error label, whose text is only known at run time.
QLabel *plain(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

// The colours go straight into the style sheet without passing through Palette::sheet(), so
// callers must resolve names such as @amber100 first.
QLabel *badge(const QString &text, const QString &background, const QString &color, QWidget *parent)
{
    return plain(text,
                 QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 1px 6px;"
                                " font-family: Inter; font-size: 10px; font-weight: 600;")
                     .arg(background, color),
                 parent);
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    return plain(text, Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; font-weight: 600; color: @slate700;")), parent);
}

// One sheet serves both kinds of text control, and the customer field's line edit as well. The
// grey look is tied to Qt's readOnly property, so a field needs no separate style when
// buildTextField() locks it.
const QString kFieldStyle = Palette::sheet(QStringLiteral(
    "QLineEdit, QPlainTextEdit { background: white; border: 1px solid @slate300; border-radius: 10px; padding: 6px 10px;"
    " font-family: Inter; font-size: 14px; color: @slate900; }"
    "QLineEdit:focus, QPlainTextEdit:focus { border: 1.5px solid @navy; }"
    "QLineEdit[readOnly=\"true\"] { background: @slate100; color: @slate500; }"));

// Whether the dialog is still open, for work that ends after a wait.
std::function<bool()> openCheck(QPointer<CompanySettingsDialog> dialog, const bool *closed)
{
    // The order of the test matters: closed points at a member of the dialog, so it may be read
    // only once the QPointer has shown that the dialog still exists.
    return [dialog, closed] { return dialog && !*closed; };
}

} // namespace

// Everything that refresh() and applyForm() reach must be built before the loads begin, because a
// coroutine runs in the caller's context up to its first real wait and calls refresh() on the way.
CompanySettingsDialog::CompanySettingsDialog(QString baseUrl, AppContext &ctx, std::function<void()> onSaved,
                                             QWidget *context)
    : BarrierDialog(context, false)
    , m_baseUrl(std::move(baseUrl))
    , m_ctx(ctx)
    , m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("CompanySettingsDialog"));
    card()->setStyleSheet(Palette::sheet(QStringLiteral("#BarrierDialogCard { background: @paper; border-radius: 20px; }")));
    // Without margins or spacing the header and footer bands reach the card's edges. Their outer
    // corners use the same 20 pixel radius as the card, so a change to one radius has to be made
    // in all three sheets.
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    body()->addWidget(buildHeader());
    // Only the body has a stretch factor, so it takes up the height that the header and footer
    // leave over in the fixed-height card.
    body()->addWidget(buildBody(), 1);
    body()->addWidget(buildFooter());

    // The first refresh() puts the widgets in step with the initial state: loading page shown,
    // save button disabled.
    fitCard();
    refresh();

    // The record and the customer list load side by side.
    fetchCurrentCompanyInfo();
    // The returned tasks are dropped on purpose: a QCoro task keeps running without its handle.
    // Neither load waits for the other, so the form may appear before the customers have arrived.
    fetchCustomers();
}

CompanySettingsDialog::~CompanySettingsDialog() = default;

// Called anew for each load and save instead of being stored, so every request is made with the
// session as it stands at that moment.
CompanySettings::Endpoint CompanySettingsDialog::endpoint() const
{
    CompanySettings::Endpoint e;
    e.api = &m_ctx.api;
    e.baseUrl = m_baseUrl;
    e = CompanySettings::Endpoint::forSession(m_ctx.api, m_baseUrl, m_ctx.auth);
    return e;
}

// QDialog's accept() and reject() both end here, which makes it the one place where the dialog is
// marked as closed. Nothing resets m_closed, so an instance serves for one showing only.
void CompanySettingsDialog::done(int result)
{
    // Set before the base class runs, so that code reached from the closing itself already sees
    // the dialog as closed.
    m_closed = true;
    if (m_customer)
        m_customer->hideSuggestions();
    BarrierDialog::done(result);
}

void CompanySettingsDialog::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    fitCard();
}

// Sizes the card from the dialog's current size. Above 900 pixels the width is capped at 940 with
// 80 kept free: 1200 gives 940, and 1000 gives 920. At 900 or below it is 92 percent with at least
// 32 kept free: 800 gives 736. The height is 88 percent with at least 48 kept free, so 800 gives
// 704.
void CompanySettingsDialog::fitCard()
{
    const int w = width();
    const int h = height();
    const int cardWidth = w > 900 ? std::min(940, w - 80) : std::min(static_cast<int>(w * 0.92), w - 32);
    const int cardHeight = std::min(static_cast<int>(h * 0.88), h - 48);
    // The lower limits are applied last and so override the percentages: a dialog 300 pixels wide
    // yields 268 above, but the card is set to 320.
    setCardWidth(std::max(320, cardWidth));
    card()->setFixedHeight(std::max(360, cardHeight));
}

// --- Frame ----------------------------------------------------------------------

QWidget *CompanySettingsDialog::buildHeader()
{
    auto *header = new QFrame(card());
    header->setObjectName(QStringLiteral("companySettingsHeader"));
    // The selector names this frame, so the background and rounded corners are not inherited by
    // the labels and the button inside it.
    header->setStyleSheet(Palette::sheet(QStringLiteral("#companySettingsHeader { background: @navy; border-top-left-radius: 20px;"
                                         " border-top-right-radius: 20px; }")));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 18, 16, 18);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plain(QStringLiteral("Company Settings"),
                            QStringLiteral("font-family: Inter; font-size: 20px; font-weight: 700; color: white;"), header));
    titles->addWidget(plain(QStringLiteral("Configure your business information"),
                            Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; color: @slate300;")), header));
    row->addLayout(titles, 1);
    m_closeButton = new QToolButton(header);
    m_closeButton->setObjectName(QStringLiteral("companySettingsClose"));
    m_closeButton->setIcon(Icons::icon(Icons::Glyph::Close, 18, QColor(Palette::slate500)));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(QStringLiteral("QToolButton { border: none; color: white; font-size: 18px; padding: 6px; }"));
    // Closing does not cancel a request that is under way. Its coroutine resumes later, finds the
    // dialog closed or gone, and ends without applying the result.
    connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(m_closeButton, 0, Qt::AlignTop);
    return header;
}

// Creates the three pages in the order of the Page enum. All of them exist from the start, so
// refresh() only has to switch the index, and the form can be filled while the loading page is
// still showing.
QWidget *CompanySettingsDialog::buildBody()
{
    m_stack = new QStackedWidget(card());

    // Loading.
    auto *loading = new QWidget(m_stack);
    auto *loadingCol = new QVBoxLayout(loading);
    loadingCol->addStretch(1);
    auto *ring = new QProgressBar(loading);
    // An empty range from 0 to 0 turns QProgressBar into a busy indicator, since the progress of
    // the load is not known.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(160, 6);
    loadingCol->addWidget(ring, 0, Qt::AlignHCenter);
    loadingCol->addWidget(plain(QStringLiteral("Loading company information..."),
                                Palette::sheet(QStringLiteral("font-family: Inter; font-size: 14px; color: @slate500;")), loading),
                          0, Qt::AlignHCenter);
    loadingCol->addStretch(1);
    m_stack->addWidget(loading);

    // A failed load: nothing to edit, and nothing that could be saved.
    auto *failed = new QWidget(m_stack);
    failed->setObjectName(QStringLiteral("companyLoadFailed"));
    auto *failedCol = new QVBoxLayout(failed);
    failedCol->setSpacing(10);
    failedCol->addStretch(1);
    failedCol->addWidget(plain(QStringLiteral("Could not load company information."),
                               Palette::sheet(QStringLiteral("font-family: Inter; font-size: 16px; font-weight: 700; color: @darkRed;")),
                               failed),
                         0, Qt::AlignHCenter);
    // Left empty here; refresh() copies m_loadError into it when the load state becomes Failed.
    m_loadErrorText = plain(QString(), Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; color: @slate500;")), failed);
    m_loadErrorText->setObjectName(QStringLiteral("companyLoadError"));
    m_loadErrorText->setWordWrap(true);
    m_loadErrorText->setAlignment(Qt::AlignCenter);
    failedCol->addWidget(m_loadErrorText);
    failedCol->addWidget(plain(QStringLiteral("Nothing can be saved until the current settings have loaded."),
                               Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; color: @slate400;")), failed),
                         0, Qt::AlignHCenter);
    m_retryButton = new QPushButton(QStringLiteral("Retry"), failed);
    m_retryButton->setObjectName(QStringLiteral("companyLoadRetry"));
    // Push buttons in a QDialog are auto-default, so Enter in a line edit could press one of them.
    // Each push button in this dialog turns that off to keep Enter from retrying, saving or
    // cancelling.
    m_retryButton->setAutoDefault(false);
    m_retryButton->setCursor(Qt::PointingHandCursor);
    m_retryButton->setFixedSize(140, 40);
    m_retryButton->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { background: @navy; color: white; border: none;"
                                                " border-radius: 10px; font-family: Inter; font-size: 14px; font-weight: 600; }")));
    // Repeats only the company record; the customer list has its own load and is not asked for
    // again.
    connect(m_retryButton, &QPushButton::clicked, this, [this] { fetchCurrentCompanyInfo(); });
    failedCol->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    failedCol->addStretch(1);
    m_stack->addWidget(failed);

    // The rail and the form.
    auto *main = new QWidget(m_stack);
    auto *row = new QHBoxLayout(main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *rail = new QFrame(main);
    rail->setObjectName(QStringLiteral("companySettingsRail"));
    rail->setFixedWidth(260);
    rail->setStyleSheet(Palette::sheet(QStringLiteral("#companySettingsRail { background: white; border-right: 1px solid @slate200; }")));
    auto *railCol = new QVBoxLayout(rail);
    railCol->setContentsMargins(12, 16, 12, 16);
    railCol->setSpacing(4);
    // One button per title, with the loop index as section number. The numbers only lead to the
    // right cards because buildForm() creates its cards in the same order.
    for (int i = 0; i < kSectionTitles.size(); ++i)
        railCol->addWidget(buildNavItem(kSectionTitles.at(i), i, rail));
    railCol->addStretch(1);
    row->addWidget(rail);
    row->addWidget(buildForm(), 1);
    m_stack->addWidget(main);
    return m_stack;
}

// Both buttons have the same stretch and share the width equally. Cancel stays enabled while a
// save runs, whereas refresh() controls the save button's text and state.
QWidget *CompanySettingsDialog::buildFooter()
{
    auto *footer = new QFrame(card());
    footer->setObjectName(QStringLiteral("companySettingsFooter"));
    footer->setStyleSheet(Palette::sheet(QStringLiteral("#companySettingsFooter { background: white; border-top: 1px solid @slate200;"
                                         " border-bottom-left-radius: 20px; border-bottom-right-radius: 20px; }")));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 14, 24, 14);
    row->setSpacing(12);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), footer);
    m_cancelButton->setObjectName(QStringLiteral("companySettingsCancel"));
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setFixedHeight(44);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    m_cancelButton->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { background: white; color: @slate700; border: 1px solid @slate300;"
                                                 " border-radius: 10px; font-family: Inter; font-size: 14px; font-weight: 600; }")));
    m_saveButton = new QPushButton(QStringLiteral("Save Changes"), footer);
    m_saveButton->setObjectName(QStringLiteral("companySettingsSave"));
    m_saveButton->setAutoDefault(false);
    m_saveButton->setFixedHeight(44);
    m_saveButton->setCursor(Qt::PointingHandCursor);
    m_saveButton->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { background: @navy; color: white; border: none; border-radius: 10px;"
                                               " font-family: Inter; font-size: 14px; font-weight: 600; }"
                                               "QPushButton:disabled { background: @slate300; color: @slate50; }")));
    row->addWidget(m_cancelButton, 1);
    row->addWidget(m_saveButton, 1);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The task handle is dropped and the coroutine runs on by itself. A second click during a save
    // is stopped by m_saving, besides the button being disabled.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { updateCompanyInfo(); });
    return footer;
}

QWidget *CompanySettingsDialog::buildNavItem(const QString &label, int section, QWidget *parent)
{
    auto *item = new QPushButton(label, parent);
    item->setObjectName(QStringLiteral("companyNav%1").arg(section));
    item->setIcon(Icons::icon(kSectionGlyphs.at(section), 18, QColor(Palette::navy)));
    item->setIconSize(QSize(18, 18));
    item->setAutoDefault(false);
    item->setCursor(Qt::PointingHandCursor);
    item->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 10px; padding: 10px 12px;"
                                       " font-family: Inter; font-size: 14px; color: @slate700; background: transparent; }"
                                       "QPushButton:hover { background: @slate100; }")));
    // The section number is captured by value, so each button keeps its own after the loop in
    // buildBody() has moved on.
    connect(item, &QPushButton::clicked, this, [this, section] { scrollToSection(section); });
    return item;
}

// Creates an empty card with icon and title, and registers it in m_sections. The caller adds
// fields to the card's layout, which must stay a QVBoxLayout because the field builders cast to
// that type unchecked.
QWidget *CompanySettingsDialog::buildSectionCard(const QString &title, Icons::Glyph glyph, QWidget *parent)
{
    auto *section = new QFrame(parent);
    // The name uses the list size before the append, so the first card is companySection0,
    // matching its index in m_sections.
    section->setObjectName(QStringLiteral("companySection%1").arg(m_sections.size()));
    // Palette names are resolved first and the object name is filled in afterwards. Selecting by
    // name keeps the border off the frames and labels within the card.
    section->setStyleSheet(Palette::sheet(QStringLiteral("#%1 { background: white; border: 1px solid @slate200; border-radius: 16px; }"))
                               .arg(section->objectName()));
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(20, 18, 20, 20);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *icon = new QLabel(section);
    icon->setObjectName(QStringLiteral("companySectionIcon"));
    icon->setFixedSize(32, 32);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::pixmap(glyph, 18, QColor(Palette::navy)));
    icon->setStyleSheet(Palette::sheet(QStringLiteral("background: @navyMist; border-radius: 8px;")));
    head->addWidget(icon);
    head->addWidget(plain(title, Palette::sheet(QStringLiteral("font-family: Inter; font-size: 16px; font-weight: 700; color: @slate900;")),
                          section),
                    1);
    col->addLayout(head);
    m_sections.append(section);
    return section;
}

// Adds a label and line edit to the layout of the given card and registers the edit under its
// server member name. The card may be any widget whose layout is a QVBoxLayout, as the
// abbreviation and currency columns show.
QLineEdit *CompanySettingsDialog::buildTextField(const QString &member, const QString &label, const QString &hint,
                                                 QWidget *card, bool readOnly, const QString &readOnlyHint)
{
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(8);
    labelRow->addWidget(fieldLabel(label, card));
    if (readOnly)
        labelRow->addWidget(badge(QStringLiteral("Read Only"), Palette::sheet(QStringLiteral("@amber100")), Palette::sheet(QStringLiteral("@amber800")), card));
    labelRow->addStretch(1);
    auto *edit = new QLineEdit(card);
    edit->setObjectName(QStringLiteral("field_") + member);
    // A read-only field that the record leaves empty shows the reason it cannot be edited instead
    // of an input hint.
    edit->setPlaceholderText(readOnly ? readOnlyHint : hint);
    edit->setMinimumHeight(40);
    edit->setStyleSheet(kFieldStyle);
    if (readOnly) {
        edit->setReadOnly(true);
        // Keeps Tab and mouse clicks from giving focus to a field that accepts no input.
        edit->setFocusPolicy(Qt::NoFocus);
    }
    // form() and applyForm() look fields up by this exact string and use the result without a null
    // test, so renaming a member here means renaming it there too.
    m_lines.insert(member, edit);
    auto *box = new QVBoxLayout;
    box->setSpacing(6);
    box->addLayout(labelRow);
    box->addWidget(edit);
    col->addLayout(box);
    return edit;
}

// Same contract as buildTextField(), but for multi-line text, which is registered in m_texts
// instead of m_lines.
QPlainTextEdit *CompanySettingsDialog::buildTwoLineField(const QString &member, const QString &label, const QString &hint,
                                                         QWidget *card)
{
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    col->addWidget(fieldLabel(label, card));
    auto *edit = new QPlainTextEdit(card);
    edit->setObjectName(QStringLiteral("field_") + member);
    edit->setPlaceholderText(hint);
    // Tab moves on to the next field instead of inserting a tab character into the address or
    // slogan.
    edit->setTabChangesFocus(true);
    edit->setStyleSheet(kFieldStyle);
    const int line = edit->fontMetrics().lineSpacing();
    // Room for two lines plus 28 pixels for border, padding and margins: a line spacing of 17
    // gives 62. Only the visible height is limited; longer text scrolls.
    edit->setFixedHeight(2 * line + 28);
    m_texts.insert(member, edit);
    col->addWidget(edit);
    return edit;
}

// The combo box holds lower-case keys as item data, while m_showHeader holds the text that is
// saved. The two are kept apart so that a loaded value goes back unchanged unless the user picks
// an entry.
void CompanySettingsDialog::buildShowHeaderDropdown(QWidget *card)
{
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(8);
    labelRow->addWidget(fieldLabel(QStringLiteral("Show Header on Receipts"), card));
    labelRow->addWidget(badge(QStringLiteral("Yes/No"), Palette::sheet(QStringLiteral("@sky100")), Palette::sheet(QStringLiteral("@sky700")), card));
    labelRow->addStretch(1);
    col->addLayout(labelRow);
    m_showHeaderBox = new QComboBox(card);
    m_showHeaderBox->setObjectName(QStringLiteral("field_show_header"));
    m_showHeaderBox->setMinimumHeight(40);
    // A form field like the text boxes around it.
    m_showHeaderBox->setProperty("variant", QStringLiteral("field"));
    QFont boxFont = m_showHeaderBox->font();
    boxFont.setPixelSize(14);
    m_showHeaderBox->setFont(boxFont);
    m_showHeaderBox->addItem(QStringLiteral("Yes - Show Header"), QStringLiteral("yes"));
    m_showHeaderBox->addItem(QStringLiteral("No - Hide Header"), QStringLiteral("no"));
    // Only a choice of the user changes the stored text ("Yes" or "No").
    connect(m_showHeaderBox, &QComboBox::activated, this, [this](int index) {
        // The key is capitalised to get the stored form: "yes" becomes "Y" plus "es", so "Yes".
        const QString value = m_showHeaderBox->itemData(index).toString();
        m_showHeader = value.left(1).toUpper() + value.mid(1);
    });
    col->addWidget(m_showHeaderBox);
    col->addWidget(plain(QStringLiteral("Controls whether company details appear at the top of receipts"),
                         Palette::sheet(QStringLiteral("font-family: Inter; font-size: 11px; color: @slate400;")), card));
}

// Builds the five cards in section order. That order sets their numbers in m_sections, which the
// rail relies on, so a new card needs a title and a glyph at the same position in the two lists.
QWidget *CompanySettingsDialog::buildForm()
{
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("companySettingsForm"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport, which is why the horizontal scroll bar
    // can stay off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setProperty("variant", QStringLiteral("plain"));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("companySettingsContent"));
    content->setStyleSheet(Palette::sheet(QStringLiteral("#companySettingsContent { background: @paper; }")));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(16);

    QWidget *basic = buildSectionCard(kSectionTitles.at(0), kSectionGlyphs.at(0), content);
    buildTextField(QStringLiteral("company_name"), QStringLiteral("Company Name"), QString(), basic, true,
                   QStringLiteral("Company name is read-only"));
    buildTextField(QStringLiteral("custom_company_full_name"), QStringLiteral("Custom Company Full Name"),
                   QStringLiteral("Display name for receipts"), basic);
    {
        // Abbreviation and currency share a row.
        auto *basicCol = static_cast<QVBoxLayout *>(basic->layout());
        auto *pair = new QWidget(basic);
        auto *pairRow = new QHBoxLayout(pair);
        pairRow->setContentsMargins(0, 0, 0, 0);
        pairRow->setSpacing(12);
        // Each half gets a vertical layout of its own because buildTextField() appends to the
        // layout of whatever widget it is given as card.
        auto *left = new QWidget(pair);
        left->setLayout(new QVBoxLayout);
        left->layout()->setContentsMargins(0, 0, 0, 0);
        auto *right = new QWidget(pair);
        right->setLayout(new QVBoxLayout);
        right->layout()->setContentsMargins(0, 0, 0, 0);
        buildTextField(QStringLiteral("abbr"), QStringLiteral("Abbreviation"), QStringLiteral("e.g., NUVEX"), left);
        buildTextField(QStringLiteral("currency"), QStringLiteral("Currency"), QStringLiteral("e.g., UGX, USD"), right);
        pairRow->addWidget(left, 1);
        pairRow->addWidget(right, 1);
        basicCol->addWidget(pair);
    }
    buildTextField(QStringLiteral("country"), QStringLiteral("Country"), QStringLiteral("Enter country"), basic);
    buildTextField(QStringLiteral("domain"), QStringLiteral("Domain"), QString(), basic, true,
                   QStringLiteral("Domain cannot be changed"));
    buildShowHeaderDropdown(basic);
    col->addWidget(basic);

    QWidget *customers = buildSectionCard(kSectionTitles.at(1), kSectionGlyphs.at(1), content);
    m_customer = new DefaultCustomerField(this, customers);
    m_customer->lineEdit()->setStyleSheet(kFieldStyle);
    customers->layout()->addWidget(m_customer);
    col->addWidget(customers);

    QWidget *documents = buildSectionCard(kSectionTitles.at(2), kSectionGlyphs.at(2), content);
    // The list reports its notices through this callback, which passes their text, duration and
    // error flag on to the application's notifier.
    m_documents = new DocumentTitleList(
        [this](const DocumentTitleEditor::Notice &n) {
            Notifier::Options o;
            o.durationMs = n.durationMs;
            o.isError = n.isError;
            m_ctx.notifier.show(n.text, o);
        },
        documents);
    documents->layout()->addWidget(m_documents);
    col->addWidget(documents);

    QWidget *contact = buildSectionCard(kSectionTitles.at(3), kSectionGlyphs.at(3), content);
    buildTextField(QStringLiteral("mobile_nos"), QStringLiteral("Phone Numbers"),
                   QStringLiteral("Enter phone numbers (comma separated)"), contact);
    QLineEdit *email = buildTextField(QStringLiteral("email"), QStringLiteral("Email Address"),
                                      QStringLiteral("info@yourcompany.com"), contact);
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    buildTwoLineField(QStringLiteral("address"), QStringLiteral("Business Address"),
                      QStringLiteral("Enter your full business address"), contact);
    col->addWidget(contact);

    QWidget *branding = buildSectionCard(kSectionTitles.at(4), kSectionGlyphs.at(4), content);
    buildTwoLineField(QStringLiteral("slogan"), QStringLiteral("Footer Message / Slogan"),
                      QStringLiteral("Thank you for your patronage"), branding);
    col->addWidget(branding);
    // Takes up spare height when the viewport is taller than the form, so the cards stay at the
    // top and are not stretched apart.
    col->addStretch(1);

    // The scroll area takes ownership of the content widget, which was created without a parent.
    m_scroll->setWidget(content);
    // The customer field moves with the content, so any scrolling, including the animated jump
    // from the rail, closes its suggestions.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_customer)
            m_customer->hideSuggestions();
    });
    return m_scroll;
}

// Returns null for an index outside the built sections, so callers have to test the result.
QWidget *CompanySettingsDialog::sectionCard(int index) const
{
    return index >= 0 && index < m_sections.size() ? m_sections.at(index) : nullptr;
}

void CompanySettingsDialog::scrollToSection(int index)
{
    QWidget *section = sectionCard(index);
    if (!section || !m_scroll)
        return;
    // To where the section really starts, so that the rail lands on its title
    // whatever the sections' heights.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // The cards are direct children of the scrolled content, so y() is already a scroll position.
    // Subtracting 20 leaves a gap above the card and takes the first one, at y 20, to 0. The clamp
    // matters for the last sections: a card at y 900 with a bar maximum of 600 scrolls to 600.
    const int target = std::clamp(section->y() - 20, bar->minimum(), bar->maximum());
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(500);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    // The animation deletes itself when it ends; the dialog as its parent removes it if the dialog
    // goes first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- State ----------------------------------------------------------------------

CompanySettingsForm CompanySettingsDialog::form() const
{
    // Reads the controls as they stand, without trimming or checking. Each key must have been
    // registered by buildForm(), since value() returns null for an unknown one.
    CompanySettingsForm f;
    f.companyName = m_lines.value(QStringLiteral("company_name"))->text();
    f.customCompanyFullName = m_lines.value(QStringLiteral("custom_company_full_name"))->text();
    f.abbr = m_lines.value(QStringLiteral("abbr"))->text();
    f.currency = m_lines.value(QStringLiteral("currency"))->text();
    f.country = m_lines.value(QStringLiteral("country"))->text();
    f.domain = m_lines.value(QStringLiteral("domain"))->text();
    // Taken from the member and not from the combo box, so a loaded text other than exactly "Yes"
    // or "No" survives a save in which the user did not touch the choice.
    f.showHeader = m_showHeader;
    f.defaultCustomer = m_customer->defaultCustomer();
    f.mobileNos = m_lines.value(QStringLiteral("mobile_nos"))->text();
    f.email = m_lines.value(QStringLiteral("email"))->text();
    f.address = m_texts.value(QStringLiteral("address"))->toPlainText();
    f.slogan = m_texts.value(QStringLiteral("slogan"))->toPlainText();
    f.docInfo = m_documents->entries();
    return f;
}

// The counterpart of form(): it overwrites every control, so anything typed before is lost. A
// field added to one of the two methods must be added to the other, or a save would not send back
// what was loaded.
void CompanySettingsDialog::applyForm(const CompanySettingsForm &f)
{
    m_lines.value(QStringLiteral("company_name"))->setText(f.companyName);
    m_lines.value(QStringLiteral("custom_company_full_name"))->setText(f.customCompanyFullName);
    m_lines.value(QStringLiteral("abbr"))->setText(f.abbr);
    m_lines.value(QStringLiteral("currency"))->setText(f.currency);
    m_lines.value(QStringLiteral("country"))->setText(f.country);
    m_lines.value(QStringLiteral("domain"))->setText(f.domain);
    m_lines.value(QStringLiteral("mobile_nos"))->setText(f.mobileNos);
    m_lines.value(QStringLiteral("email"))->setText(f.email);
    m_texts.value(QStringLiteral("address"))->setPlainText(f.address);
    m_texts.value(QStringLiteral("slogan"))->setPlainText(f.slogan);
    m_showHeader = f.showHeader;
    // Setting the index from code does not emit activated, so m_showHeader keeps the loaded text.
    // If no entry matches, findData() returns -1 and the box shows no selection.
    m_showHeaderBox->setCurrentIndex(m_showHeaderBox->findData(f.showHeaderChoice()));
    m_customer->setChosenCustomer(f.defaultCustomer);
    m_documents->setEntries(f.docInfo);
    // setText() leaves the cursor at the end, which would show only the tail of a long value;
    // going back to 0 shows its beginning. The const view avoids detaching the hash during the
    // loop.
    for (QLineEdit *e : std::as_const(m_lines))
        e->setCursorPosition(0);
}

// Derives the visible state entirely from the flags and leaves the record fields alone, so it can
// be called at any time and repeatedly. Code that changes m_loadState, m_saving or
// m_customersLoading has to call it afterwards.
void CompanySettingsDialog::refresh()
{
    switch (m_loadState) {
    case LoadState::Loading:
        m_stack->setCurrentIndex(LoadingPage);
        break;
    case LoadState::Failed:
        m_loadErrorText->setText(m_loadError);
        m_stack->setCurrentIndex(FailedPage);
        break;
    case LoadState::Loaded:
        m_stack->setCurrentIndex(FormPage);
        break;
    }
    // Both conditions are needed: the first keeps an unfilled form from being posted, the second
    // prevents a second save while one is running.
    m_saveButton->setEnabled(m_loadState == LoadState::Loaded && !m_saving);
    m_saveButton->setText(m_saving ? QStringLiteral("Saving...") : QStringLiteral("Save Changes"));
    m_customer->setCustomersLoading(m_customersLoading);
}

// --- Server work ----------------------------------------------------------------

QCoro::Task<> CompanySettingsDialog::fetchCurrentCompanyInfo()
{
    // At most one load runs at a time, so an additional retry returns here without sending a
    // request.
    if (m_loadInFlight)
        co_return;
    // The dialog may be destroyed while the request is out. The QPointer lives in the coroutine's
    // own frame and becomes null in that case, whereas this would dangle.
    QPointer<CompanySettingsDialog> self(this);
    m_loadInFlight = true;
    m_loadState = LoadState::Loading;
    refresh();

    CompanySettings::Endpoint ep = endpoint();
    const CompanySettings::LoadResult loaded = co_await CompanySettings::fetchCurrentCompanyInfo(std::move(ep));
    // The null test has to come first, because isOpen() reads a member of the dialog. Past this
    // point the members may be used until the next wait.
    if (!self || !self->isOpen())
        co_return;
    // Cleared for success and failure alike; otherwise the retry button would have no effect after
    // a failed load.
    m_loadInFlight = false;
    if (loaded.loaded()) {
        applyForm(loaded.form);
        m_loadState = LoadState::Loaded;
    } else {
        // Set before refresh(), which copies the text to the failure page. The controls are not
        // filled on this path, and the save button stays disabled.
        m_loadError = loaded.error;
        m_loadState = LoadState::Failed;
    }
    refresh();
}

QCoro::Task<> CompanySettingsDialog::fetchCustomers()
{
    if (!isOpen())
        co_return;
    QPointer<CompanySettingsDialog> self(this);
    m_customersLoading = true;
    refresh();

    // Lets the service ask during its own work whether the dialog is still open. The QPointer is
    // copied into the check, so self remains usable here after the wait.
    std::function<bool()> isOpenNow = openCheck(self, &m_closed);
    const CompanySettings::CustomerList list =
        co_await CompanySettings::fetchCustomers(m_ctx.api, &m_ctx.notifier, std::move(isOpenNow));
    if (!self || !self->isOpen())
        co_return;
    // With any other status the field keeps the customers it had, and the rest of the form stays
    // usable.
    if (list.status == CompanySettings::CustomerList::Status::Loaded)
        m_customer->setCustomers(list.customers);
    // Ends the loading display whatever the status was, so the field does not go on waiting after
    // a failure.
    m_customersLoading = false;
    refresh();
}

QCoro::Task<> CompanySettingsDialog::updateCompanyInfo()
{
    // Only a loaded record may be saved: the form is otherwise empty, and the
    // save posts the whole record.
    if (m_saving || m_loadState != LoadState::Loaded)
        co_return;
    QPointer<CompanySettingsDialog> self(this);
    // Set before the first wait, so a second call made while the request is out returns at the
    // test above.
    m_saving = true;
    refresh();

    // The context holds plain pointers to objects that belong to the application context and not
    // to the dialog, so they do not depend on the dialog staying open during the save.
    CompanySettings::SaveContext context;
    context.company = &m_ctx.company;
    context.auth = &m_ctx.auth;
    context.notifier = &m_ctx.notifier;
    context.isOpen = openCheck(self, &m_closed);
    CompanySettings::Endpoint ep = endpoint();
    // The body is a snapshot taken before the wait. Text typed while the request is running is not
    // part of it.
    QJsonObject body = form().saveBody();
    const CompanySettings::SaveResult saved =
        co_await CompanySettings::updateCompanyInfo(std::move(ep), std::move(body), std::move(context));
    if (!self || !self->isOpen())
        co_return;
    // Reset before the result is examined, so a failed save also gives the button back its text
    // and enabled state.
    m_saving = false;
    refresh();
    // If the record was not stored, the dialog stays open with the user's entries in place, ready
    // for another attempt.
    if (!saved.stored())
        co_return;

    // The callback is copied to the coroutine's frame because it may close or even destroy the
    // dialog, and m_onSaved would then vanish while it is being executed.
    const std::function<void()> onSaved = m_onSaved;
    if (onSaved)
        onSaved();
    // Checked once more since the callback has run in between. accept() is called only on a dialog
    // that still exists and has not been closed already.
    if (self && self->isOpen())
        accept();
}

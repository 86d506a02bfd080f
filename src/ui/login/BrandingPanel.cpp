#include "ui/login/BrandingPanel.h"
#include "ui/style/Icons.h"

#include "core/AppContext.h"
#include "ui/login/LoginStyle.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/login/Pill.h"
#include "core/platform/Clock.h"
#include "core/platform/Notifier.h"
#include "core/storage/Settings.h"
#include "core/platform/UrlLauncher.h"
#include "ui/style/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QVBoxLayout>

// Outside any namespace, as Q_INIT_RESOURCE requires: the logo lives in the
// resources of this static library. Registering twice is harmless.
static void initLogoResource()
{
    // A linker may drop the resource data of a static library when nothing refers to it; this call
    // is that reference, and it registers the data.
    Q_INIT_RESOURCE(resources);
}

using namespace LoginStyle;
using G = Icons::Glyph;

namespace {

// The translucent rounded tile with the logo, or a white glyph without it,
// drawn moved up or down by the float within room of its own.
class LogoTile : public QWidget
{
public:
    static constexpr int kTile = 96;
    // Room above and below the tile, in pixels. It must be no smaller than the largest offset of
    // the animation, which is 8, or the tile would be cut off at the ends of its travel.
    static constexpr int kTravel = 8;

    LogoTile(const QPixmap &logo, const qreal *offset, QWidget *parent)
        : QWidget(parent)
        , m_logo(logo)
        , m_offset(offset)
    {
        // 96 wide and 96 + 2 * 8 = 112 high; the widget stays put and just the drawing moves
        // inside it.
        setFixedSize(kTile, kTile + 2 * kTravel);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // At offset -8 the tile's top is at 0, at rest it is at 8, and at +8 it is at 16 with the
        // bottom edge exactly at 112.
        const QRectF tile(0, kTravel + *m_offset, kTile, kTile);
        p.setPen(QPen(Palette::withAlpha(Palette::white, 60), 1));
        p.setBrush(Palette::withAlpha(Palette::white, 38));
        // Moved in by half a pixel, so the one-pixel outline falls within the tile instead of
        // across its edge.
        p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
        // Leaves a square of 72 by 72 for the logo, which is stretched to fill it, so the picture
        // should be square. The glyph is moved in by another 8 on each side, to 56 by 56.
        const QRectF inner = tile.adjusted(12, 12, -12, -12);
        if (!m_logo.isNull())
            p.drawPixmap(inner, m_logo, m_logo.rect());
        else
            Icons::paint(p, G::Store, inner.adjusted(8, 8, -8, -8), Qt::white);
    }

private:
    QPixmap m_logo;
    // Points at the panel's m_floatOffset, read afresh on each paint. The panel therefore only has
    // to change the number and call update(), and the number must stay in place as long as the
    // tile can paint.
    const qreal *m_offset;
};

// The font is set through setFont and the sheet sets only colours, so the two do not compete. The
// transparent background lets the panel's gradient show through.
QLabel *text(const QString &s, int size, QFont::Weight weight, const QString &color, QWidget *parent)
{
    auto *l = new QLabel(s, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(LoginStyle::typeface(size, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return l;
}

} // namespace

// The pills are added in this order, and the colour marks entries that belong together. A new
// feature needs just a new line here.
QList<BrandingPanel::Feature> BrandingPanel::features()
{
    return {
        {G::Sync, QStringLiteral("Offline/Online Sync"), kNavy},
        {G::People, QStringLiteral("Multi-User Access"), kNavy},
        {G::Card, QStringLiteral("Credit Management"), kNavy},
        {G::Branch, QStringLiteral("Multi-Branch Support"), kNavy},
        {G::Chart, QStringLiteral("Real-Time Analytics"), kNavy},
        {G::Book, QStringLiteral("Customer Ledger"), kOrange},
        {G::Book, QStringLiteral("Supplier Ledger"), kOrange},
        {G::Receipt, QStringLiteral("Accounts Receivable"), kOrange},
        {G::Receipt, QStringLiteral("Accounts Payable"), kOrange},
        {G::Box, QStringLiteral("Procurement"), kSky},
        {G::Box, QStringLiteral("Inventory Control"), kSky},
        {G::Report, QStringLiteral("Purchase Orders"), kSky},
        {G::People, QStringLiteral("Supplier Management"), kSky},
        {G::Receipt, QStringLiteral("Expense Tracking"), kOrange},
        {G::Chart, QStringLiteral("Cost Analysis"), kOrange},
        {G::Sync, QStringLiteral("Cash Flow Management"), kOrange},
        {G::ShieldCheck, QStringLiteral("Role-Based Access"), kGreen},
        {G::Lock, QStringLiteral("Data Security"), kGreen},
        {G::Person, QStringLiteral("User Permissions"), kGreen},
        {G::Report, QStringLiteral("Financial Reports"), kBlue},
        {G::Chart, QStringLiteral("Performance Dashboards"), kBlue},
        {G::History, QStringLiteral("Audit Trails"), kBlue},
        {G::People, QStringLiteral("Customer Management"), kNavy},
        {G::Star, QStringLiteral("Loyalty Programs"), kNavy},
        {G::Chat, QStringLiteral("Customer Communications"), kNavy},
    };
}

BrandingPanel::BrandingPanel(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("brandingPanel"));
    // Tells Qt not to clear the background first, so paintEvent has to cover the whole panel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Half of the page whatever its contents: they wrap or clip instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(56, 48, 56, 32);
    col->setSpacing(0);

    // Must come before the pixmap is loaded: without the registered resource the logo would be
    // null and the tile would fall back to the glyph.
    initLogoResource();
    const QPixmap logo(QString::fromLatin1(kLogoPath));
    m_logoLoaded = !logo.isNull();
    // The tile gets the address of the offset, not its value, and so follows the animation.
    m_logoTile = new LogoTile(logo, &m_floatOffset, this);
    m_logoTile->setObjectName(QStringLiteral("logoTile"));
    col->addWidget(m_logoTile, 0, Qt::AlignLeft);
    col->addSpacing(12);

    col->addWidget(text(QStringLiteral("NUVEX Pos"), 40, QFont::ExtraBold, QStringLiteral("white"), this));
    col->addSpacing(4);
    col->addWidget(text(QStringLiteral("Enterprise Retail Management"), 17, QFont::Medium,
                        Palette::sheet(QStringLiteral("@white/0.8")), this));
    col->addSpacing(16);
    auto *accent = new QFrame(this);
    accent->setFixedSize(56, 4);
    accent->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(rgb(kOrange)));
    col->addWidget(accent);
    col->addSpacing(16);
    auto *description = text(
        QStringLiteral("Complete business management powerhouse — seamlessly handling over-the-counter sales, credit "
                       "sales with automated tracking, real-time inventory stock levels, expense management, and "
                       "multi-branch operations."),
        14, QFont::Normal, Palette::sheet(QStringLiteral("@white/0.7")), this);
    // With word wrap the text grows downwards when the panel is narrow; on a wide one its lines
    // stop at 620 pixels.
    description->setWordWrap(true);
    description->setMaximumWidth(620);
    col->addWidget(description);
    col->addSpacing(24);

    auto *pills = new QWidget(this);
    pills->setObjectName(QStringLiteral("featurePills"));
    auto *flow = new FlowLayout(pills, 8, 8);
    flow->setDropRowsThatDoNotFit(true);
    for (const Feature &f : features())
        flow->addWidget(new Pill(f.glyph, f.label, f.color, Pill::Style::Filled, pills));
    // The pills take the free space, which pushes the contacts to the bottom;
    // rows that do not fit in a low window are left out.
    pills->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    col->addWidget(pills, 1);
    col->addSpacing(24);

    Settings fallback;
    const Settings &settings = ctx.settings;
    auto *contactRow = new QWidget(this);
    contactRow->setObjectName(QStringLiteral("contactPills"));
    auto *contacts = new FlowLayout(contactRow, 10, 10);
    // Height-for-width makes the column ask how tall the row is at its actual width, so the
    // contact pills get the room for a second line when they wrap.
    QSizePolicy contactPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    contactPolicy.setHeightForWidth(true);
    contactRow->setSizePolicy(contactPolicy);
    // The captions are read from the settings once, here, while the address behind a pill is read
    // again at each click.
    Pill *phone = buildContactPill(G::Phone, settings.supportPhoneDisplay(), kGreen);
    phone->setObjectName(QStringLiteral("contactPhone"));
    Pill *email = buildContactPill(G::Email, settings.supportEmail(), kSky);
    email->setObjectName(QStringLiteral("contactEmail"));
    Pill *web = buildContactPill(G::Globe, settings.supportWebsiteHost(), kOrange);
    web->setObjectName(QStringLiteral("contactWebsite"));
    contacts->addWidget(phone);
    contacts->addWidget(email);
    contacts->addWidget(web);
    col->addWidget(contactRow);
    col->addSpacing(14);

    m_footer = text(QString(), 11, QFont::Normal, Palette::sheet(QStringLiteral("@white/0.55")), this);
    m_footer->setObjectName(QStringLiteral("brandingFooter"));
    col->addWidget(m_footer);
    // Gives the footer its first text; showEvent repeats this later.
    refreshFooter();

    // −8 to +8 in 4 s and back, easing in and out each way.
    m_float = new QVariantAnimation(this);
    // One loop runs from 0 to 2 in 8 seconds, without end: the first half is the way down, the
    // second half the way back.
    m_float->setDuration(8000);
    m_float->setStartValue(0.0);
    m_float->setEndValue(2.0);
    m_float->setLoopCount(-1);
    connect(m_float, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        static const QEasingCurve ease(QEasingCurve::InOutSine);
        // Folds the second half back onto the first, so that 1.5 becomes 0.5. The loop thus ends
        // where it began, and there is no jump on the restart.
        const qreal t = v.toReal() <= 1.0 ? v.toReal() : 2.0 - v.toReal();
        // Maps the eased 0 to 1 onto -8 to +8: after 2 s the value is 0.5 and the offset 0, after
        // 4 s it is +8, after 6 s 0 again and after 8 s -8.
        m_floatOffset = -8.0 + 16.0 * ease.valueForProgress(t);
        m_logoTile->update();
    });
    // Started after the connection is made, so the first value already reaches the handler.
    m_float->start();
}

qreal BrandingPanel::floatOffset() const
{
    return m_floatOffset;
}

// Makes a clickable pill for the contact row. A glyph other than phone, email or globe gives a
// pill that does nothing when clicked, so a new kind of contact needs a branch here as well.
Pill *BrandingPanel::buildContactPill(Icons::Glyph glyph, const QString &label, const QColor &color)
{
    auto *pill = new Pill(glyph, label, color, Pill::Style::Tinted, this);
    // The pill's glyph decides what it opens.
    connect(pill, &Pill::clicked, this, [this, glyph] {
        if (glyph == G::Phone)
            launchPhone();
        else if (glyph == G::Email)
            launchEmail();
        else if (glyph == G::Globe)
            launchWebsite();
    });
    return pill;
}

QUrl BrandingPanel::phoneUrl() const
{
    Settings fallback;
    const Settings &s = m_ctx.settings;
    // Uses the dialling form of the number; the pill's caption shows the separate display form.
    return QUrl(QStringLiteral("tel:") + s.supportPhoneDial());
}

QUrl BrandingPanel::emailUrl() const
{
    Settings fallback;
    const Settings &s = m_ctx.settings;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(s.supportEmail());
    // The subject is percent-encoded beforehand, since a raw "&" or "#" would end it early: "Help
    // & info" becomes "Help%20%26%20info". Strict mode then takes the query as already encoded.
    url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(s.supportEmailSubject())),
                 QUrl::StrictMode);
    return url;
}

QUrl BrandingPanel::websiteUrl() const
{
    Settings fallback;
    const Settings &s = m_ctx.settings;
    return QUrl(s.supportWebsite());
}

void BrandingPanel::launchPhone()
{
    launch(phoneUrl(), false, QStringLiteral("Could not launch phone dialer"));
}

void BrandingPanel::launchEmail()
{
    launch(emailUrl(), false, QStringLiteral("Could not launch email client"));
}

void BrandingPanel::launchWebsite()
{
    // The website is the one target opened with `external` true; phone and email pass false.
    launch(websiteUrl(), true, QStringLiteral("Could not launch website"));
}

// Common end of the three launch methods. open is tried only when canOpen agrees, and a no from
// either one shows the same single notice.
void BrandingPanel::launch(const QUrl &url, bool external, const QString &failure)
{
    // A desktop cannot tell beforehand whether a handler exists, so a refused
    // hand-over counts as "cannot be opened" too.
    const bool opened = m_ctx.urls.canOpen(url) && m_ctx.urls.open(url, external);
    if (!opened)
        m_ctx.notifier.error(failure);
}

void BrandingPanel::refreshFooter()
{
    Settings fallback;
    const Settings &s = m_ctx.settings;
    // The year comes from the application's clock, so the line follows whatever time that clock
    // gives.
    const int year = m_ctx.clock.now().date().year();
    // The vendor name goes in last, so a percent sign in it cannot be taken for a place marker.
    m_footer->setText(QStringLiteral("© %1 %2. All rights reserved.").arg(year).arg(s.vendorName()));
}

void BrandingPanel::showEvent(QShowEvent *event)
{
    // A panel that was built earlier and is shown again in a new year, or after the vendor name
    // has changed, gets the right line.
    refreshFooter();
    QWidget::showEvent(event);
}

// Fills the full rectangle, as WA_OpaquePaintEvent demands; a gap left here would show stale
// pixels. The gradient runs from navy at the top left to blue at the bottom right.
void BrandingPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, kNavy);
    g.setColorAt(1, kBlue);
    p.fillRect(rect(), g);
}

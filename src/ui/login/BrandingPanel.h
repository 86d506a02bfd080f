#pragma once

#include "ui/style/Icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

struct AppContext;
class Pill;
class QLabel;
class QVariantAnimation;

// The left half of a wide sign-in screen: logo, product name, description,
// feature pills and the support contacts.
class BrandingPanel : public QWidget
{
    Q_OBJECT
public:
    struct Feature
    {
        Icons::Glyph glyph;
        QString label;
        QColor color;
    };
    static QList<Feature> features();
    static constexpr const char *kLogoPath = ":/logo_nuvex.png";

    explicit BrandingPanel(AppContext &ctx, QWidget *parent = nullptr);

    // The support targets, built from the settings.
    QUrl phoneUrl() const;
    QUrl emailUrl() const;
    QUrl websiteUrl() const;

    // Hand a contact to the system; a refusal shows an error notification.
    void launchPhone();
    void launchEmail();
    void launchWebsite();

    bool logoLoaded() const { return m_logoLoaded; }
    qreal floatOffset() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Pill *buildContactPill(Icons::Glyph glyph, const QString &text, const QColor &color);
    void launch(const QUrl &url, bool external, const QString &failure);
    void refreshFooter();

    AppContext &m_ctx;
    QWidget *m_logoTile;
    qreal m_floatOffset = 0.0;
    QVariantAnimation *m_float;
    QLabel *m_footer;
    bool m_logoLoaded = false;
};

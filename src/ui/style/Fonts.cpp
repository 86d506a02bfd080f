/*
 * Registers the bundled font files once and hands out family names and ready-made fonts.
 * registerFonts() fills one shared record with the names Qt reports for the files; the family
 * getters read that record, and outfit() and poppins() build their fonts from it. Before
 * registration the getters return the preset names.
 */
#include "ui/style/Fonts.h"

#include "core/platform/Logging.h"

#include <QFontDatabase>
#include <QStringList>

// Outside any namespace, as Q_INIT_RESOURCE requires: keeps the resources of
// this static library linked in.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

struct Registered
{
    bool done = false;
    bool ok = true;
    QString outfit = QStringLiteral("Outfit");
    QString poppins = QStringLiteral("Poppins");
};

Registered &registered()
{
    static Registered r;
    return r;
}

// Returns the first family name found in the file. On failure it clears *ok but never sets it, so
// one bad file among several keeps the overall result false.
QString addFont(const QString &path, bool *ok)
{
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) {
        *ok = false;
        qCWarning(lcMain).noquote() << LogSym::Warn << "Font not registered:" << path;
        return {};
    }
    return families.first();
}

} // namespace

namespace Fonts {

bool registerFonts()
{
    Registered &r = registered();
    if (r.done)
        return r.ok;
    // Set before loading, so a failed run is not repeated: later calls return the stored result.
    r.done = true;
    initResources();
    const QStringList weights{QStringLiteral("Regular"), QStringLiteral("Medium"), QStringLiteral("SemiBold"),
                              QStringLiteral("Bold")};
    for (const QString &w : weights) {
        const QString outfit = addFont(QStringLiteral(":/fonts/Outfit-%1.ttf").arg(w), &r.ok);
        // The last weight that loads decides the name; if none does, the preset stays.
        if (!outfit.isEmpty())
            r.outfit = outfit;
        const QString poppins = addFont(QStringLiteral(":/fonts/Poppins-%1.ttf").arg(w), &r.ok);
        if (!poppins.isEmpty())
            r.poppins = poppins;
    }
    // Inter is not bundled, so its absence is logged without changing the result.
    if (!QFontDatabase::families().contains(interFamily()))
        qCWarning(lcMain).noquote() << LogSym::Warn << "Inter is not installed (package fonts-inter)";
    qCInfo(lcMain).noquote() << (r.ok ? LogSym::Ok : LogSym::Warn) << "Fonts registered:" << r.outfit << "/" << r.poppins;
    return r.ok;
}

QString outfitFamily()
{
    return registered().outfit;
}

QString poppinsFamily()
{
    return registered().poppins;
}

QString interFamily()
{
    return QStringLiteral("Inter");
}

QFont outfit(int pixelSize, QFont::Weight weight)
{
    QFont f(outfitFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont poppins(int pixelSize, QFont::Weight weight)
{
    QFont f(poppinsFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

} // namespace Fonts

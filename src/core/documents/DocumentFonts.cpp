/*
 * Registers four bundled font files with Qt's font database and answers with the family name that
 * Qt reports for them.
 */
#include "core/documents/DocumentFonts.h"

#include "core/platform/Logging.h"

#include <QFontDatabase>
#include <QStringList>

namespace DocumentFonts {

QString family()
{
    // The initialiser runs on the first call only and later calls return the stored name, so a
    // face that fails to register is logged once.
    static const QString registered = [] {
        QString name;
        for (const char *file : {":/fonts/Poppins-Regular.ttf", ":/fonts/Poppins-Medium.ttf", ":/fonts/Poppins-SemiBold.ttf",
                                 ":/fonts/Poppins-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (families.isEmpty())
                qCWarning(lcMain).noquote() << LogSym::Warn << "Document font not registered:" << file;
            else if (name.isEmpty())
                name = families.constFirst();
        }
        return name.isEmpty() ? QStringLiteral("Poppins") : name;
    }();
    return registered;
}

} // namespace DocumentFonts

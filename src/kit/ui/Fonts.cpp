/*
 * Turns face names such as "Family-Bold" into fonts, using the font files bundled in the
 * application's resources. parse splits the name into family and weight, and both public methods
 * look the family up in a set that is filled once, on first use. That first use needs a running
 * QGuiApplication, because it registers the files with QFontDatabase.
 */
#include "kit/ui/Fonts.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QSet>
#include <cmath>
#include <mutex>

namespace kit {
namespace {
// Family names of the faces loaded from the resources.
const QSet<QString> &loadedFamilies()
{
    static const QSet<QString> families = [] {
        QSet<QString> found;
        QDirIterator it(QStringLiteral(":/drovel/fonts"), {QStringLiteral("*.woff"), QStringLiteral("*.ttf"),
                                                           QStringLiteral("*.otf")});
        while (it.hasNext()) {
            const int id = QFontDatabase::addApplicationFont(it.next());
            // A negative id means the file could not be loaded; it is skipped and its family stays
            // unavailable.
            if (id >= 0)
                for (const QString &f : QFontDatabase::applicationFontFamilies(id))
                    found.insert(f);
        }
        return found;
    }();
    return families;
}

struct Face {
    QString family;
    QFont::Weight weight = QFont::Normal;
};

Face parse(const QString &name)
{
    static const QList<std::pair<QString, QFont::Weight>> weights{
        {QStringLiteral("ExtraLight"), QFont::ExtraLight}, {QStringLiteral("Light"), QFont::Light},
        {QStringLiteral("Regular"), QFont::Normal},        {QStringLiteral("Medium"), QFont::Medium},
        {QStringLiteral("SemiBold"), QFont::DemiBold},     {QStringLiteral("Bold"), QFont::Bold}};
    Face face{name, QFont::Normal};
    const int dash = name.indexOf(QLatin1Char('-'));
    // "Some-SemiBold" gives family "Some" at DemiBold. An unknown style such as "Some-Wide" keeps
    // the family at normal weight, and a name with no dash, or with a leading one, is taken whole
    // as the family.
    if (dash > 0) {
        face.family = name.left(dash);
        const QString style = name.mid(dash + 1);
        for (const auto &[word, weight] : weights)
            if (style == word)
                face.weight = weight;
    }
    return face;
}
} // namespace

bool Fonts::isAvailable(const QString &faceName)
{
    // Only the family is checked, so a loaded family counts as available for any weight.
    return loadedFamilies().contains(parse(faceName).family);
}

QFont Fonts::font(const QString &faceName, double size)
{
    const Face face = parse(faceName);
    // A family that is not loaded falls back to the application's default font, still with the
    // requested weight and size.
    QFont f = loadedFamilies().contains(face.family) ? QFont(face.family) : QFont();
    f.setWeight(face.weight);
    // A point of the screens' design is one logical pixel here.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return f;
}

} // namespace kit

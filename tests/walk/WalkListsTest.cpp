// The list moment asks twice what a screen asks as it opens when its path fills a list: every request
// the app sends with a list's ticket must be one of those paths, or a new list goes unjudged.
#include "Walk.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

namespace drovel::test {
namespace {

QString readSource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(WalkLists, EveryRequestAskedForAListIsAskedTwiceByTheWalk)
{
    const QString src = QStringLiteral(DROVEL_SOURCE_DIR "/src");
    // The catalogue's names and their paths.
    QMap<QString, QString> paths;
    static const QRegularExpression named(QStringLiteral("inline const QString (\\w+) = QStringLiteral\\(\"([^\"]+)\"\\);"));
    for (auto it = named.globalMatch(readSource(src + QStringLiteral("/net/APIPaths.h"))); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        paths.insert(m.captured(1), m.captured(2));
    }
    ASSERT_FALSE(paths.isEmpty());
    // Each ticket given to a request, with the catalogue path it is sent on: the last one named in
    // the lines before it (a search beside the platform names none, and is not the walk's).
    static const QRegularExpression ticket(QStringLiteral("\\.forList\\("));
    static const QRegularExpression path(QStringLiteral("api::(\\w+)"));
    int sites = 0;
    QDirIterator files(src, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString text = readSource(file);
        for (auto it = ticket.globalMatch(text); it.hasNext();) {
            const qsizetype at = it.next().capturedStart();
            const QStringList before = text.left(at).split(QLatin1Char('\n'));
            const QString window = before.mid(std::max<qsizetype>(0, before.size() - 12)).join(QLatin1Char('\n'));
            QString name;
            for (auto p = path.globalMatch(window); p.hasNext();)
                name = p.next().captured(1);
            if (name.isEmpty())
                continue;
            ++sites;
            const QString where = QStringLiteral("%1:%2").arg(file.mid(src.size() + 1)).arg(before.size());
            ASSERT_TRUE(paths.contains(name)) << qPrintable(where) << ": api::" << qPrintable(name) << " is not in the catalogue";
            EXPECT_TRUE(listPaths().contains(paths.value(name)))
                << qPrintable(where) << " asks " << qPrintable(paths.value(name))
                << " for a list, and the walk's list moment does not ask it twice";
        }
    }
    EXPECT_GE(sites, 1);
}

} // namespace
} // namespace drovel::test

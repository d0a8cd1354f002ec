/*
 * Checks the helpers that turn outside data into local file names, links, date patterns and
 * tutorial steps. File names pass through one cleaning step before they are joined to a folder,
 * and saving an image also drops its entry from the shared image cache. Links depend on the stored
 * navigation setting or on the session profile, so the tests set these first and then compare the
 * exact text. The tutorial tests fill the shared task lists and ask repeatedly, because asking for
 * a step also uses it up.
 */
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"

#include "kit/core/Paths.h"
#include "kit/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

QImage solid(Qt::GlobalColor color)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Replaces the whole profile, so fields from an earlier call do not linger.
void useProfile(const QJsonObject &json)
{
    Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(json);
}
} // namespace

TEST(Files, FoldersAreMadeOnFirstUseInsideTheDocumentsFolder)
{
    const QString images = kit::Paths::documents() + "/Image";
    // Has to come before the first path is requested, since asking for a path is what creates the
    // folder.
    EXPECT_FALSE(QDir(images).exists());
    EXPECT_EQ(Singleton::imageFilePath("a.jpg"), images + "/a.jpg");
    EXPECT_TRUE(QDir(images).exists());
    // With the folder already there, the call gives the same path again.
    EXPECT_EQ(Singleton::imageFilePath("a.jpg"), images + "/a.jpg");
    EXPECT_EQ(Singleton::agentFilePath("note.m4a"), kit::Paths::documents() + "/DrovelAgent/note.m4a");
}

// Slashes and backslashes become underscores, control and invisible characters are removed, and
// outer spaces are trimmed. In "../../etc/passwd" the three slashes turn into underscores and give
// ".._.._etc_passwd"; the dots may stay, because without a separator they no longer lead to a
// parent folder. Visible letters of other scripts are kept, so Hebrew names and real Hangul
// letters survive while Hangul fillers go.
TEST(Files, NamesFromOutsideBecomeOneSafePathComponent)
{
    const struct {
        QString raw;
        QString expected;
    } cases[] = {
        {"photo 1.jpg", "photo 1.jpg"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"dir\\file.png", "dir_file.png"},
        {"a\tb\nc\u0001.pdf", "abc.pdf"},
        {"  spaced.jpg  ", "spaced.jpg"},
        {"résumé.pdf", "résumé.pdf"},
        // Direction controls would show the name reversed ("cod.exe" as "exe.doc").
        {"invoice\u202Ecod.exe", "invoicecod.exe"},
        {"\u202Areport\u202C.pdf", "report.pdf"},
        {"a\u202Bb\u202Dc\u2066d\u2067e\u2068f\u2069.txt", "abcdef.txt"},
        {"mark\u200E\u200F\u061C.png", "mark.png"},
        {"\u05E9\u05DC\u05D5\u05DD.pdf", "\u05E9\u05DC\u05D5\u05DD.pdf"},
        // Every format character and line or paragraph break goes, as the direction marks do: a
        // name shows what it holds.
        {"zero\u200Bwidth\u200C\u200D.pdf", "zerowidth.pdf"},
        {"soft\u00ADhyphen\u2060\uFEFF.pdf", "softhyphen.pdf"},
        {"mongolian\u180Evowel.png", "mongolianvowel.png"},
        {"line\u2028break\u2029.txt", "linebreak.txt"},
        {"tag\U000E0041\U000E007F.pdf", "tag.pdf"},
        {"family\U0001F468\u200D\U0001F469.jpg", "family\U0001F468\U0001F469.jpg"},
        // Characters drawn as nothing that are not format characters: a grapheme joiner, Hangul
        // fillers, a variation selector, a Khmer inherent vowel.
        {"a\u034Fb\u115Fc\u3164d\uFFA0e.pdf", "abcde.pdf"},
        {"heart\u2764\uFE0F\uFE00.png", "heart\u2764.png"},
        {"khmer\u17B4\u17B5\u1160.txt", "khmer.txt"},
        {"\U000E0100select\U0001D173.pdf", "select.pdf"},
        {"\u1100\u1161.pdf", "\u1100\u1161.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Singleton::safeFileName(c.raw), c.expected) << c.raw.toStdString();

    // These names have nothing usable left after cleaning, or mean the current or parent folder.
    // They get a made-up name instead, since an empty one would point at the folder itself.
    for (const QString empty : {"", "..", ".", "\n\t", "   ", "\u202E\u202C", "\u200B\u2028\u00AD", "\u3164\u115F\uFFA0"}) {
        const QString made = Singleton::safeFileName(empty);
        EXPECT_TRUE(made.startsWith("file-")) << empty.toStdString();
        EXPECT_EQ(Singleton::safeFileName(empty), made) << "the same name each time";
        // Cleaning a cleaned name changes nothing, so a name that passes through the helper twice
        // still finds its file.
        EXPECT_EQ(Singleton::safeFileName(made), made);
    }
    // The made-up name depends on the raw name, which keeps two unusable names from sharing one
    // file.
    EXPECT_NE(Singleton::safeFileName(".."), Singleton::safeFileName("."));

    // The limit is in bytes, not characters: 300 letters of two UTF-8 bytes and four bytes of
    // extension make 604. The cut is taken from the stem, so the file type stays readable.
    const QString longName = QString(300, QChar(u'é')) + ".jpg";
    const QString fitted = Singleton::safeFileName(longName);
    EXPECT_LE(fitted.toUtf8().size(), 255);
    EXPECT_TRUE(fitted.endsWith(".jpg"));

    // Whatever the name, the file stays in its folder.
    const QString path = Singleton::agentFilePath("../../outside.pdf");
    EXPECT_EQ(QFileInfo(path).absolutePath(), kit::Paths::documents() + "/DrovelAgent");
}

TEST(Files, SavingAnImageReplacesTheFileAndItsCacheEntry)
{
    auto &cache = NetworkingHelper::shared().allImagesCache;
    EXPECT_EQ(Singleton::saveImageAsJPEG("a.jpg", solid(Qt::red)), "a.jpg");
    const QString path = Singleton::imageFilePath("a.jpg");
    QImageReader first(path);
    EXPECT_EQ(first.format(), "jpeg");
    EXPECT_EQ(first.size(), QSize(32, 32));

    // The cache is filled by hand before the save, so its absence afterwards shows that the save
    // removed it. Without that, readers would go on getting the red picture.
    cache.setObject("a.jpg", solid(Qt::red));
    Singleton::saveImageAsJPEG("a.jpg", solid(Qt::blue));
    EXPECT_FALSE(cache.object("a.jpg")) << "the stale cached image is dropped";
    const QImage back(path);
    // JPEG is lossy, so the blue channel is compared with a threshold rather than with 255.
    EXPECT_GT(qBlue(back.pixel(16, 16)), 200);

    // An image with no JPEG form removes the old file and writes nothing.
    cache.setObject("a.jpg", solid(Qt::red));
    // The name is returned even though nothing was written, so callers cannot take it as a sign of
    // success.
    EXPECT_EQ(Singleton::saveImageAsJPEG("a.jpg", QImage()), "a.jpg");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(cache.object("a.jpg"));

    // The returned name is the cleaned one. It differs from the argument here, and it is the name
    // the file has on disk.
    EXPECT_EQ(Singleton::saveImageAsJPEG("../b.jpg", solid(Qt::red)), ".._b.jpg");
    EXPECT_TRUE(QFile::exists(kit::Paths::documents() + "/Image/.._b.jpg"));
    // Deleting cleans the name in the same way, so the raw name reaches the file that was saved
    // under it.
    Singleton::deleteImageFile("../b.jpg");
    EXPECT_FALSE(QFile::exists(kit::Paths::documents() + "/Image/.._b.jpg"));
    // Deleting a file that does not exist has to pass quietly.
    Singleton::deleteImageFile("missing.jpg");
}

TEST(Links, NavigationAppAndItsLinks)
{
    const struct {
        std::optional<qint64> navigationMap;
        const char *name;
        const char *link;
    } cases[] = {
        {std::nullopt, "Google Map", "comgooglemaps://?daddr=30.5,76.25&directionsmode=driving"},
        {0, "Google Map", "comgooglemaps://?daddr=30.5,76.25&directionsmode=driving"},
        {1, "Waze", "waze://?ll=30.5,76.25&navigate=yes"},
        {2, "Apple Map", "waze://?ll=30.5,76.25&navigate=yes"},
    };
    for (const auto &c : cases) {
        // Clears the value of the case before, so that the first case really runs without a
        // setting.
        defaults().remove(keys::navigationMap);
        if (c.navigationMap)
            defaults().setInteger(keys::navigationMap, *c.navigationMap);
        EXPECT_EQ(Singleton::navigationAppName(), c.name);
        EXPECT_EQ(Singleton::navigationURLString("driving", 30.5, 76.25), c.link);
    }
    // The text "1" is not converted to the integer 1, which would have chosen Waze; the default
    // applies.
    defaults().setString(keys::navigationMap, "1");
    EXPECT_EQ(Singleton::navigationAppName(), "Google Map") << "a value that is not an integer";
    // Whole coordinates keep one decimal, so 77 is written as 77.0, and negative ones keep their
    // sign.
    EXPECT_EQ(Singleton::navigationURLString("walking", -33.9, 77), "comgooglemaps://?daddr=-33.9,77.0&directionsmode=walking");

    // The first pair is the start and the second the destination, latitude before longitude in
    // both. Zero is a valid coordinate and is written out as 0.0.
    EXPECT_EQ(Singleton::webDirectionsURLString(28.6139, 77, 0, 0.5, "bicycling"),
              "https://maps.google.com/maps?saddr=28.6139,77.0&daddr=0.0,0.5&mode=bicycling");
}

TEST(Links, TravelModeFollowsTheVehicle)
{
    auto &s = Singleton::shared();
    EXPECT_EQ(s.directionsMode(), "driving") << "no profile";
    const std::pair<const char *, const char *> cases[] = {
        {"3", "bicycling"}, {"5", "walking"}, {"1", "driving"}, {"2", "driving"}, {"4", "driving"}, {"6", "driving"}};
    // The profile carries the vehicle type as text. Types 3 and 5 have their own mode, and the
    // other listed types fall back to driving.
    for (const auto &[type, mode] : cases) {
        useProfile({{"transport_type", type}});
        EXPECT_EQ(s.directionsMode(), mode) << type;
    }
}

TEST(Links, PhoneLinksKeepOnlyWhatAPhoneNumberHas)
{
    EXPECT_EQ(Singleton::telURLString("5 5"), QString("tel:55"));
    EXPECT_EQ(Singleton::telURLString("+1 (555) 010-0*2#,3"), QString("tel:+1(555)010-0*2#,3"));
    EXPECT_EQ(Singleton::telURLString("555.010.0199"), QString("tel:555.010.0199"));
    // What survives is 555, the dot from the host name and the final 1, which gives 555.1. The
    // line break, slashes, letters and query signs are gone, so the text cannot add a second
    // address to the link.
    EXPECT_EQ(Singleton::telURLString("555\n//evil.example?x=1"), QString("tel:555.1"));
    // Digits of other scripts are converted to ASCII digits rather than dropped.
    EXPECT_EQ(Singleton::telURLString("٠١٢"), QString("tel:012"));
    // Without a single usable character there is no link at all, rather than a bare "tel:".
    EXPECT_FALSE(Singleton::telURLString("call me"));
    EXPECT_FALSE(Singleton::telURLString(""));
    // A raw # would begin the fragment of a URL and cut the number short, so it is encoded as %23
    // and the ",3" after it stays part of the number.
    EXPECT_EQ(Singleton::telURL("+1 (555) 010-0*2#,3")->toString(QUrl::FullyEncoded), "tel:+1(555)010-0*2%23,3");
    EXPECT_TRUE(Singleton::telURL("+1 555")->isValid());
    EXPECT_FALSE(Singleton::telURL("call me"));
}

TEST(Links, AllDigitNumbersStayNumbersInTheLink)
{
    // A number read as a link's host is an IPv4 address below 2^32 ("5550101" is 0.84.176.21).
    const std::pair<const char *, const char *> cases[] = {
        {"5550101", "5550101"},
        {"+1 555 0100", "+15550100"},
        {"2125550100", "2125550100"},
        {"4294967295", "4294967295"},
        {"4294967296", "4294967296"},
        {"+442079460000", "+442079460000"},
        {"00442079460000", "00442079460000"},
        {"0", "0"},
    };
    // The cases sit on both sides of the IPv4 range: 4294967295 is the last value that fits in 32
    // bits and 4294967296 the first that does not. Leading zeros and a plus sign must survive as
    // well.
    for (const auto &[phone, number] : cases) {
        const QString expected = QStringLiteral("tel:") + number;
        // Roads that take the link as it is, and roads that read its text.
        const std::optional<QUrl> link = Singleton::telURL(phone);
        const std::optional<QString> text = Singleton::telURLString(phone);
        ASSERT_TRUE(link && text) << phone;
        for (const QUrl &url : {*link, QUrl(*text)}) {
            EXPECT_TRUE(url.isValid()) << phone;
            EXPECT_EQ(url.scheme(), "tel") << phone;
            // The number has to be in the path. As a host it could be rewritten as an address, and
            // a different number would be dialled.
            EXPECT_TRUE(url.host().isEmpty()) << phone << " dials " << url.toString().toStdString();
            EXPECT_EQ(url.path().toStdString(), number) << phone;
            EXPECT_EQ(url.toString().toStdString(), expected.toStdString()) << phone;
        }
    }
}

TEST(Links, AttachmentNamesKeepTasksApart)
{
    // Task 12 field 34 and task 123 field 4 no longer share a file.
    EXPECT_EQ(Singleton::attachmentFileName(12, 34, std::nullopt, "m4a"), "12_34.m4a");
    EXPECT_EQ(Singleton::attachmentFileName(123, 4, std::nullopt, "m4a"), "123_4.m4a");
    EXPECT_EQ(Singleton::attachmentFileName(4711, 2, 0, "pdf"), "4711_2_0.pdf");
    EXPECT_EQ(Singleton::attachmentFileName(4711, 2, 0, ""), "4711_2_0");

    // The extension comes from the last dot of the path's final segment, with its case kept. The
    // query is ignored, so "x=1.exe" does not count. An overlong ending such as "gz2345678" or one
    // with an encoded slash gives an empty result, and the caller then names the file without an
    // extension.
    const std::pair<QString, QString> cases[] = {
        {"https://files.example.com/doc/abc-report.final.pdf", "pdf"},
        {"https://files.example.com/doc/scan.PDF", "PDF"},
        {"https://files.example.com/doc/permit.pdf?X-Amz-Signature=ab.cd&x=1.exe", "pdf"},
        {"https://files.example.com/doc/readme", ""},
        {"https://files.example.com/doc/archive.tar.gz2345678", ""},
        {"https://files.example.com/doc/note.p%2Fdf", ""},
        {"https://files.example.com/doc/../../evil.sh", "sh"},
        {"not an address", ""},
    };
    for (const auto &[address, extension] : cases)
        EXPECT_EQ(Singleton::extensionFromAddress(address), extension) << address.toStdString();
}

TEST(Dates, DisplayPatternFollowsTheSessionProfile)
{
    EXPECT_EQ(displayDateFormat(true), "dd MMM yyyy") << "no profile loaded";
    useProfile({{"date_format", "MM/DD/YYYY"}});
    // The capital DD and YYYY of the profile become dd and yyyy, while MM stays for the month.
    // Passing false leaves out the year together with its separator.
    EXPECT_EQ(displayDateFormat(true), "MM/dd/yyyy");
    EXPECT_EQ(displayDateFormat(false), "MM/dd");
    useProfile({{"date_format", "dd-mm-yyyy"}});
    EXPECT_EQ(displayDateFormat(true), "yyyy-MM-dd");
}

TEST(Tutorial, EachStepIsOfferedOnce)
{
    auto &s = Singleton::shared();
    // Has to run before the first question, and the order of the questions below matters too,
    // since steps shown earlier influence later answers.
    s.setUpOnLaunch();
    auto &net = NetworkingHelper::shared();
    EXPECT_EQ(s.shouldShowHomeTutorial(), TUTORIAL_START_POINT::ALL_CLEAR);
    EXPECT_FALSE(s.shouldShowHomeTutorial());

    // One group without tasks is enough to count as new work. ALL_CLEAR was shown before, so the
    // step is ONLY_NEW_TASK; on a fresh start the same list gives NEW_TASK, as the next test
    // shows.
    net.newTaskListArray = {{}};
    EXPECT_EQ(s.shouldShowHomeTutorial(), TUTORIAL_START_POINT::ONLY_NEW_TASK) << "groups count, not tasks";
    EXPECT_FALSE(s.shouldShowHomeTutorial());

    net.newTaskListArray.clear();
    net.dayTasksListArray = {{}};
    EXPECT_EQ(s.shouldShowHomeTutorial(), TUTORIAL_START_POINT::AFTER_ACCEPT);
    EXPECT_FALSE(s.shouldShowHomeTutorial());
    // Both lists are filled now, which on a fresh start would offer FULL_TUTORIAL. After the steps
    // above nothing is left to offer.
    net.newTaskListArray = {{}};
    EXPECT_FALSE(s.shouldShowHomeTutorial()) << "every step shown";
}

TEST(Tutorial, FirstStepsByWhatTheListsHold)
{
    const struct {
        bool day, offered;
        TUTORIAL_START_POINT first;
        std::optional<TUTORIAL_START_POINT> second;
    } cases[] = {
        {false, true, TUTORIAL_START_POINT::NEW_TASK, std::nullopt},
        {true, false, TUTORIAL_START_POINT::ONLY_ASSIGNED, std::nullopt},
        {true, true, TUTORIAL_START_POINT::FULL_TUTORIAL, std::nullopt},
    };
    for (const auto &c : cases) {
        // The settings are emptied before setUpOnLaunch runs, so each case begins like a first
        // launch and not with steps that the case before has used up.
        defaults().removeAll();
        Singleton::shared().setUpOnLaunch();
        auto &net = NetworkingHelper::shared();
        net.dayTasksListArray = c.day ? QList<QList<TaskPtr>>{{}} : QList<QList<TaskPtr>>{};
        net.newTaskListArray = c.offered ? QList<QList<TaskPtr>>{{}} : QList<QList<TaskPtr>>{};
        EXPECT_EQ(Singleton::shared().shouldShowHomeTutorial(), c.first);
        // Asking again with unchanged lists gives nothing, so the first answer has already marked
        // the step as shown.
        EXPECT_EQ(Singleton::shared().shouldShowHomeTutorial(), c.second);
    }
}

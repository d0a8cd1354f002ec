/*
 * Supplies language and country data for lookups and lists. The two tables are built on first use
 * and then shared by reference for the rest of the run; the dial codes are unpacked from one
 * compact text. Finding a language's name and testing whether its code is supported both search
 * the same table, so a row added there serves both. The region list is instead worked out on each
 * call from ICU's country codes and the device's preferred language.
 */
#include "util/CustomDictionaries.h"

#include "kit/core/Device.h"

#include <QJsonValue>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace drovel {
namespace {
// A missing key, a null and a number all give the empty text, so a partial dictionary still builds
// a language entry; a number is not converted to text.
QString textOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
} // namespace

AllSupportedLanguages::AllSupportedLanguages(const QJsonObject &dictionary)
    : code(textOf(dictionary, "code")), name(textOf(dictionary, "name")), localName(textOf(dictionary, "local_name"))
{
}

const QMap<QString, QString> &CustomDictionaries::languageCodes()
{
    // Maps each display name to its code, so the name must be unique: a repeated one would leave a
    // single row. QMap iterates in key order, not in the order written here.
    static const QMap<QString, QString> table{
        {QStringLiteral("中国（北京话）"), QStringLiteral("zh-Hant")},
        {QStringLiteral("čeština"), QStringLiteral("cs")},
        {QStringLiteral("English"), QStringLiteral("en")},
        {QStringLiteral("français"), QStringLiteral("fr")},
        {QStringLiteral("Español"), QStringLiteral("es")},
        {QStringLiteral("Español (Costa Rica)"), QStringLiteral("es-CR")},
        {QStringLiteral("русский"), QStringLiteral("ru")},
        {QStringLiteral("ไทย"), QStringLiteral("th")},
        {QStringLiteral("português (Brazil)"), QStringLiteral("pt-BR")},
        {QStringLiteral("português (Portugal)"), QStringLiteral("pt-PT")},
        {QStringLiteral("العربية"), QStringLiteral("dyo")},
        {QStringLiteral("हिंदी"), QStringLiteral("hi")},
        {QStringLiteral("italiano"), QStringLiteral("it-IT")},
        {QStringLiteral("dansk"), QStringLiteral("da")},
        {QStringLiteral("Nederlands"), QStringLiteral("nl")},
        {QStringLiteral("Pilipino"), QStringLiteral("fil")},
        {QStringLiteral("ქართული"), QStringLiteral("ka")},
        {QStringLiteral("Deutsche"), QStringLiteral("de")},
        {QStringLiteral("ελληνικά"), QStringLiteral("el")},
        {QStringLiteral("bahasa Indonesia"), QStringLiteral("id")},
        {QStringLiteral("日本語"), QStringLiteral("ja")},
        {QStringLiteral("Malay"), QStringLiteral("ms-MY")},
        {QStringLiteral("Kiswahili"), QStringLiteral("sw")},
        {QStringLiteral("Türk"), QStringLiteral("tr")},
        {QStringLiteral("Tiếng Việt"), QStringLiteral("vi")},
        {QStringLiteral("Magyar"), QStringLiteral("hu")},
        {QStringLiteral("한국어"), QStringLiteral("ko")},
    };
    return table;
}

const QMap<QString, QString> &CustomDictionaries::countryDialCodes()
{
    // The lambda runs once, on the first call, and later calls return the finished map.
    static const QMap<QString, QString> table = [] {
        // Key and value pairs; "-" stands for an empty value so the list stays one token per entry.
        static const char *const raw =
            "AC 247 AD 376 AE 971 AF 93 AG 1-268 AI 1-264 AL 355 AM 374 AO 244 AQ - AR 54 AS 1-684 AT 43 "
            "AU 61 AW 297 AX 358-18 AZ 994 "
            "BA 387 BB 1-246 BD 880 BE 32 BF 226 BG 359 BH 973 BI 257 BJ 229 BL 590 BM 1-441 BN 673 BO 591 "
            "BQ 599 BR 55 BS 1-242 BT 975 BV - BW 267 BY 375 BZ 501 "
            "CA 1 CC 61 CD 243 CF 236 CG 242 CH 41 CI 225 CK 682 CL 56 CM 237 CN 86 CO 57 CR 506 CU 53 "
            "CV 238 CW 599 CX 61 CY 357 CZ 420 "
            "DE 49 DJ 253 DK 45 DM 1-767 DO 1-809 DZ 213 "
            "EA 34 EC 593 EE 372 EG 20 EH 212 ER 291 ES 34 ET 251 "
            "FI 358 FJ 679 FK 500 FM 691 FO 298 FR 33 "
            "GA 241 GB 44 GD 1-473 GE 995 GF 594 GG 44-1481 GH 233 GI 350 GL 299 GM 220 GN 224 GP 590 "
            "GQ 240 GR 30 GS - GT 502 GU 1-671 GW 245 GY 592 "
            "HK 852 HM - HN 504 HR 385 HT 509 HU 36 "
            "ID 62 IE 353 IL 972 IM 44-1624 IN 91 IO 246 IQ 964 IR 98 IS 354 IT 39 "
            "JE 44-1534 JM 1-876 JO 962 JP 81 "
            "KE 254 KG 996 KH 855 KI 686 KM 269 KN 1-869 KP 850 KR 82 KW 965 KY 1-345 KZ 7 "
            "LA 856 LB 961 LC 1-758 LI 423 LK 94 LR 231 LS 266 LT 370 LU 352 LV 371 LY 218 "
            "MA 212 MC 377 MD 373 ME 382 MF 590 MG 261 MH 692 MK 389 ML 223 MM 95 MN 976 MO 853 MP 1-670 "
            "MQ 596 MR 222 MS 1-664 MT 356 MU 230 MV 960 MW 265 MX 52 MY 60 MZ 258 "
            "NA 264 NC 687 NE 227 NF 672 NG 234 NI 505 NL 31 NO 47 NP 977 NR 674 NU 683 NZ 64 "
            "OM 968 "
            "PA 507 PE 51 PF 689 PG 675 PH 63 PK 92 PL 48 PM 508 PN 870 PR 1 PS 970 PT 351 PW 680 PY 595 "
            "QA 974 "
            "RE 262 RO 40 RS 381 RU 7 RW 250 "
            "SA 966 SB 677 SC 248 SD 249 SE 46 SG 65 SH 290 SI 386 SJ 47 SK 421 SL 232 SM 378 SN 221 SO 252 "
            "SR 597 SS 211 ST 239 SV 503 SX 599 SY 963 SZ 268 "
            "TC 1-649 TD 235 TF - TG 228 TH 66 TJ 992 TK 690 TL 670 TM 993 TN 216 TO 676 TR 90 TT 1-868 "
            "TV 688 TW 886 TZ 255 "
            "UA 380 UG 256 UM 1 US 1 UY 598 UZ 998 "
            "VA 379 VC 1-784 VE 58 VG 1-284 VI 1-340 VN 84 VU 678 "
            "WF 681 WS 685 "
            "XK - "
            "YE 967 YT 262 "
            "ZA 27 ZM 260 ZW 263";
        QMap<QString, QString> t;
        // The adjacent literals join into one text with nothing between them, so each must end in
        // a blank. Without it, "43 " and "AU " would merge into "43AU", and every later key and
        // value would swap places.
        const QStringList tokens = QString::fromLatin1(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Tokens are taken in pairs: "AG 1-268" stores "1-268" under "AG", and "AQ -" stores an
        // empty text. The i + 1 bound ignores a last token that has no partner.
        for (int i = 0; i + 1 < tokens.size(); i += 2)
            t.insert(tokens[i], tokens[i + 1] == QLatin1String("-") ? QString() : tokens[i + 1]);
        // Two entries carry blanks as they came from the original number plan data.
        t.insert(QStringLiteral("GS"), QStringLiteral("500 "));
        // Splitting at blanks cannot produce a value that contains one, so these are set by hand.
        // This must follow the loop, as insert() replaces the empty value the loop stored for the
        // key.
        t.insert(QStringLiteral("HM"), QStringLiteral(" "));
        return t;
    }();
    return table;
}

std::optional<QString> CustomDictionaries::languageName(const QString &code)
{
    const auto &table = languageCodes();
    // The table is keyed by name, so finding a code means scanning the values. The comparison is
    // exact: "pt-BR" is found, but "pt-br" and "pt" are not. Codes are unique in the table; if two
    // rows shared one, the first name in key order would win.
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it.value() == code)
            return it.key();
    return std::nullopt;
}

bool CustomDictionaries::isSupportedLanguageCode(const QString &code)
{
    // Only a code listed in full counts, with no fallback from region to language: "it-IT" is
    // supported and "it" is not.
    return languageName(code).has_value();
}

QList<RegionLocale> RegionLocale::locales()
{
    // Read on every call and not kept, so the names follow a change of the device's language. "en"
    // stands in only when the device reports no preferred language.
    const auto device = kit::Device::preferredLanguage();
    QString id = QStringLiteral("en");
    if (device) {
        id = device->language;
        if (!device->script.isEmpty())
            id += QLatin1Char('_') + device->script;
        if (!device->region.isEmpty())
            id += QLatin1Char('_') + device->region;
    }
    // The language the names are written in, not a region to be listed: with "fr_FR", Germany
    // appears as "Allemagne".
    const icu::Locale display(id.toUtf8().constData());
    QList<RegionLocale> out;
    // ICU owns this array and ends it with a null pointer, so it must not be freed. The regions
    // keep ICU's order and are not sorted by their translated names.
    for (const char *const *code = icu::Locale::getISOCountries(); code && *code; ++code) {
        // An empty language leaves a locale that carries just the region, which is all
        // getDisplayCountry() needs.
        const icu::Locale region("", *code);
        icu::UnicodeString name;
        region.getDisplayCountry(display, name);
        const QString countryCode = QString::fromLatin1(*code);
        // The length is passed because ICU's buffer need not end in a null character; QString
        // copies the units, so the text outlives name.
        QString countryName(reinterpret_cast<const QChar *>(name.getBuffer()), name.length());
        // A region the display language cannot name keeps its code as the name.
        out.append({countryCode, countryName.isEmpty() ? countryCode : countryName});
    }
    return out;
}

QString carrierCountryCode()
{
    return kit::Device::carrierCountryCode();
}

} // namespace drovel

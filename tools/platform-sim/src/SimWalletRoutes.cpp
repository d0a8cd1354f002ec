// The agent's wallet, made up day by day from the date alone: the same day always gives the same
// transactions. Amounts come as numbers or as decimal texts, as the platform sends both; some
// reference ids repeat and some are empty.
#include "PlatformSim.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <memory>
#include <QJsonArray>
#include <QJsonObject>
#include <QTime>

namespace drovel::sim {
namespace {

// Scatters the bits of a number, so that neighbouring days or indexes give unrelated values. It
// has no state, and unsigned overflow simply wraps, which is what makes the results repeatable
// from run to run.
quint32 mix(quint32 x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Builds the answer for a bad request: the 400 stands in the JSON body, next to an empty data
// object, so a reader finds the same three keys as in a successful reply.
SimReply refused(const QString &message)
{
    return SimReply::json({{"status", 400}, {"message", message}, {"data", QJsonObject()}});
}

// The index into these lists is r % 5 for descriptions and r / 5 % 4 for remarks, so a list that
// changes length needs its divisor changed too. Dividing by 5 first keeps the remark independent
// of the chosen description.
const char *const descriptions[] = {"Task earning", "Cash collected", "Tip from customer", "Fuel allowance", ""};
const char *const remarks[] = {"", "Settled weekly", "", "Adjusted by office"};

// The day's transactions, in the order the platform lists them. A day's seed picks 1 to 6.
QList<QJsonObject> dayTransactions(const QDate &day)
{
    // The Julian day number is the only input, so a day's list can be rebuilt on each request
    // instead of being stored.
    const quint32 seed = mix(quint32(day.toJulianDay()));
    const int count = 1 + int(seed % 6);
    QList<QJsonObject> list;
    for (int i = 0; i < count; ++i) {
        // Each position gets its own random value from the day's seed; the fields below take
        // different remainders of this one number.
        const quint32 r = mix(seed + quint32(i) * 7919U);
        const qint64 cents = 100 + qint64(r % 9900); // 1.00 to 99.99
        // Working in whole cents avoids rounding, and the second part is padded to two digits:
        // 1205 cents become "12.05", not "12.5".
        const QString amount = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
        // The second and third share a reference id; the last of a full day has none.
        const QString reference = i == count - 1 && count == 6 ? QString() : QStringLiteral("ORD-%1").arg(4000 + int(r % 500));
        // The hours run 8, 10, 12 and so on up to 18 for the sixth entry, so the list is in time
        // order and the hour stays valid. A count above eight would pass midnight and give an
        // invalid time.
        const QTime time(8 + i * 2, int(r % 60), int(r / 60 % 60), 0);
        // The id is the day number with the position as its last digit, which keeps ids unique
        // across days as long as a day has at most ten entries. Every third entry goes to wallet
        // type 2, the others to type 1.
        QJsonObject transaction{{"id", qint64(day.toJulianDay()) * 10 + i},
                                {"reference_id", reference},
                                {"transaction_type", int(r % 2) + 1},
                                {"wallet_type", i % 3 == 2 ? 2 : 1},
                                {"description", QString::fromLatin1(descriptions[r % 5])},
                                {"remarks", QString::fromLatin1(remarks[r / 5 % 4])},
                                {"creation_datetime", day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
                                                          + time.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char('Z')}};
        // The form depends on the position, not on chance: the first, third and fifth amounts are
        // numbers, the second, fourth and sixth are texts. Any day with two or more entries
        // therefore shows both.
        if (i % 2)
            transaction.insert(QStringLiteral("amount"), amount);
        else
            transaction.insert(QStringLiteral("amount"), amount.toDouble());
        list << transaction;
    }
    // The copy has to wait until both entries exist. It cannot overwrite the empty reference,
    // which only occurs at index 5 of a six-entry day.
    if (list.size() >= 3)
        list[2].insert(QStringLiteral("reference_id"), list[1].value(QStringLiteral("reference_id")));
    return list;
}

// Answers for a single day: it checks the parameters, rebuilds that day's list and filters it. The
// session plays no part, so every agent sees the same wallet.
SimReply agentWallet(const RecordedRequest &r, PlatformSim &)
{
    const QString start = r.parameters.value(QStringLiteral("starting_date")).toString();
    const QDate day = QDate::fromString(start, QStringLiteral("yyyy-MM-dd"));
    // The two dates are compared as texts, so a period longer than one day is refused. A missing
    // start date reads as an empty text and fails the validity test.
    if (!day.isValid() || r.parameters.value(QStringLiteral("ending_date")).toString() != start)
        return refused(QStringLiteral("Invalid date"));
    // The time zone must be a JSON number, but its value does not shift the day or the times.
    if (!r.parameters.value(QStringLiteral("timezone")).isDouble())
        return refused(QStringLiteral("Invalid timezone"));
    // Zero means no filter. A missing value gives zero, and so does one sent as a text, because
    // toInt() converts only JSON numbers.
    const int walletType = r.parameters.value(QStringLiteral("wallet_type")).toInt(0);
    const int transactionType = r.parameters.value(QStringLiteral("transaction_type")).toInt(0);
    QJsonArray history;
    // Both filters must match when both are given. The total below is counted after filtering, so
    // it equals the number of entries returned.
    for (const QJsonObject &transaction : dayTransactions(day)) {
        if (walletType && transaction.value(QStringLiteral("wallet_type")).toInt() != walletType)
            continue;
        if (transactionType && transaction.value(QStringLiteral("transaction_type")).toInt() != transactionType)
            continue;
        history.append(transaction);
    }
    // The balances are fixed and are not the sum of the transactions. They cover a fraction, a
    // text with three decimals and a whole number, so a reader has to cope with each form.
    const QJsonArray balances{
        QJsonObject{{"wallet_type", 1}, {"wallet_balance", 250.5}, {"wallet_name", QStringLiteral("WALLET")}},
        QJsonObject{{"wallet_type", 2}, {"wallet_balance", QStringLiteral("75.255")}, {"wallet_name", QStringLiteral("CREDITS")}},
        QJsonObject{{"wallet_type", 4}, {"wallet_balance", 42}, {"wallet_name", QStringLiteral("HOURLY EARNINGS")}}};
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("Success")},
                           {"data", QJsonObject{{"total_count", history.size()},
                                                {"wallet_balance", balances},
                                                {"transaction_history", history}}}});
}

// Both the end of the paging loop and the reported total come from this number, so they cannot
// drift apart.
constexpr int transferCount = 10;

// The agent's transfers, newest first, in every form the platform sends: amounts as numbers or
// texts, job ids as texts or numbers, the transferred flag as a Bool, a number or a text.
QJsonObject transfer(int index)
{
    // The index alone decides the entry, so a transfer looks the same whichever page it is fetched
    // on. Amounts run from 5.00 to 204.99.
    const quint32 r = mix(quint32(index) + 101U);
    const qint64 cents = 500 + qint64(r % 20000);
    // Indexes 0, 1 and 2 say yes as true, 1 and "1"; index 3 says no as "0", and the pattern then
    // repeats. The same remainder of 3 sets the failure text below, so the two conditions must
    // change together.
    const QJsonValue transferred = index % 4 == 0 ? QJsonValue(true) : index % 4 == 1 ? QJsonValue(1)
                                 : index % 4 == 2 ? QJsonValue(QStringLiteral("1")) : QJsonValue(QStringLiteral("0"));
    // Each step goes one day back, which is what puts the newest first: index 9 lies nine days
    // before index 0.
    const QDate day = QDate(2026, 12, 14).addDays(-index);
    QJsonObject entry{{"creation_datetime", day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T14:05:00.000Z")},
                      {"is_transfered", transferred},
                      {"currency", QStringLiteral("usd")},
                      {"stripe_response", index % 4 == 3 ? QStringLiteral("Insufficient platform balance") : QString()}};
    // Odd entries carry the amount as a text with two decimals, even ones as a number. The job id
    // below does the reverse, so each entry mixes one text with one number.
    entry.insert(QStringLiteral("amount"), index % 2 ? QJsonValue(QString::number(double(cents) / 100, 'f', 2))
                                                     : QJsonValue(double(cents) / 100));
    entry.insert(QStringLiteral("job_id"), index % 2 ? QJsonValue(qint64(880000 + index)) : QJsonValue(QString::number(880000 + index)));
    return entry;
}

SimReply transferHistory(const RecordedRequest &r, PlatformSim &)
{
    const QJsonValue offsetValue = r.parameters.value(QStringLiteral("offset"));
    const QJsonValue limitValue = r.parameters.value(QStringLiteral("limit"));
    // A negative offset must be stopped here, because the loop below starts at it and would make
    // up transfers with negative indexes.
    if (!offsetValue.isDouble() || !limitValue.isDouble() || offsetValue.toInt() < 0 || limitValue.toInt() < 1)
        return refused(QStringLiteral("Invalid offset or limit"));
    QJsonArray page;
    // Stops at whichever comes first, the end of the list or a full page: offset 8 with limit 5
    // gives entries 8 and 9. An offset of 10 or more is no error; it gives an empty page with the
    // total still 10.
    for (int i = offsetValue.toInt(); i < transferCount && page.size() < limitValue.toInt(); ++i)
        page.append(transfer(i));
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("Success")},
                           {"data", QJsonObject{{"total_count", transferCount}, {"transfer_history", page}}}});
}

// The payout log: a few payouts a day, made up from the date; every third pending, every fifth failed.
QList<QJsonObject> dayPayouts(const QDate &day)
{
    // Adding 7 after the first mix separates the payouts from the same day's wallet transactions,
    // which start from the unshifted value.
    const quint32 seed = mix(quint32(day.toJulianDay()) + 7U);
    QList<QJsonObject> list;
    // The seed gives none to four payouts, so some days are empty and callers must accept an empty
    // list.
    for (int i = 0; i < int(seed % 5); ++i) {
        const quint32 r = mix(seed + quint32(i) * 131U);
        const int status = i % 5 == 4 ? 3 : i % 3 == 2 ? 2 : 1;
        // The id is a text and the job id a number, both ending in the payout's position. The job
        // id keeps only the last five digits of the day number, so 2461000 with position 2 gives
        // 610002.
        QJsonObject payout{{"id", QString::number(day.toJulianDay() * 10 + i)},
                           {"job_id", qint64(day.toJulianDay() % 100000) * 10 + i},
                           {"status", status},
                           {"statusMessage", status == 1 ? QString() : status == 2 ? QStringLiteral("Awaiting bank confirmation")
                                                                                   : QStringLiteral("Beneficiary account closed")},
                           {"creation_datetime", day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T%1:%2:00.000Z")
                                                     .arg(9 + i * 2, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0'))}};
        // Gives 2.00 to 301.99; as with the transactions, even positions send it as a number and
        // odd ones as a text with two decimals.
        const double amount = double(200 + r % 30000) / 100.0;
        payout.insert(QStringLiteral("amount"), i % 2 ? QJsonValue(QString::number(amount, 'f', 2)) : QJsonValue(amount));
        list << payout;
    }
    return list;
}

SimReply payoutLog(const RecordedRequest &r, PlatformSim &)
{
    const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime start = QDateTime::fromString(r.parameters.value(QStringLiteral("starting_datetime")).toString(), pattern);
    const QDateTime end = QDateTime::fromString(r.parameters.value(QStringLiteral("ending_datetime")).toString(), pattern);
    const QJsonValue offset = r.parameters.value(QStringLiteral("offset"));
    const QJsonValue limit = r.parameters.value(QStringLiteral("limit"));
    // Both times must match the pattern exactly, and start may equal end. A limit of zero or less
    // is not refused; it gives an empty page.
    if (!start.isValid() || !end.isValid() || end < start || !offset.isDouble() || !limit.isDouble() || offset.toInt() < 0)
        return refused(QStringLiteral("Invalid period"));
    QList<QJsonObject> all;
    // Days are taken whole: a period from 23:00 to 01:00 the next day brings all the payouts of
    // both dates. The complete list is built before paging because the total needs its size, so
    // the cost grows with the length of the period, not with the page.
    for (QDate day = start.date(); day <= end.date(); day = day.addDays(1))
        all << dayPayouts(day);
    QJsonArray page;
    for (int i = offset.toInt(); i < all.size() && page.size() < limit.toInt(); ++i)
        page.append(all.at(i));
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("Success")},
                           {"data", QJsonObject{{"total_count", all.size()}, {"transaction_history", page}}}});
}

// The payout method registered by each session; a session starts with a bank account.
struct PayoutMethods {
    // Guards byToken. The struct does not lock by itself, so every handler must hold this while it
    // reads or changes the map.
    QMutex mutex;
    QHash<QString, QJsonObject> byToken;
    // Call with the mutex held, since even a read may insert the default account. The default is
    // given only to a token with no entry at all; a deleted method keeps its entry and so does not
    // turn back into the bank account.
    QJsonObject of(const QString &token)
    {
        if (!byToken.contains(token))
            byToken.insert(token, QJsonObject{{"transferMode", 2},
                                              {"beneficiaryAccount", QStringLiteral("000123456789")},
                                              {"beneficiaryIFSC", QStringLiteral("HDFC0001234")},
                                              {"beneficiaryPhoneNo", QStringLiteral("9876543210")},
                                              {"entity_id", 77},
                                              {"entity_type", 1}});
        return byToken.value(token);
    }
};

// The Stripe Connect account of each session: none until registered; then the provider wants the
// address and an identity document until both arrive, and verifies the account once they have.
struct StripeAccounts {
    // Guards both the map and the counter, and is held by the handlers, not by the struct.
    QMutex mutex;
    QHash<QString, QJsonObject> byToken;
    // Numbers the account ids across all sessions. It only goes up, so an id is not handed out
    // again after a deletion.
    int next = 1;
};

// Turns the flat stored record into the nested reply. What is still needed and the status are
// worked out afresh on each call and never stored, so they cannot disagree with the record.
// Callers hold the lock or pass a copy.
QJsonObject stripeData(const QJsonObject &account)
{
    // The key is absent until a document has been uploaded, and an absent value reads as false.
    const bool documentIn = account.value(QStringLiteral("document")).toBool();
    const QJsonObject address = account.value(QStringLiteral("address")).toObject();
    // A missing address reads as an empty object, so a new account lists all four parts and then
    // the document. With only city and state given, line1, postal_code and the document remain.
    QJsonArray needed;
    for (const char *part : {"city", "line1", "postal_code", "state"})
        if (address.value(QLatin1String(part)).toString().isEmpty())
            needed.append(QStringLiteral("legal_entity.address.") + QLatin1String(part));
    if (!documentIn)
        needed.append(QStringLiteral("legal_entity.verification.document"));
    // Built after the list of needed fields is complete, because the verification status depends
    // on whether that list is empty.
    QJsonObject entity{{"first_name", account.value(QStringLiteral("first_name"))},
                       {"last_name", account.value(QStringLiteral("last_name"))},
                       {"type", account.value(QStringLiteral("type"))},
                       {"dob", account.value(QStringLiteral("dob"))},
                       {"email", account.value(QStringLiteral("email"))},
                       {"phone", account.value(QStringLiteral("phone"))},
                       {"address", QJsonObject{{"city", address.value(QStringLiteral("city")).toString()},
                                               {"line1", address.value(QStringLiteral("line1")).toString()},
                                               {"postal_code", address.value(QStringLiteral("postal_code")).toString()},
                                               {"state", address.value(QStringLiteral("state")).toString()}}},
                       // The status comes as a text, as the platform sometimes sends it.
                       {"verification", QJsonObject{{"status", needed.isEmpty() ? QStringLiteral("1") : QStringLiteral("2")}}}};
    // Only companies get these two fields. The tax id itself is not sent back, just 1 or 0 for
    // whether there is one.
    if (account.value(QStringLiteral("type")).toString() == QLatin1String("company")) {
        entity.insert(QStringLiteral("business_name"), account.value(QStringLiteral("business_name")));
        entity.insert(QStringLiteral("business_tax_id"), account.value(QStringLiteral("business_tax_id")).toString().isEmpty() ? 0 : 1);
    }
    // The stored number is complete, but only its last four characters leave in the reply:
    // "000123456789" is shown as "6789".
    const QString number = account.value(QStringLiteral("account_number")).toString();
    return {{"account_id", account.value(QStringLiteral("account_id"))},
            {"bank_details", QJsonObject{{"account_number", number.right(4)},
                                         {"country", account.value(QStringLiteral("country"))},
                                         {"currency", account.value(QStringLiteral("currency")).toString().toLower()},
                                         {"routing_number", account.value(QStringLiteral("routing_number"))}}},
            {"fields_needed", needed},
            {"legal_entity", entity}};
}

} // namespace

// Makes the handlers and the two stores they share. Each call creates fresh stores, so two sets of
// routes do not see each other's accounts.
QList<PlatformSim::Route> walletRoutes(const PlatformSim &)
{
    // Each handler captures its own copy of this pointer, which keeps the store alive after this
    // function has returned.
    auto stripe = std::make_shared<StripeAccounts>();
    // The access token is the key to both stores; it is what separates one session's accounts from
    // another's.
    const auto tokenOf = [](const RecordedRequest &r) { return r.parameters.value(QStringLiteral("access_token")).toString(); };
    const PlatformSim::Handler stripeDetails = [stripe, tokenOf](const RecordedRequest &r, PlatformSim &) {
        // The lock covers the check and the read together, so the account cannot be deleted
        // between them.
        QMutexLocker lock(&stripe->mutex);
        if (!stripe->byToken.contains(tokenOf(r)))
            return SimReply::json({{"status", 202}, {"message", QStringLiteral("No payout account yet")}, {"data", QJsonObject()}});
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Success")}, {"data", stripeData(stripe->byToken.value(tokenOf(r)))}});
    };
    // Checks the input before it takes the lock, then stores a whole new account, so a refused
    // request uses up no account number.
    const PlatformSim::Handler registerStripe = [stripe, tokenOf](const RecordedRequest &r, PlatformSim &) {
        const auto text = [&r](const char *key) { return r.parameters.value(QLatin1String(key)).toString(); };
        const QString type = text("bank_account_type");
        if (type != QLatin1String("individual") && type != QLatin1String("company"))
            return refused(QStringLiteral("Invalid account type"));
        // Accepts exactly four characters, or eight and more; lengths of five to seven are
        // refused, as are those below four.
        if (text("bank_account_number").size() < 8 && text("bank_account_number").size() != 4)
            return refused(QStringLiteral("Invalid account number"));
        QMutexLocker lock(&stripe->mutex);
        // No address or document is set here, so a new account starts with all five fields needed.
        // A birth date part that is not a number in a text becomes 0.
        const QJsonObject account{{"account_id", QStringLiteral("acct_sim%1").arg(stripe->next++)},
                                  {"first_name", text("first_name")},
                                  {"last_name", text("last_name")},
                                  {"type", type},
                                  {"dob", QJsonObject{{"year", text("dob_year").toInt()}, {"month", text("dob_month").toInt()},
                                                      {"day", text("dob_day").toInt()}}},
                                  {"country", text("bank_account_country")},
                                  {"currency", text("bank_account_currency")},
                                  {"account_number", text("bank_account_number")},
                                  {"routing_number", text("routing_number")},
                                  {"business_name", text("business_name")},
                                  {"business_tax_id", text("business_tax_id")}};
        // Replaces any earlier account of the session: registering again gives a new id and drops
        // the address and document already sent.
        stripe->byToken.insert(tokenOf(r), account);
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Your payout account is registered")}, {"data", QJsonObject{{"status", 2}}}});
    };
    const PlatformSim::Handler updateStripe = [stripe, tokenOf](const RecordedRequest &r, PlatformSim &) {
        QMutexLocker lock(&stripe->mutex);
        if (!stripe->byToken.contains(tokenOf(r)))
            return refused(QStringLiteral("No payout account"));
        // The changes go into a copy that is stored only at the end, so a refusal halfway leaves
        // the saved account as it was.
        QJsonObject account = stripe->byToken.value(tokenOf(r));
        const QJsonObject bank = r.parameters.value(QStringLiteral("bank_details")).toObject();
        if (!bank.isEmpty()) {
            // Bank details are optional as a whole, but once any are sent all four must be texts;
            // a number counts as missing.
            for (const char *key : {"account_number", "country", "currency", "routing_number"})
                if (!bank.value(QLatin1String(key)).isString())
                    return refused(QStringLiteral("Incomplete bank details"));
            account.insert(QStringLiteral("account_number"), bank.value(QStringLiteral("account_number")));
            account.insert(QStringLiteral("routing_number"), bank.value(QStringLiteral("routing_number")));
            account.insert(QStringLiteral("currency"), bank.value(QStringLiteral("currency")));
        }
        const QJsonObject entity = r.parameters.value(QStringLiteral("legal_entity")).toObject();
        // A field that is absent or not a text keeps its old value, while an empty text does
        // overwrite it.
        for (const char *key : {"first_name", "last_name", "email", "phone", "type", "business_name", "business_tax_id"})
            if (entity.value(QLatin1String(key)).isString())
                account.insert(QLatin1String(key), entity.value(QLatin1String(key)));
        // The address is replaced as a whole, not merged: sending only a city makes the other
        // three parts needed again.
        if (entity.value(QStringLiteral("address")).isObject())
            account.insert(QStringLiteral("address"), entity.value(QStringLiteral("address")));
        stripe->byToken.insert(tokenOf(r), account);
        // Reads the status from the same function the details route uses, so both agree: "1" once
        // nothing is needed, "2" before that.
        const QString status = stripeData(account).value(QStringLiteral("legal_entity")).toObject()
                                   .value(QStringLiteral("verification")).toObject().value(QStringLiteral("status")).toString();
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Payout details updated")}, {"data", QJsonObject{{"status", status}}}});
    };
    const PlatformSim::Handler stripeDocument = [stripe, tokenOf](const RecordedRequest &r, PlatformSim &) {
        // Looks for the form field's name in the raw body and does not examine the file itself.
        // The closing quote is part of the search, so a longer field name does not match.
        if (!r.body.contains("name=\"stripe_doc\"") && !r.body.contains("name=\"stripe_additional_doc\""))
            return refused(QStringLiteral("No document"));
        QMutexLocker lock(&stripe->mutex);
        if (!stripe->byToken.contains(tokenOf(r)))
            return refused(QStringLiteral("No payout account"));
        // The check above must come first, because operator[] would otherwise create an empty
        // account for an unknown token.
        stripe->byToken[tokenOf(r)].insert(QStringLiteral("document"), true);
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Document received")}, {"data", QJsonObject()}});
    };
    const PlatformSim::Handler deleteStripe = [stripe, tokenOf](const RecordedRequest &r, PlatformSim &) {
        QMutexLocker lock(&stripe->mutex);
        const QString id = r.parameters.value(QStringLiteral("account_id")).toString();
        // The id must be that of the session's current account, so one from before a new
        // registration is refused.
        if (!stripe->byToken.contains(tokenOf(r)) || stripe->byToken.value(tokenOf(r)).value(QStringLiteral("account_id")).toString() != id)
            return refused(QStringLiteral("No such account"));
        // Removing the entry takes the session back to its start: the details route answers 202
        // again until the next registration.
        stripe->byToken.remove(tokenOf(r));
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Payout account deleted")}, {"data", QJsonObject()}});
    };
    // A separate store with its own mutex; no handler takes both locks, so their order cannot
    // matter.
    auto methods = std::make_shared<PayoutMethods>();
    const PlatformSim::Handler details = [methods, tokenOf](const RecordedRequest &r, PlatformSim &) {
        QMutexLocker lock(&methods->mutex);
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Success")}, {"data", methods->of(tokenOf(r))}});
    };
    const PlatformSim::Handler registerMethod = [methods, tokenOf](const RecordedRequest &r, PlatformSim &) {
        // A mode that is missing or not a number reads as 0, which has no keys below and is
        // refused.
        const int mode = r.parameters.value(QStringLiteral("transferMode")).toInt();
        const auto text = [&r](const char *key) { return r.parameters.value(QLatin1String(key)).toString(); };
        QJsonObject method{{"transferMode", mode}, {"entity_id", 77}, {"entity_type", 1}};
        // The mode decides which fields are required and stored. Mode 3 needs only the email when
        // there is one, otherwise the name and phone number. Other fields in the request are
        // ignored.
        const QStringList keys = mode == 1 ? QStringList{"beneficiaryPhoneNo", "beneficiaryVPA"}
                                 : mode == 2 ? QStringList{"beneficiaryAccount", "beneficiaryIFSC", "beneficiaryPhoneNo"}
                                 : mode == 3 ? (text("beneficiaryEmail").isEmpty() ? QStringList{"beneficiaryName", "beneficiaryPhoneNo"}
                                                                                   : QStringList{"beneficiaryEmail"})
                                             : QStringList();
        if (keys.isEmpty())
            return refused(QStringLiteral("Invalid transfer mode"));
        // Spaces alone count as missing, but an accepted value is stored as sent, untrimmed. The
        // method is still local here, so a refusal leaves the saved one in place.
        for (const QString &key : keys) {
            if (text(key.toLatin1().constData()).trimmed().isEmpty())
                return refused(QStringLiteral("Missing ") + key);
            method.insert(key, text(key.toLatin1().constData()));
        }
        QMutexLocker lock(&methods->mutex);
        methods->byToken.insert(tokenOf(r), method);
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Payout method saved")}, {"data", method}});
    };
    const PlatformSim::Handler deleteMethod = [methods, tokenOf](const RecordedRequest &r, PlatformSim &) {
        QMutexLocker lock(&methods->mutex);
        // Overwrites the entry with mode 0 instead of removing it; without an entry, the next read
        // would bring the default bank account back.
        methods->byToken.insert(tokenOf(r), QJsonObject{{"transferMode", 0}});
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Deleted")}, {"data", QJsonObject()}});
    };
    // The wallet, transfer and payout log routes use plain functions, since their data comes from
    // the request or an index alone. The others are the lambdas above, whose captured pointers
    // keep the stores alive as long as these routes or copies of them exist.
    return {
        {QStringLiteral("fleet/agentWallet"), QStringLiteral("POST"),
         {QStringLiteral("starting_date"), QStringLiteral("ending_date"), QStringLiteral("timezone"), QStringLiteral("limit")},
         true, agentWallet},
        {QStringLiteral("stripe_connect/read_transfer_history_fleet"), QStringLiteral("POST"),
         {QStringLiteral("offset"), QStringLiteral("limit")}, true, transferHistory},
        {QStringLiteral("fleet/get_paytm_details"), QStringLiteral("POST"), {}, true, details},
        {QStringLiteral("fleet/get_paytm_transaction_logs"), QStringLiteral("POST"),
         {QStringLiteral("starting_datetime"), QStringLiteral("ending_datetime"), QStringLiteral("limit"), QStringLiteral("offset")},
         true, payoutLog},
        {QStringLiteral("fleet/register_paytm_account"), QStringLiteral("POST"), {QStringLiteral("transferMode")}, true,
         registerMethod},
        {QStringLiteral("fleet/delete_paytm_account"), QStringLiteral("POST"), {}, true, deleteMethod},
        {QStringLiteral("get_stripe_details_fleet"), QStringLiteral("POST"), {QStringLiteral("stripe_connect_version")}, true,
         stripeDetails},
        {QStringLiteral("register_stripe_account"), QStringLiteral("POST"),
         {QStringLiteral("first_name"), QStringLiteral("last_name"), QStringLiteral("dob_day"), QStringLiteral("dob_month"),
          QStringLiteral("dob_year"), QStringLiteral("bank_account_currency"), QStringLiteral("bank_account_country"),
          QStringLiteral("bank_account_type"), QStringLiteral("bank_account_number"), QStringLiteral("stripe_connect_version")},
         true, registerStripe},
        {QStringLiteral("update_stripe_details_fleet"), QStringLiteral("POST"), {}, true, updateStripe},
        {QStringLiteral("update_stripe_docs_fleet"), QStringLiteral("POST"), {}, true, stripeDocument},
        {QStringLiteral("delete_stripe_account"), QStringLiteral("POST"), {QStringLiteral("account_id")}, true, deleteStripe},
    };
}

} // namespace drovel::sim

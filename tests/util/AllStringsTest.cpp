/*
 * Checks that a JSON table handed to AllStrings replaces the texts returned by the reader
 * functions. Those texts are shared state that outlives a call and a test, so later tables build
 * on earlier ones. The threaded test depends on this: no earlier table gave ok_text a string, so
 * its reader may see OK or an Okay text and nothing else.
 */
#include "util/AllStrings.h"
#include "util/Texts.h"

#include <QJsonArray>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace drovel;

TEST(AllStrings, OverwritesTextsByKey)
{
    AllStrings(QJsonObject{
        {"cancel_text", "Annuler"},
        {"ok_text", 7},
        {"email", QJsonValue::Null},
        {"sign_in", QJsonArray{"x"}},
        {"password_hint", QJsonObject{{"a", "b"}}},
        {"done_text", ""},
        {"accepting", "Acceptation"},
        {"invalid", "Jeton invalide"},
        {"error", "Erreur"},
        {"enter_ssn", "Saisir le SSN"},
        {"not_a_key", "x"},
        {"heatMapText", "x"},
    });
    // A value that is not a string leaves the default, so 7 for ok_text still reads OK, while an
    // empty string does replace. One key can feed two readers, as cancel_text does, and case
    // matters: error leaves errorText alone until Error arrives.
    const struct {
        QString value, expected;
    } cases[] = {
        {cancelText(), "Annuler"},
        {cancelStatusText(), "Annuler"},
        {okText(), "OK"},
        {emailText(), "Email"},
        {signInText(), "Sign In"},
        {passwordHintText(), "Password"},
        {doneText(), ""},
        {acceptingText(), "Acceptation"},
        {invalidText(), "Jeton invalide"},
        {errorText(), "Error"},
        {enterSsnText(), "Saisir le SSN"},
        {enterSSNText(), "Enter your Social Security Number"},
        {heatMapText(), "Heat Map"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value, c.expected);

    AllStrings(QJsonObject{{"Error", "Erreur"}});
    EXPECT_EQ(errorText(), "Erreur");
    EXPECT_EQ(cancelText(), "Annuler") << "a later table keeps what it does not carry";
    AllStrings(QJsonObject{});
    EXPECT_EQ(acceptingText(), "Acceptation");
}

TEST(AllStrings, ReadersOnOtherThreadsSeeOldOrNewText)
{
    std::atomic<bool> stop = false;
    std::atomic<int> bad = 0;
    QThread *reader = QThread::create([&] {
        while (!stop) {
            const QString s = okText();
            if (s != "OK" && !s.startsWith("Okay "))
                ++bad;
        }
    });
    reader->start();
    for (int i = 0; i < 500; ++i)
        AllStrings(QJsonObject{{"ok_text", QStringLiteral("Okay %1").arg(i)}});
    // The loop has to end before wait can return, and the thread must have finished before its
    // object is deleted.
    stop = true;
    reader->wait();
    delete reader;
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(okText(), "Okay 499");
}

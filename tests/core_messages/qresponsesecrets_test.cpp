// Passwords taken out of answers that leave the process: every key that names one, at any depth,
// and only those; a command's response rewritten only when it held one.

#include "qresponsesecrets.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace {

QJsonValue parse(const char* text) { return QJsonDocument::fromJson(text).object(); }

} // namespace

TEST(ResponseSecrets, EveryPasswordKeyIsEmptiedAndNothingElse)
{
    struct Case
    {
        const char* what;
        const char* in;
        const char* out;
        bool held;
    };
    const Case cases[] = {
        { "a recorder", R"({"dvr":{"adminLogin":"root","adminPassword":"s","userPassword":"u","port":1}})",
            R"({"dvr":{"adminLogin":"root","adminPassword":"","userPassword":"","port":1}})", true },
        { "a list of records", R"({"list":[{"password":"a"},{"name":"x","smtpPassword":"b"}]})",
            R"({"list":[{"password":""},{"name":"x","smtpPassword":""}]})", true },
        { "a list of texts under the key", R"({"passwords":["a","b"]})", R"({"passwords":["",""]})", true },
        { "letter case", R"({"Password":"a","DVRPASSWORD":"b"})", R"({"Password":"","DVRPASSWORD":""})", true },
        { "already empty", R"({"password":"","x":{"userPassword":""}})", R"({"password":"","x":{"userPassword":""}})",
            false },
        { "no such key; a value that reads password stays", R"({"login":"password","hint":"pass"})",
            R"({"login":"password","hint":"pass"})", false },
        { "a number under the key stays", R"({"passwordAge":3})", R"({"passwordAge":3})", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonValue value = parse(c.in);
        EXPECT_EQ(qBlankPasswords(&value), c.held);
        EXPECT_EQ(value, parse(c.out));
    }
    EXPECT_FALSE(qBlankPasswords(nullptr));
    EXPECT_FALSE(qHideResponsePasswords(nullptr));
}

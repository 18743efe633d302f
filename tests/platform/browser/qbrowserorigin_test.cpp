// Which authentication challenges may receive the credentials given for a device's address.
#include "qbrowserorigin.h"

#include <gtest/gtest.h>

TEST(BrowserOrigin, OnlyTheSameSchemeHostAndPortGetTheCredentials)
{
    struct Case {
        const char* origin;
        const char* challenge;
        bool same;
    };
    const Case cases[] = {
        { "http://10.0.0.5:8080/", "http://10.0.0.5:8080/cgi/setup", true },
        { "http://10.0.0.5/", "http://10.0.0.5:80/favicon.ico", true }, // the default port written out
        { "https://Cam.Example/", "https://cam.example:443/", true }, // host case
        { "http://10.0.0.5:8080/", "http://10.0.0.5:8081/", false }, // another port of the same host
        { "http://10.0.0.5/", "http://10.0.0.6/", false }, // a redirect to a second host
        { "http://10.0.0.5/", "https://10.0.0.5/", false }, // another scheme
        { "http://10.0.0.5/", "http://10.0.0.5.attacker.example/", false },
        { "http://10.0.0.5/", "http://admin@10.0.0.6/", false },
        { "http://10.0.0.5:8080/", "http://10.0.0.5/", false },
        { "", "http://10.0.0.5/", false }, // no address given: nobody
        { "http://10.0.0.5/", "", false },
        { "file:///tmp/page.html", "file:///tmp/other.html", false }, // no host
    };
    for (const Case& c : cases)
        EXPECT_EQ(browserSameOrigin(QUrl(QLatin1String(c.origin)), QUrl(QLatin1String(c.challenge))), c.same)
            << c.origin << " / " << c.challenge;
}

#pragma once

#include <QtCore/QUrl>

// Whether an HTTP authentication challenge made for `challenge` may receive the credentials given
// for `origin`: the same scheme, host and port, a missing port read as the scheme's default. A
// redirect or a page's resource on another host (or another port of the same host) gets nothing.
inline bool browserSameOrigin(const QUrl& origin, const QUrl& challenge)
{
    const auto defaultPort = [](const QUrl& url) {
        const QString scheme = url.scheme();
        return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    };
    if (!origin.isValid() || !challenge.isValid() || origin.host().isEmpty())
        return false;
    return origin.scheme() == challenge.scheme() && origin.host() == challenge.host()
        && origin.port(defaultPort(origin)) == challenge.port(defaultPort(challenge));
}

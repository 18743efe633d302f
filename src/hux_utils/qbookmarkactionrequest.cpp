#include "qbookmarkactionrequest.h"

namespace {

const char* const kFactories[] = { "BookmarkAdd", "BookmarkEdit", "BookmarkRemove" };

} // namespace

QString QBookmarkActionRequest::factoryName(Kind kind) { return QLatin1String(kFactories[kind]); }

QString QBookmarkActionRequest::actionName(Kind kind, const QString& channel)
{
    return factoryName(kind) + QLatin1Char('.') + channel;
}

bool QBookmarkActionRequest::parse(const QString& name, Kind* kind, QString* channel)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot <= 0 || dot + 1 >= name.size())
        return false;
    const QStringRef factory = name.leftRef(dot);
    for (int k = Add; k <= Remove; ++k) {
        if (factory == QLatin1String(kFactories[k])) {
            if (kind)
                *kind = Kind(k);
            if (channel)
                *channel = name.mid(dot + 1);
            return true;
        }
    }
    return false;
}

QContextData QBookmarkActionRequest::toContext(Kind kind) const
{
    QContextData context;
    context.insert(QStringLiteral("bookmarkTime"), time);
    if (kind == Add)
        return context;
    context.insert(QStringLiteral("bookmarkDescription"), description);
    context.insert(QStringLiteral("bookmarkPrivate"), isPrivate);
    return context;
}

QBookmarkActionRequest QBookmarkActionRequest::fromContext(const QContextData& context)
{
    QBookmarkActionRequest request;
    bool ok = false;
    const qint64 time = context.value(QStringLiteral("bookmarkTime")).toLongLong(&ok);
    request.time = ok ? time : 0;
    request.description = context.value(QStringLiteral("bookmarkDescription")).toString();
    request.isPrivate = context.value(QStringLiteral("bookmarkPrivate")).toBool();
    return request;
}

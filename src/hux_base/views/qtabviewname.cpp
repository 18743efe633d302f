#include "views/qtabviewname.h"

#include <QtCore/QVector>

namespace {

const QChar Dot(QLatin1Char('.'));

// The sections from index first on, joined again; the source keeps its own "." runs.
QString sectionsFrom(const QString& name, const QVector<int>& dots, int first)
{
    if (first <= 0)
        return name;
    if (first > dots.size())
        return QString();
    return name.mid(dots.at(first - 1) + 1);
}

} // namespace

QTabViewName QTabViewName::parse(const QString& name)
{
    QTabViewName result;
    QVector<int> dots;
    for (int i = name.indexOf(Dot); i >= 0; i = name.indexOf(Dot, i + 1))
        dots.append(i);
    const int sections = dots.size() + 1;
    if (sections < 2)
        return result;
    const int countEnd = sections > 2 ? dots.at(1) : name.size();
    bool ok = false;
    const int claimed = name.mid(dots.at(0) + 1, countEnd - dots.at(0) - 1).toInt(&ok);
    // No number reads as no pages; the rest then starts right after the count.
    const int count = ok && claimed > 0 ? qMin(claimed, sections - 2) : 0;
    for (int i = 0; i < count; ++i) {
        const int start = dots.at(i + 1) + 1;
        const int end = i + 2 < dots.size() ? dots.at(i + 2) : name.size();
        result.pages.append(name.mid(start, end - start));
    }
    result.rest = sectionsFrom(name, dots, count + 2);
    return result;
}

QString QTabViewName::pageName(int i) const
{
    if (i < 0 || i >= pages.size())
        return QString();
    const QString& page = pages.at(i);
    if (rest.startsWith(page))
        return rest;
    return page + Dot + rest;
}

QString QTabViewName::configItem(const QString& fullName)
{
    const int dot = fullName.indexOf(Dot);
    if (dot < 0)
        return QString();
    if (fullName.leftRef(dot) != QLatin1String("TabView"))
        return fullName.mid(dot + 1);
    return parse(fullName).rest;
}

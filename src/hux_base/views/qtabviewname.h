#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// The name of a page view that holds several pages: "TabView", the page count n, n page view
// names and the configuration item's object name (which may hold "." itself), joined by ".".
struct QTabViewName
{
    // The page view names as they stand, empty ones included.
    QStringList pages;
    // Everything after the page names.
    QString rest;

    // A count that is no number gives no pages. The count is bounded by the sections present: a
    // name from a device description may claim far more pages than it lists.
    static QTabViewName parse(const QString& name);

    // The full view name of page i: the page view name, "." and the rest, or the rest alone when it
    // already starts with the page view name.
    QString pageName(int i) const;

    // The configuration item part of a configuration page name: the text after the first ".", or
    // for a name of several pages the rest after its page names.
    static QString configItem(const QString& fullName);
};

// The scheduler's task editor of the real program as a road works it on the maximised 1920 x 1080
// window: a new task made on the "Task scheduler" page in administrator mode, catalogue entries
// found by their texts and dragged onto the task's events or actions until their dialog shows, an
// item's dialog opened again from its list, and the items the scheduler keeps, read from the XML text
// its HTTP API gives.
#pragma once

#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "testtime.h"

#include <QtXml/QDomDocument>

#include <functional>

namespace huxtaskeditor {

// The "Configuration" tab, the application menu and its administrator entry, the page's "Add new
// task"; the editor's "1. Events" and "2. Actions" tabs, the first row of its item list (where items
// are dropped too) and its catalogue right of the list, inside its frame.
const QPoint kConfigurationTab(928, 17);
const QPoint kApplicationMenu(1775, 26);
const QPoint kEnterAdministrator(1779, 38);
const QPoint kAddTask(1718, 1026);
const QPoint kEventsTab(451, 603);
const QPoint kActionsTab(708, 603);
const QPoint kFirstItem(700, 640);
const QPoint kDrop(989, 791);
const QRect kCatalogue(1652, 250, 240, 780);
// Where the text is written in the area in the program's font (the catalogue's and the items'
// dialogs'), top to bottom.
inline QVector<QRect> placesOf(const QString& display, const QImage& shot, const QRect& area, const QString& text,
    bool beginning = true)
{
    return huxconfigtree::programTextPlaces(display, shot, area, text, beginning);
}

// Administrator mode, the "Task scheduler" page, "Add new task" and the task's name; the editor shows
// its events.
inline ::testing::AssertionResult addTask(
    const QString& display, const huxdesktop::WindowManagerProcess& wm, const QString& name)
{
    namespace hand = huxcolourdesk::hand;
    if (!hand::click(display, kConfigurationTab) || !hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator))
        return ::testing::AssertionFailure() << "no administrator mode";
    bool asked = false;
    for (int attempt = 0; attempt < 10 && !asked; ++attempt) {
        if (!huxconfigtree::chooseRow(display, wm, "Task scheduler", nullptr, 5000))
            continue;
        if (!hand::click(display, kAddTask))
            return ::testing::AssertionFailure() << "no click";
        asked = hand::waitForWindow(display, "Task info", 5000);
    }
    if (!asked)
        return ::testing::AssertionFailure() << "no \"Task info\" dialog";
    if (!huxdesktop::xdotool(display, { "type", "--delay", "50", name })
        || !huxdesktop::xdotool(display, { "key", "Return" }) || !hand::waitForWindowGone(display, "Task info"))
        return ::testing::AssertionFailure() << "the task's name was not taken";
    if (!hand::click(display, kEventsTab))
        return ::testing::AssertionFailure() << "no click";
    return ::testing::AssertionSuccess();
}

// The middle of the catalogue entry written so, in the program's font; null when it is not shown.
inline QPoint catalogueEntry(const QString& display, const QImage& shot, const QString& text)
{
    const QVector<QRect> places = placesOf(display, shot, kCatalogue, text, false);
    return places.isEmpty() ? QPoint() : places.first().center();
}

// The catalogue entry dragged onto the item list until the window of that title shows: a program
// still busy when the release comes may not have begun the drag, and a drag that drops nothing
// changes nothing.
inline ::testing::AssertionResult dropUntilShown(const QString& display, const huxdesktop::WindowManagerProcess& wm,
    const QString& entry, const QString& title)
{
    QPoint from;
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    while ((from = catalogueEntry(display, wm.screenshot(), entry)).isNull() && !listed.hasExpired())
        QThread::msleep(300);
    if (from.isNull())
        return ::testing::AssertionFailure() << "no \"" << entry.toStdString() << "\" in the catalogue";
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!huxcolourdesk::hand::drag(display, from, kDrop))
            return ::testing::AssertionFailure() << "no drag";
        if (huxcolourdesk::hand::waitForWindow(display, title, 15000))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no \"" << title.toStdString() << "\" window";
}

// The list's first item double-clicked until the window of that title shows (the list may still be
// coming up under the first clicks).
inline ::testing::AssertionResult reopenFirst(const QString& display, const QString& title)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!huxdesktop::xdotool(display, { "mousemove", QString::number(kFirstItem.x()), QString::number(kFirstItem.y()),
                "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1" }))
            return ::testing::AssertionFailure() << "no click";
        if (huxcolourdesk::hand::waitForWindow(display, title, 15000))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no \"" << title.toStdString() << "\" window again";
}

// The "id=text" of every item of an XML tree text the scheduler gives, depth first.
inline QStringList items(const QString& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return { "not XML" };
    QStringList out;
    std::function<void(const QDomElement&)> walk = [&](const QDomElement& e) {
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.hasAttribute("object"))
                out << c.attribute("object") + "=" + c.attribute("text");
            walk(c);
        }
    };
    walk(document.documentElement());
    return out;
}

} // namespace huxtaskeditor

// The archive player's date-time fields in the real program, typed into as an operator does: on a
// desk whose digit keys are all bound to shortcuts, the "Select range", "Go to ..." and export
// dialogs take typed digits section by section, and what was typed is what the player then uses: the
// range chosen comes back as the next opening's begin, the accepted time as the next "Go to ..."
// offer. The fields are read back through the clipboard, copied by the program itself (Ctrl+A,
// Ctrl+C) and read with xclip.

#include "huxcolourdesk.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the 1920 x 1080 screen of the maximised window: the header's "Playback" tab, the live
// camera's picture, and on the archive cursor's row at the bottom its calendar button and its menu,
// with its first two entries ("Go to position...", "Export avi...").
const QPoint kPlaybackTab(829, 17);
const QPoint kCameraPicture(1100, 300);
const QPoint kCalendarButton(1740, 1048);
const QPoint kMenuButton(1864, 1048);
const QPoint kGoToEntry(1760, 902);
const QPoint kExportEntry(1760, 927);
// The export dialog's begin field, its year, from the dialog's top left corner.
const QPoint kExportBeginYear(121, 72);

const QString kRangeTitle = QStringLiteral("Select range");
const QString kGoToTitle = QStringLiteral("^Go to");
const QString kExportTitle = QStringLiteral("Export video file");
const QString kQuickAccessTitle = QStringLiteral("^Dialog$");

// The text the focused field holds, as the program copies it to the clipboard; empty when none came.
QString fieldText(const QString& display)
{
    // A copy taken before this one must not answer: the clipboard is emptied first.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QProcess clear;
    clear.setProcessEnvironment(env);
    clear.start("xclip", { "-selection", "clipboard", "-i", "/dev/null" });
    clear.waitForFinished(10000);
    if (!xdotool(display, { "key", "--delay", "100", "ctrl+a", "ctrl+c" }))
        return {};
    QDeadlineTimer deadline = hux_test::scaledDeadline(5000);
    QString text;
    do {
        QProcess read;
        read.setProcessEnvironment(env);
        read.start("xclip", { "-o", "-selection", "clipboard" });
        read.waitForFinished(10000);
        text = QString::fromUtf8(read.readAllStandardOutput()).trimmed();
        if (text.isEmpty())
            QThread::msleep(100);
    } while (text.isEmpty() && !deadline.hasExpired());
    return text;
}

// Gone: unseen on three looks in a row. A window the window manager is still mapping can be unseen
// for a moment and then shown again.
bool waitGone(const QString& display, const QString& title, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    int unseen = 0;
    while (unseen < 3 && !deadline.hasExpired()) {
        unseen = hand::windowShown(display, title) ? 0 : unseen + 1;
        if (unseen < 3)
            QThread::msleep(100);
    }
    return unseen == 3;
}

// Typed as a hand does, a key at a time.
bool type(const QString& display, const QString& text)
{
    return xdotool(display, { "type", "--delay", "150", text });
}

// The range dialog's fields show the locale's short form; these runs have the C locale's.
QDateTime rangeTime(const QString& text)
{
    return QLocale::c().toDateTime(text, QStringLiteral("d MMM yyyy HH:mm:ss"));
}

std::string iso(const QDateTime& time) { return time.toString(Qt::ISODate).toStdString(); }

// The range dialog from the archive cursor's calendar button, its begin field holding the keyboard.
bool openRange(const QString& display)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (hand::click(display, kCalendarButton) && hand::activateWindow(display, kRangeTitle))
            return true;
    }
    return false;
}

bool openGoTo(const QString& display)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (hand::chooseFromMenu(display, kMenuButton, kGoToEntry) && hand::activateWindow(display, kGoToTitle))
            return true;
        xdotool(display, { "key", "Escape" });
    }
    return false;
}

// The export is of the current camera: the camera's picture is clicked first, as an operator picks
// the camera to export (on a loaded machine the playback tab may still be loading the camera that the
// live tab's click made current, and "Current camera is not set!" is answered).
bool openExport(const QString& display)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (hand::click(display, kCameraPicture) && hand::chooseFromMenu(display, kMenuButton, kExportEntry)
            && hand::activateWindow(display, kExportTitle))
            return true;
        xdotool(display, { "key", hand::windowShown(display, QStringLiteral("^Warning!$")) ? "Return" : "Escape" });
    }
    return false;
}

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

} // namespace

TEST(HuxDateTimeFieldsRoad, DigitsTypedIntoTheArchiveDialogsAreTakenWhereDigitKeysAreBound)
{
    if (QStandardPaths::findExecutable("xclip").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xclip is needed";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(0));
    {
        // Every digit of the main row and of the keypad is bound (an action has one key): 1 opens
        // the window list, the others recall and save the PTZ presets.
        QVariantMap actions;
        for (int n = 0; n < 10; ++n) {
            actions.insert(QString::number(Qt::Key_0 + n),
                n == 1 ? QStringLiteral("QuickAccessAction.monitors") : QStringLiteral("PtzPreset.recall.%1").arg(n));
            actions.insert(QString::number(int(Qt::KeypadModifier) | (Qt::Key_0 + n)),
                QStringLiteral("PtzPreset.save.%1").arg(n));
        }
        QSettings keys(desk.settingsPath() + "/local/keyboardShortcuts.ini", QSettings::IniFormat);
        keys.setValue("keyboardShortcuts.default/actions", actions);
        keys.setValue("keyboardShortcuts.default/modified", 1);
    }

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    ASSERT_TRUE(hux.waitFor("Connected to network camera.", 60000)) << describe(hux);

    // The digits are bound on this desk: a 1 on the camera's picture opens the list (a press that
    // came while the window was still taking the activation is made again).
    bool listed = false;
    for (int attempt = 0; attempt < 3 && !listed; ++attempt) {
        listed = hand::click(display, kCameraPicture) && xdotool(display, { "key", "1" })
            && hand::waitForWindow(display, kQuickAccessTitle, 10000);
    }
    ASSERT_TRUE(listed) << describe(hux);
    // The Escape goes to the list itself, shown and activated: just after the program's start the
    // list was once still being mapped when it was first seen.
    ASSERT_TRUE(hand::activateWindow(display, kQuickAccessTitle));
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    ASSERT_TRUE(waitGone(display, kQuickAccessTitle));

    // The archive cursor on the "Playback" tab.
    ASSERT_TRUE(hand::click(display, kPlaybackTab));
    QThread::msleep(2000);

    // "Select range": the begin field as it opens (the time bar's range), then cancelled.
    ASSERT_TRUE(openRange(display)) << (openbox.screenshot().save(desk.folder() + "/range.png"), describe(hux));
    const QString shown = fieldText(display);
    const QDateTime initial = rangeTime(shown);
    ASSERT_TRUE(initial.isValid()) << shown.toStdString();
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    ASSERT_TRUE(waitGone(display, kRangeTitle));

    // Opened again, the begin field has its day selected: the first of the month typed, Tab over the
    // month and the year, then the hour, the minute and the second typed, each moving on by itself.
    const QDateTime typed(QDate(initial.date().year(), initial.date().month(), 1), QTime(7, 45, 30));
    ASSERT_TRUE(openRange(display));
    ASSERT_TRUE(type(display, "01"));
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "150", "Tab", "Tab" }));
    ASSERT_TRUE(type(display, "074530"));
    EXPECT_FALSE(hand::windowShown(display, kQuickAccessTitle)) << "a typed digit reached the shortcut";
    const QString begin = fieldText(display);
    EXPECT_EQ(iso(rangeTime(begin)), iso(typed)) << begin.toStdString() << " from " << shown.toStdString();
    // Return takes the range: the next opening offers it.
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitGone(display, kRangeTitle));
    ASSERT_TRUE(openRange(display));
    const QString applied = fieldText(display);
    EXPECT_EQ(iso(rangeTime(applied)), iso(typed)) << applied.toStdString();
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    ASSERT_TRUE(waitGone(display, kRangeTitle));

    // "Go to ...": the whole time typed from its first section on, accepted, and offered again.
    ASSERT_TRUE(openGoTo(display)) << describe(hux);
    ASSERT_TRUE(type(display, "20240615123045"));
    EXPECT_FALSE(hand::windowShown(display, kQuickAccessTitle)) << "a typed digit reached the shortcut";
    EXPECT_EQ(fieldText(display).toStdString(), "2024-06-15 12:30:45");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitGone(display, kGoToTitle));
    ASSERT_TRUE(openGoTo(display));
    EXPECT_EQ(fieldText(display).toStdString(), "2024-06-15 12:30:45");
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    ASSERT_TRUE(waitGone(display, kGoToTitle));

    // "Export video file" for the camera shown (a camera of this workstation: the dialog says it has
    // no export object, its fields are typed into all the same). A double click selects the begin
    // field's year, then the whole time is typed on.
    ASSERT_TRUE(openExport(display)) << describe(hux);
    // The dialog's place once it has settled: on a loaded machine it is shown first elsewhere, and
    // a double click there would select a word of the file name field instead.
    const QRect dialog = hand::settledWindowPlace(display, kExportTitle);
    ASSERT_FALSE(dialog.isEmpty());
    const QPoint year = dialog.topLeft() + kExportBeginYear;
    // One double click alone: a click just before it would make it a triple click, which selects
    // the whole text (a digit typed over it is refused, as by any date-time edit).
    ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(year.x()), QString::number(year.y()), "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1",
        "sleep", "0.5" }));
    ASSERT_TRUE(type(display, "20230704050607"));
    EXPECT_FALSE(hand::windowShown(display, kQuickAccessTitle)) << "a typed digit reached the shortcut";
    EXPECT_EQ(fieldText(display).toStdString(), "2023-07-04 05:06:07");
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    ASSERT_TRUE(waitGone(display, kExportTitle));

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}

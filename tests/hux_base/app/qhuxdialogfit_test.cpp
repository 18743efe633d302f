// The frame's dialogs as a user sees them: every shown label and check or radio button has the room
// its text needs (no text cut at an edge), on every page of the wizard, in About and in the profile
// dialog of both modes, under each style sheet, and each dialog is wide enough for its title in the window
// manager's title bar. The same cases run again on the X platform under a virtual X server of 1366 x 768 with
// openbox (the wizard also at 1920 x 1080), with the fonts and sizes the program gets on a desk. Qt's
// file dialog shows the icons of its tool buttons, and spin boxes and date fields their step arrows, under
// each style sheet.

#include "../../hux/huxdesktop.h"
#include "glchildprocess.h"
#include "guitestkit.h"
#include "app/qadminmanager.h"
#include "archive/qarchivecalendardialog.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectioneditwidget.h"
#include "windows/qcontroldialog.h"
#include "dialogs/qgeticondialog.h"
#include "app/qhux.h"
#include "app/qhuxstyle.h"
#include "app/qhuxwizard.h"
#include "views/mainview/qmainviewtabdialog.h"
#include "scheduler/qsettaskitemdialog.h"
#include "dialogs/qtimerangedialog.h"
#include "windows/qwindowsettingsdialog.h"
#include "requiretool.h"
#include "textfit.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>

#include <functional>
#include <memory>

namespace {

using textfit::cutTexts;
using textfit::cutTitle;

// Every text of the window that is cut: its labels, buttons and title.
QStringList cutTextsAndTitle(QWidget* window)
{
    QStringList cut = cutTexts(window);
    const QString title = cutTitle(window);
    if (!title.isEmpty())
        cut << title;
    return cut;
}

// On the X platform (the child below) the window is mapped by openbox first.
void settle(QWidget* window)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        (void)QTest::qWaitForWindowExposed(window, 10000);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    window->repaint();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The frame openbox put around it lies on the screen.
        const QRect frame = window->frameGeometry();
        const QRect screen = window->screen()->geometry();
        EXPECT_TRUE(screen.contains(frame))
            << window->windowTitle().toStdString() << ": frame " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height() << " off the screen of " << screen.width() << "x"
            << screen.height();
    }
}

class DialogFitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The style sheets the program ships beside it, as the program folder holds them.
        QDir().mkpath(home.path() + "/styles");
        for (const char* file : { "hux_style.qss", "win_style.qss" })
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(HUX_SHIPPED_STYLES "/") + file, home.path() + "/styles/" + file));
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    }
    void TearDown() override
    {
        hux.reset();
        qApp->setStyleSheet(QString());
    }
    // The body once under each style sheet the program offers (its fonts and margins differ).
    void underEachStyle(const std::function<void()>& body)
    {
        QStringList names = hux->style()->styleNames();
        names.sort();
        ASSERT_EQ(names, (QStringList { "default", "hux", "oem", "win" }));
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(hux->style()->setAppStyle(name));
            body();
        }
    }
    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

} // namespace

TEST_F(DialogFitTest, EveryPageOfTheWizard)
{
    underEachStyle([&] {
        QHuxWizard wizard(hux.get());
        wizard.show();
        for (int guard = 0; guard < 10; ++guard) {
            settle(&wizard);
            SCOPED_TRACE(wizard.currentId());
            EXPECT_EQ(cutTextsAndTitle(&wizard).join("\n").toStdString(), "");
            if (wizard.currentId() == QHuxWizard::FinishPage)
                break;
            wizard.next();
        }
        EXPECT_EQ(wizard.currentId(), QHuxWizard::FinishPage);
    });
}

TEST_F(DialogFitTest, AboutShowsTheWholeProductName)
{
    underEachStyle([&] {
        QAboutDialog about(hux.get());
        about.show();
        settle(&about);
        EXPECT_EQ(cutTextsAndTitle(&about).join("\n").toStdString(), "");
    });
}

TEST_F(DialogFitTest, TheProfileDialogInBothModes)
{
    QConnectionAddress server;
    server.m_id = "s";
    server.m_description = "Central server of the north building";
    server.setServerManager(true);
    underEachStyle([&] {
        for (bool edit : { true, false }) {
            SCOPED_TRACE(edit);
            QConnectionEditWidget dialog;
            dialog.setEditMode(edit);
            dialog.setAddress(server);
            dialog.show();
            settle(&dialog);
            EXPECT_EQ(cutTextsAndTitle(&dialog).join("\n").toStdString(), "");
        }
    });
}

// The frame's other dialogs at their default size: each title fits its title bar, no text is cut.
TEST_F(DialogFitTest, OtherDialogsFitTheirTitleAndTexts)
{
    struct Case
    {
        const char* name;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        { "administrator login",
            [&] { return new QAdminLoginDialog(nullptr, hux.get(), hux->adminManager()); } },
        { "archive range", [] { return new QArchiveCalendarDialog(); } },
        { "archive go to", [] { return new QArchiveDateTimeDialog(); } },
        { "time range", [] { return new QTimeRangeDialog(); } },
        { "task info", [] { return new QSetTaskItemDialog(); } },
        { "visible tabs", [&] { return new QMainViewTabDialog(QStringList(), hux.get(), nullptr); } },
        { "icon", [&] { return new QGetIconDialog(hux->icons()); } },
        { "window properties", [] { return new QWindowSettingsDialog(QWindowSettings()); } },
        { "new tab", [&] { return new QControlDialog(hux.get(), nullptr, 0); } },
    };
    underEachStyle([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<QWidget> dialog(c.make());
            dialog->show();
            settle(dialog.get());
            EXPECT_EQ(cutTextsAndTitle(dialog.get()).join("\n").toStdString(), "");
        }
    });
}

// Qt's file dialog (the program's choosers are Qt's outside the restricted state): each of its tool
// buttons (back, forward, parent, new folder, list and detail view) shows its standard icon, not a
// dot squeezed between the style sheet's button padding.
TEST_F(DialogFitTest, TheFileDialogsToolButtonsShowTheirIcons)
{
    underEachStyle([&] {
        QFileDialog dialog(nullptr, QStringLiteral("Choose image"), home.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        settle(&dialog);
        int buttons = 0;
        for (const char* name :
            { "backButton", "forwardButton", "toParentButton", "newFolderButton", "listModeButton", "detailModeButton" }) {
            auto* button = dialog.findChild<QToolButton*>(QLatin1String(name));
            ASSERT_TRUE(button) << name;
            ++buttons;
            // The icon's extent: the box around the pixels inside the frame that differ from the face.
            const QImage face = button->grab().toImage();
            ASSERT_FALSE(button->icon().isNull()) << name;
            const QRgb background = face.pixel(2, 2);
            QRect drawn;
            for (int y = 2; y < face.height() - 2; ++y)
                for (int x = 2; x < face.width() - 2; ++x)
                    if (qAbs(qGray(face.pixel(x, y)) - qGray(background)) > 40)
                        drawn |= QRect(x, y, 1, 1);
            // Against the picture's own opaque extent at the button's icon size.
            const QImage picture = button->icon().pixmap(button->iconSize()).toImage();
            QRect own;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qAlpha(picture.pixel(x, y)) > 128)
                        own |= QRect(x, y, 1, 1);
            EXPECT_TRUE(drawn.width() >= own.width() * 3 / 4 && drawn.height() >= own.height() * 3 / 4)
                << name << ": the icon drawn in " << drawn.width() << " x " << drawn.height() << " px of "
                << face.width() << " x " << face.height() << ", the picture " << own.width() << " x "
                << own.height();
        }
        EXPECT_EQ(buttons, 6);
    });
}

// A spin box's and a date field's step buttons show their arrows under the shipped style sheets ("Dark"
// and "Light", whose bordered fields lose the native buttons): in the up and down buttons (or the
// pop-up's one button), pixels far from the button's face.
TEST_F(DialogFitTest, SpinBoxesAndDateFieldsShowTheirStepArrows)
{
    for (const char* style : { "hux", "win" }) {
        SCOPED_TRACE(style);
        ASSERT_TRUE(hux->style()->setAppStyle(QLatin1String(style)));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* spin = new QSpinBox(&window);
        spin->setRange(0, 99999);
        spin->setValue(9000);
        auto* date = new QDateEdit(QDate(2027, 1, 2), &window);
        auto* dateTime = new QDateTimeEdit(QDateTime(QDate(2027, 1, 2), QTime(5, 0)), &window);
        auto* popup = new QDateTimeEdit(QDateTime(QDate(2027, 1, 2), QTime(5, 0)), &window);
        popup->setCalendarPopup(true);
        for (QWidget* w : { static_cast<QWidget*>(spin), static_cast<QWidget*>(date),
                 static_cast<QWidget*>(dateTime), static_cast<QWidget*>(popup) })
            column->addWidget(w);
        window.show();
        settle(&window);
        // The pixels of the area that differ from the colour at its inner corner.
        const auto marks = [](const QImage& image, const QRect& area) {
            const QRect inner = area.adjusted(2, 2, -2, -2) & image.rect();
            const int face = qGray(image.pixel(inner.topLeft()));
            int count = 0;
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x)
                    count += qAbs(qGray(image.pixel(x, y)) - face) > 60 ? 1 : 0;
            return count;
        };
        for (QAbstractSpinBox* field : { static_cast<QAbstractSpinBox*>(spin), static_cast<QAbstractSpinBox*>(date),
                 static_cast<QAbstractSpinBox*>(dateTime) }) {
            SCOPED_TRACE(field->metaObject()->className());
            QStyleOptionSpinBox option;
            option.initFrom(field);
            option.rect = field->rect();
            option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
            option.frame = true;
            option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
            const QImage face = field->grab().toImage();
            for (QStyle::SubControl part : { QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown }) {
                const QRect button = field->style()->subControlRect(QStyle::CC_SpinBox, &option, part, field);
                EXPECT_GE(marks(face, button), 6)
                    << (part == QStyle::SC_SpinBoxUp ? "up" : "down") << " button " << button.width() << " x "
                    << button.height() << " of " << face.width() << " x " << face.height() << " shows no arrow";
            }
        }
        QStyleOptionComboBox option;
        option.initFrom(popup);
        option.rect = popup->rect();
        option.subControls = QStyle::SC_ComboBoxArrow | QStyle::SC_ComboBoxFrame;
        const QRect arrow
            = popup->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, popup);
        EXPECT_GE(marks(popup->grab().toImage(), arrow), 6) << "the calendar pop-up's button shows no arrow";
    }
}

namespace {

// Runs the filter's cases in a child on the X platform, on a screen of that size under openbox.
void passesOnX(const QString& size, const QString& filter, int tests)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "Xvfb and openbox are needed";
    XvfbServer xvfb({ size });
    ASSERT_FALSE(xvfb.display().isEmpty());
    huxdesktop::WindowManagerProcess openbox(xvfb.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", xvfb.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    const GlChildResult child = runGlChild(env, filter, 240000);
    EXPECT_TRUE(child.passed(tests)) << size.toStdString() << ":\n" << child.report().constData();
}

} // namespace

TEST(DialogFitOnX, TheDialogsAt1366x768) { passesOnX("1366x768", "DialogFitTest.*", 6); }

TEST(DialogFitOnX, TheWizardAt1920x1080) { passesOnX("1920x1080", "DialogFitTest.EveryPageOfTheWizard", 1); }

// The chooser of a new tab or panel item over the real view manager's catalogue and the real
// window manager.
#include "guitestkit.h"
#include "windows/qcontroldialog.h"
#include "app/qhux.h"
#include "windows/qmainapplicationwindow.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"
#include "widgets/qxmlcombobox.h"
#include "interfaces/settingsinterface.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>

#include <memory>

namespace {

class FlagFactory : public ViewFactoryInterface
{
public:
    explicit FlagFactory(unsigned flags)
        : m_flags(flags)
    {
    }
    bool hasFlags(unsigned mask) const override { return (mask & m_flags) == mask; }
    QWidget* create(QWidget*, const QString&, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&) override
    {
        delete local;
        delete global;
        return nullptr;
    }

private:
    unsigned m_flags;
};

class ControlDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QMainApplicationWindow::setScreenSource(nullptr);
        QMainApplicationWindow::setGeometryDelays(0, 0);
        hux = std::make_unique<QHux>(
            static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        // Types of every kind; a name the program registered itself gives way to the test's.
        put("LiveView", "Main", "Live", 4 | 8 | 16);
        put("TabOnly", "Main", "Tab only", 4);
        put("Archived", "Other", "Archived", 4 | 16);
        put("Follower", "Other", "Follower", 1 | 32);
        put("Bound", "Other", "Bound", 1 | 8);
    }
    void TearDown() override
    {
        hux.reset();
        QMainApplicationWindow::setGeometryDelays(500, 1000);
    }
    void put(const char* name, const char* category, const char* text, unsigned flags)
    {
        QViewManager* views = hux->viewManager();
        std::unique_ptr<ViewFactoryInterface> old(views->factory(name));
        views->removeFactory(name);
        ASSERT_TRUE(views->addFactory(name, category, text, "view", new FlagFactory(flags)));
    }
    // The types the combo offers, in order.
    static QStringList offered(QControlDialog& dialog)
    {
        QStringList result;
        QXmlComboBox* combo = dialog.typeCombo();
        const QString was = combo->selectedObject();
        for (const char* name : { "LiveView", "TabOnly", "Archived", "Follower", "Bound", "ToolAreaView" }) {
            combo->setSelectedObjectNoSignals(name);
            if (combo->selectedObject() == name)
                result << name;
        }
        combo->setSelectedObjectNoSignals(was);
        return result;
    }
    // Which of the window, archive mode and archive player rows are shown.
    static QString rows(QControlDialog& dialog)
    {
        return QString("%1%2%3")
            .arg(!dialog.windowCombo()->isHidden())
            .arg(!dialog.archiveModeCombo()->isHidden())
            .arg(!dialog.archiveNumberCombo()->isHidden());
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

TEST_F(ControlDialogTest, ModeChoosesTheLabelsAndTheTypesOffered)
{
    struct Case
    {
        int mode;
        const char* typeLabel;
        const char* nameLabel;
        QStringList types;
    };
    const Case cases[] = {
        { 0, "Choose tab type:", "Enter name of a new tab:", { "LiveView", "TabOnly", "Archived" } },
        { 1, "Choose panel items type:", "Enter name of a new panel item",
            { "Follower", "Bound", "ToolAreaView" } },
        { 7, "Choose type :", "Enter name of a new :",
            { "LiveView", "TabOnly", "Archived", "Follower", "Bound", "ToolAreaView" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QControlDialog dialog(hux.get(), nullptr, c.mode);
        EXPECT_EQ(dialog.windowTitle(), "Add a new tab");
        EXPECT_EQ(dialog.findChild<QLabel*>("label")->text(), c.typeLabel);
        EXPECT_EQ(dialog.findChild<QLabel*>("textLabel")->text(), c.nameLabel);
        EXPECT_EQ(offered(dialog), c.types);
        EXPECT_EQ(dialog.tabWidget()->currentIndex(), 0);
        EXPECT_EQ(dialog.objectName(), "QControlDialogClass");
    }
}

TEST_F(ControlDialogTest, TheChosenTypeDecidesTheRowsAndProposesItsName)
{
    QControlDialog dialog(hux.get(), nullptr, 7);
    // "LiveView" is chosen from the start, and its rows are shown at once.
    EXPECT_EQ(dialog.type(), "LiveView");
    EXPECT_EQ(dialog.name(), "Live");
    EXPECT_EQ(rows(dialog), "110");
    struct Case
    {
        const char* type;
        const char* rows;
        const char* name;
    };
    const Case cases[] = {
        { "Archived", "010", "Archived" },
        { "Follower", "001", "Follower" },
        { "Bound", "100", "Bound" },
        { "TabOnly", "000", "Tab only" },
    };
    for (const Case& c : cases) {
        dialog.nameEdit()->setText("typed");
        dialog.typeCombo()->setSelectedObject(c.type);
        EXPECT_EQ(dialog.type(), c.type);
        EXPECT_EQ(rows(dialog), c.rows) << c.type;
        EXPECT_EQ(dialog.name(), c.name) << c.type;
    }
    dialog.onSelectedTypeChanged("NoSuchType");
    EXPECT_EQ(rows(dialog), "000");
}

// The proposed name is selected when the dialog opens and after each choice of type: what the
// operator types replaces it ("Live" and "Cameras" made "LiveCameras").
TEST_F(ControlDialogTest, TypingReplacesTheProposedName)
{
    QControlDialog dialog(hux.get(), nullptr, 0);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(QApplication::focusWidget(), dialog.nameEdit())
        << QApplication::focusWidget()->metaObject()->className() << " "
        << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClicks(QApplication::focusWidget(), "Cameras");
    EXPECT_EQ(dialog.name(), "Cameras");
    dialog.typeCombo()->setSelectedObject("TabOnly");
    EXPECT_EQ(dialog.name(), "Tab only");
    QTest::keyClicks(dialog.nameEdit(), "Doors");
    EXPECT_EQ(dialog.name(), "Doors");
}

TEST_F(ControlDialogTest, ParamsCarryOnlyWhatWasChosenAndKeepEarlierKeys)
{
    hux->windowManager()->openStartupWindows();
    QControlDialog dialog(hux.get(), nullptr, 0);
    QComboBox* mode = dialog.archiveModeCombo();
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(0), "Default for the current tab");
    EXPECT_EQ(mode->itemText(1), "Always show live streams");
    EXPECT_EQ(mode->itemText(2), "Always show archive streams");
    // No archive service: only the default entry.
    EXPECT_EQ(dialog.archiveNumberCombo()->count(), 1);

    EXPECT_TRUE(dialog.params().isEmpty());
    EXPECT_TRUE(dialog.window().isEmpty());
    mode->setCurrentIndex(1);
    EXPECT_EQ(dialog.params(), (QContextData { { "archmode", 0 } }));
    mode->setCurrentIndex(2);
    dialog.windowCombo()->setSelectedObject("window.n0");
    EXPECT_EQ(dialog.window(), "window.n0");
    EXPECT_EQ(dialog.params(), (QContextData { { "archmode", 1 }, { "window", "window.n0" } }));
    // Back to the defaults: what was written stays, and a hidden row still counts.
    mode->setCurrentIndex(0);
    dialog.windowCombo()->setSelectedObject("DefaultMonitor");
    dialog.typeCombo()->setSelectedObject("TabOnly");
    EXPECT_EQ(dialog.params(), (QContextData { { "archmode", 1 }, { "window", "window.n0" } }));
}

} // namespace

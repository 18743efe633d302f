// The views a user puts in a side panel, at the panel's default width, and the dialogs they open, at
// the size they open at: no label, button, tab, combo box or column heading is narrower than its
// text, no dialog hides a field behind scroll bars, and each title fits its title bar. The views sit
// in the program's own side panel (its width as it lays out a panel without stored settings).

#include "stubviewmanager.h"
#include "fakehux.h"
#include "textfit.h"

#include "app/qhuxstyle.h"
#include "archive/qexportavidialog.h"
#include "dialogs/qviewhooks.h"
#include "dialogs/qviewhostdialog.h"
#include "events/qdooreventbrowser.h"
#include "interfaces/viewmanagerinterface.h"
#include "lists/qalarmsystemitemsview.h"
#include "lists/qalarmsystemzonesview.h"
#include "qdvreventsbrowser.h"
#include "qdvreventsliveview.h"
#include "qdvrtreeview.h"
#include "qheatmapview.h"
#include "qlprbrowserview.h"
#include "qposarchiveview.h"
#include "qposbrowserview.h"
#include "qpackagesbrowser.h"
#include "qrecentdvreventslist.h"
#include "qrtspcameraconfigview.h"
#include "services/settings/qsettingslocal.h"
#include "views/mainview/qmainviewpanel.h"
#include "views/mainview/qmainviewpanelitem.h"
#include "views/qtoolboxview.h"

#include <gtest/gtest.h>

#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <functional>
#include <memory>

namespace {

using Maker = std::function<QWidget*(
    HuxInterface* app, const QString& name, const QContextData& context, QWidget* parent)>;

// Makes the one view a case names; the rest of the manager answers nothing.
class CaseViews : public StubViewManager
{
public:
    bool hasFactory(const QString&) override { return true; }
    QWidget* createView(QWidget* parent, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData& context) override
    {
        delete local;
        delete global;
        made = make && name.startsWith(type) ? make(app, name, context, parent) : nullptr;
        return made;
    }
    QString viewText(const QString&) override { return QStringLiteral("View"); }

    HuxInterface* app = nullptr;
    QString type;
    Maker make;
    QWidget* made = nullptr;
};

// The screen the program is tried on.
constexpr int kScreenWidth = 1366;
constexpr int kPanelHeight = 700;

constexpr textfit::Checks kAll { true, true, true, true };

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class PanelFitTest : public ::testing::Test
{
protected:
    PanelFitTest()
    {
        views.app = &hux;
        hux.viewManager = &views;
        QSettingsLocal::setDirectory(settings.path());
        style = std::make_unique<QHuxStyle>(
            static_cast<QApplication*>(qApp), QStringLiteral(HUX_PROGRAM_FOLDER));
    }
    ~PanelFitTest() override
    {
        style.reset();
        qApp->setStyleSheet(QString());
    }
    // The body once under each style the program offers (their fonts, margins and paddings differ).
    void underEachStyle(const std::function<void()>& body)
    {
        QStringList names = style->styleNames();
        names.sort();
        ASSERT_EQ(names, (QStringList { "default", "hux", "oem", "win" }));
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(style->setAppStyle(name));
            body();
        }
    }
    QTemporaryDir settings;
    FakeHux hux;
    CaseViews views;
    std::unique_ptr<QHuxStyle> style;
};

TEST_F(PanelFitTest, EveryPanelViewLaysOutAtTheDefaultWidth)
{
    struct Case
    {
        const char* type;
        Maker make;
        // Shows what the view shows once a server answers (its filters, an administrator's tabs).
        std::function<void(QWidget*)> prepare;
        // The panel's default width, or (by the panel's own rule) the view's minimum where a row that
        // cannot wrap needs more.
        bool wider = false;
    };
    QRecentDvrEventsList events(&hux, QString());
    const Case cases[] = {
        { "LprBrowserView",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QLprBrowserView(nullptr, app, name, nullptr, nullptr, c, p);
            },
            [](QWidget* view) {
                // The filters opened as a user opens them.
                if (auto* hide = view->findChild<QPushButton*>(QStringLiteral("hideButton")))
                    hide->click();
            } },
        { "HeatmapView",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QHeatmapView(app, name, nullptr, nullptr, c, p);
            },
            [](QWidget* view) {
                // The day type shows the longest date ("Wednesday 30 September 2026").
                if (auto* tabs = view->findChild<QTabBar*>(QStringLiteral("heatmapType")))
                    tabs->setCurrentIndex(1);
            },
            true },
        { "PosBrowserView",
            [](HuxInterface* app, const QString&, const QContextData& c, QWidget* p) -> QWidget* {
                return new QPosBrowserView(
                    QString(), app, QStringLiteral("PosBrowserView..kols.001"), nullptr, nullptr, c, p);
            },
            {} },
        { "DoorEventBrowser",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QDoorEventBrowser(app, name, nullptr, nullptr, c, p);
            },
            {} },
        { "DvrTreeView",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QDvrTreeView(app, name, nullptr, nullptr, c, p);
            },
            [](QWidget* view) {
                if (auto* groups = view->findChild<QComboBox*>(QStringLiteral("comboBox")))
                    groups->addItem(QStringLiteral("DVR servers"));
            } },
        { "DvrEventsBrowser",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QDvrEventsBrowser(QStringLiteral("object.events..kols"), app, name, nullptr, nullptr, c, p);
            },
            {} },
        { "DvrEventsLiveView",
            [&events](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QDvrEventsLiveView(&events, app, name, nullptr, nullptr, c, p);
            },
            {} },
        { "AlarmSystemItemsView",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QAlarmSystemItemsView(app, name, nullptr, nullptr, c, p);
            },
            [](QWidget* view) {
                if (auto* zones = view->findChild<QAlarmSystemZonesView*>())
                    zones->addTopLevelItem(new QTreeWidgetItem({ "Zone 1", "Armed", "No" }));
            } },
        { "ToolboxView",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QToolboxView(app, name, nullptr, nullptr, c, p);
            },
            [](QWidget* view) { static_cast<QToolboxView*>(view)->setDragEnabled(true); } },
    };
    underEachStyle([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.type);
            views.type = QString::fromLatin1(c.type);
            views.make = c.make;
            views.made = nullptr;
            QMainViewPanel panel(
                &hux, QStringLiteral("mainView.left"), nullptr, nullptr, QContextData(), nullptr);
            panel.setViews({ views.type }, QStringLiteral("small"), false);
            ASSERT_NE(views.made, nullptr);
            if (c.prepare)
                c.prepare(views.made);
            panel.resize(panel.panelWidth(kScreenWidth), kPanelHeight);
            panel.show();
            settle();
            // The width a side panel takes before the user sizes it.
            if (c.wider)
                EXPECT_EQ(panel.width(), panel.minimumSizeHint().width());
            else
                EXPECT_EQ(panel.width(), 320);
            EXPECT_LT(views.made->width(), panel.width());
            EXPECT_EQ(textfit::cutTexts(&panel, kAll).join("\n").toStdString(), "");
        }
    });
}

// Tabs added to the panel's one item, each a browser a user adds with "Add a new tab": the panel
// keeps the width it takes before the user sizes it, whichever tab is shown.
TEST_F(PanelFitTest, TabsAddedToThePanelsItemKeepItsWidth)
{
    const QMap<QString, Maker> makers {
        { "DvrTreeView",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QDvrTreeView(app, name, nullptr, nullptr, c, p);
            } },
        { "PosArchiveView",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QPosArchiveView(QStringLiteral("centralServer"), app, name, nullptr, nullptr, c, p);
            } },
        { "LprBrowserView",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QLprBrowserView(nullptr, app, name, nullptr, nullptr, c, p);
            } },
        { "DvrEventsBrowser",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QDvrEventsBrowser(QStringLiteral("object.events..kols"), app, name, nullptr, nullptr, c, p);
            } },
        { "PackagesBrowser",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QPackagesBrowser(QStringLiteral("object.events..kols"), app, name, nullptr, nullptr, c, p);
            } },
        { "DoorBrowserView",
            [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
                return new QDoorEventBrowser(app, name, nullptr, nullptr, c, p);
            } },
    };
    views.type = QString();
    views.make = [&makers](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
        const Maker make = makers.value(name.section(QLatin1Char('.'), 0, 0));
        return make ? make(app, name, c, p) : nullptr;
    };
    underEachStyle([&] {
        QMainViewPanel panel(&hux, QStringLiteral("mainView.left"), nullptr, nullptr, QContextData(), nullptr);
        panel.setViews({ QStringLiteral("DvrTreeView") }, QStringLiteral("small"), false);
        ASSERT_EQ(panel.items().size(), 1);
        QMainViewPanelItem* item = panel.items().first();
        for (const char* type : { "PosArchiveView", "LprBrowserView", "DvrEventsBrowser", "PackagesBrowser",
                 "DoorBrowserView" }) {
            SCOPED_TRACE(type);
            item->addView(QString::fromLatin1(type), QString(), QUuid::createUuid().toString(), QContextData());
            ASSERT_NE(views.made, nullptr);
            QWidget* made = views.made;
            auto* tabs = item->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
            ASSERT_NE(tabs, nullptr);
            tabs->setCurrentWidget(made);
            panel.resize(panel.panelWidth(kScreenWidth), kPanelHeight);
            panel.show();
            settle();
            EXPECT_EQ(panel.width(), 320) << "the view asks for " << made->minimumSizeHint().width();
            // Its filters wrapped in the panel's width, no text cut.
            EXPECT_EQ(textfit::cutTexts(made, kAll).join("\n").toStdString(), "");
        }
    });
}

// The dialogs at the size they open at: all their fields in sight, their notes whole, their titles in
// the title bar.
TEST_F(PanelFitTest, DialogsOpenShowingAllTheirFields)
{
    struct Case
    {
        const char* name;
        std::function<QWidget*()> make;
    };
    views.type = QStringLiteral("RtspCameraConfigView");
    views.make = [](HuxInterface* app, const QString& name, const QContextData& c, QWidget* p) -> QWidget* {
        return new QRtspCameraConfigView(app, name, nullptr, nullptr, c, p);
    };
    const Case cases[] = {
        { "export without an export object",
            [this]() -> QWidget* {
                auto* dialog = new QExportAviDialog(&hux, nullptr);
                dialog->prepare(QString());
                return dialog;
            } },
        { "add an RTSP camera",
            [this]() -> QWidget* {
                return new QViewHostDialog(QStringLiteral("RtspCameraConfigView.hardware.rtsp"),
                    QStringLiteral("Add device"), &hux, nullptr, QContextData({ { "add", true } }), true);
            } },
        { "add a predefined search",
            []() -> QWidget* {
                return QViewHooks::makeTextPrompt(
                    nullptr, QStringLiteral("Add predefined search"), QStringLiteral("Name:"), QString());
            } },
    };
    underEachStyle([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<QWidget> dialog(c.make());
            dialog->show();
            settle();
            QStringList cut = textfit::cutTexts(dialog.get(), kAll);
            const QString title = textfit::cutTitle(dialog.get());
            if (!title.isEmpty())
                cut << title;
            for (QScrollArea* area : dialog->findChildren<QScrollArea*>()) {
                for (QScrollBar* bar : { area->horizontalScrollBar(), area->verticalScrollBar() }) {
                    if (bar->isVisibleTo(dialog.get()))
                        cut << QStringLiteral("scroll bar on %1: %2 of %3")
                                   .arg(area->objectName())
                                   .arg(bar->pageStep())
                                   .arg(bar->maximum() + bar->pageStep());
                }
            }
            EXPECT_EQ(cut.join("\n").toStdString(), "");
        }
    });
}

} // namespace

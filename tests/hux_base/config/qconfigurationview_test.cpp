// The configuration view over the real device registry and the real GUI root: the device chooser,
// the locked page, page switches with the apply question, the change tracking of page inputs,
// registry notifications, and the simple view.
#include "fakeclockscheduler.h"
#include "guitestkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "actions/shortcuts/qactionshortcutsubviews.h"
#include "app/qadminmanager.h"
#include "config/qconfigurationview.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "devices/qdevicemanager.h"
#include "app/qhux.h"
#include "services/qviewmanager.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>

namespace {

class NoObjects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString&, const QGuid&, void**) override { return false; }
};

// Answers each modal box that opens with the given button and records its title and text.
class BoxAnswers : public QObject
{
public:
    explicit BoxAnswers(QMessageBox::StandardButton button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == m_last)
                return;
            m_last = box;
            boxes << box->windowTitle() + "|" + box->text();
            box->button(button)->click();
        });
        m_timer.start(0);
    }
    QStringList boxes;

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

// A configuration page with one input of each kind; "Apply*" pages ask for the Apply bar and save
// on apply(). Each save records the page name while the page still exists.
class EditPage : public QWidget
{
    Q_OBJECT

public:
    EditPage(const QString& name, QWidget* parent, QStringList* saves)
        : QWidget(parent)
        , m_saves(saves)
    {
        setObjectName(name);
        if (name.startsWith("Apply")) {
            parent->setProperty("applyButton", true);
            connect(parent, SIGNAL(apply()), this, SLOT(save()));
        }
        for (const char* kind : { "combo", "check", "line", "spin", "list", "tree", "slider", "rich", "date",
                 "plain", "roLine", "roRich", "roPlain", "radio", "double", "time" }) {
            QWidget* w = nullptr;
            const QString k = kind;
            if (k == "combo") {
                auto* c = new QComboBox(this);
                c->addItems({ "a", "b" });
                w = c;
            } else if (k == "check")
                w = new QCheckBox(this);
            else if (k == "line" || k == "roLine") {
                auto* l = new QLineEdit(this);
                l->setReadOnly(k == "roLine");
                w = l;
            } else if (k == "spin")
                w = new QSpinBox(this);
            else if (k == "list") {
                auto* l = new QListWidget(this);
                l->addItem("x");
                w = l;
            } else if (k == "tree") {
                auto* t = new QTreeWidget(this);
                new QTreeWidgetItem(t, QStringList { "x" });
                w = t;
            } else if (k == "slider")
                w = new QSlider(this);
            else if (k == "rich" || k == "roRich") {
                auto* t = new QTextEdit(this);
                t->setReadOnly(k == "roRich");
                w = t;
            } else if (k == "date")
                w = new QDateEdit(QDate(2020, 1, 1), this);
            else if (k == "plain" || k == "roPlain") {
                auto* t = new QPlainTextEdit(this);
                t->setReadOnly(k == "roPlain");
                w = t;
            } else if (k == "radio")
                w = new QRadioButton(this);
            else if (k == "double")
                w = new QDoubleSpinBox(this);
            else
                w = new QTimeEdit(this);
            w->setObjectName(k);
        }
    }

public slots:
    void save() { *m_saves << objectName(); }

private:
    QStringList* m_saves;
};

class EditPageFactory : public ViewFactoryInterface
{
public:
    EditPageFactory(QStringList* made, QStringList* saves) : m_made(made), m_saves(saves) {}
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&) override
    {
        // Configuration pages get no settings groups.
        EXPECT_EQ(local, nullptr);
        EXPECT_EQ(global, nullptr);
        *m_made << name;
        return new EditPage(name, parent, m_saves);
    }

private:
    QStringList* m_made;
    QStringList* m_saves;
};

// Edits one input of a page the way a user would change it.
void edit(QWidget* page, const QString& kind)
{
    QWidget* w = page->findChild<QWidget*>(kind);
    ASSERT_NE(w, nullptr) << kind.toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(1);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->toggle();
    else if (auto* l = qobject_cast<QLineEdit*>(w))
        l->setText("edited");
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(5);
    else if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
        d->setValue(5.5);
    else if (auto* lw = qobject_cast<QListWidget*>(w))
        lw->item(0)->setText("y");
    else if (auto* t = qobject_cast<QTreeWidget*>(w))
        t->topLevelItem(0)->setText(0, "y");
    else if (auto* sl = qobject_cast<QSlider*>(w))
        sl->setValue(7);
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        te->setPlainText("edited");
    else if (auto* de = qobject_cast<QDateEdit*>(w))
        de->setDate(QDate(2021, 2, 2));
    else if (auto* tm = qobject_cast<QTimeEdit*>(w))
        tm->setTime(QTime(3, 4));
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        pe->setPlainText("edited");
    else
        FAIL() << kind.toStdString();
}

class ConfigurationViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.app.setDevices(&devices);
        addDevice("kols.1", { "ApplyFirst", "Plain" });
        addDevice("kols.2", { "ApplySecond" });
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        for (const char* page : { "ApplyFirst", "Plain", "ApplySecond", "ApplyThird" })
            ASSERT_TRUE(hux->viewManager()->addFactory(page, QString(), QString(), QString(),
                new EditPageFactory(&made, &saves)));
        connectLocal();
    }
    void TearDown() override
    {
        view.reset();
        hux.reset();
    }
    void connectLocal()
    {
        QConnectionAddress local;
        local.m_id = "site";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
        settle();
    }
    void addDevice(const QString& id, const QStringList& pages)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        for (const QString& page : pages)
            device->addConfigItem(page, "obj" + page, page + " title", "config", QString());
        device->setOnline(true);
    }
    static QString pageOf(const QString& page, const QString& device) { return page + ".obj" + page + ".." + device; }
    void settle()
    {
        clock.advance(10000);
        QCoreApplication::sendPostedEvents();
    }
    void makeView(const QString& name = "ConfigView", bool show = true)
    {
        view.reset(qobject_cast<QConfigurationView*>(
            hux->viewManager()->createView(nullptr, name, nullptr, nullptr, QContextData())));
        ASSERT_NE(view, nullptr);
        if (show)
            view->show();
    }
    void select(const QString& object)
    {
        view->configTreeWidget()->setSelectedObject(object);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList treeObjects() const
    {
        QStringList result;
        for (QTreeWidgetItemIterator it(view->configTreeWidget()); *it; ++it)
            result << static_cast<QXmlTreeWidgetItem*>(*it)->object();
        result.removeAll(QString());
        return result;
    }
    void logIn() { ASSERT_TRUE(hux->adminManager()->logIn(QString())); }

    GuiTestHome home;
    GuiTestRoot root;
    QFakeClockScheduler clock;
    NoObjects objects;
    QDeviceManager devices { &clock, &objects, nullptr };
    std::unique_ptr<QHux> hux;
    std::unique_ptr<QConfigurationView> view;
    QStringList made;
    QStringList saves;
};

TEST_F(ConfigurationViewTest, AFixedDeviceDisablesTheChooserAndNoneStartsOnTheFirstDevice)
{
    logIn();
    makeView("ConfigView.kols.2");
    EXPECT_EQ(view->devicesComboBox()->selectedObject(), "kols.2");
    EXPECT_FALSE(view->devicesComboBox()->isEnabled());
    EXPECT_EQ(treeObjects(), QStringList { pageOf("ApplySecond", "kols.2") });
    EXPECT_EQ(view->currentPageName(), pageOf("ApplySecond", "kols.2"));
    EXPECT_EQ(view->configurationTitle()->text(), "ApplySecond title");

    makeView("ConfigView");
    // The program's own device "hux" comes first in the registry's list.
    EXPECT_EQ(view->devicesComboBox()->selectedObject(), "hux");
    EXPECT_TRUE(view->devicesComboBox()->isEnabled());
    EXPECT_EQ(view->currentPageName(), "GeneralConfigView");
    EXPECT_EQ(view->objectName(), "QConfigurationViewClass");
    EXPECT_EQ(view->configApplyButton()->text(), " Apply");
}

TEST_F(ConfigurationViewTest, ADeviceWithAChildDeviceListsBoth)
{
    // A device an integration made on a server (a fire-alarm panel), listed under the server.
    const QString panel = QStringLiteral("subdevice.panel.kols.1");
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(devices.device("kols.1", &raw));
    const QIfPtr<IfDeviceInfo> server = QIfPtr<IfDeviceInfo>::adopt(raw);
    ASSERT_TRUE(server->addChild(panel));
    IfDeviceInfo* rawChild = nullptr;
    ASSERT_TRUE(server->child(panel, &rawChild) && rawChild);
    const QIfPtr<IfDeviceInfo> child = QIfPtr<IfDeviceInfo>::adopt(rawChild);
    child->setOnline(true);
    logIn();
    makeView("ConfigView");
    view->devicesComboBox()->setSelectedObject(panel);
    EXPECT_EQ(view->devicesComboBox()->selectedObject(), panel);
    view->devicesComboBox()->setSelectedObject("kols.2");
    EXPECT_EQ(view->devicesComboBox()->selectedObject(), "kols.2");
}

TEST_F(ConfigurationViewTest, SwitchingMakesANewPageEachTimeAndTheSameItemNothing)
{
    logIn();
    makeView("ConfigView.kols.1");
    const QString first = pageOf("ApplyFirst", "kols.1");
    const QString plain = pageOf("Plain", "kols.1");
    EXPECT_EQ(made, QStringList { first });
    select(plain);
    QPointer<QWidget> page = view->page();
    select(plain);
    EXPECT_EQ(view->page(), page.data());
    select(first);
    EXPECT_TRUE(page.isNull()) << "the left page is deleted";
    select(plain);
    EXPECT_EQ(made, (QStringList { first, plain, first, plain }));
    // A page without Apply hides the bar; one with Apply shows it.
    EXPECT_FALSE(view->isApplyButtonVisible());
    select(first);
    EXPECT_TRUE(view->isApplyButtonVisible());
}

TEST_F(ConfigurationViewTest, TheLockedPageOffersTheLoginOnlyWhenItIsAllowed)
{
    struct Case
    {
        bool allowed;
        QString text;
    };
    const QVector<Case> cases {
        { true,
            "<h3><p align=\"center\"><img src=\"icons:locked.png\" /></p><p align=\"center\">Configuration screen "
            "locked. Enter <a href=\"login\"><span style=\"color:red;\">administrator mode</span></a> to make "
            "changes.</p></h3>" },
        { false,
            "<h3><p align=\"center\"><img src=\"icons:locked.png\" /></p><p align=\"center\">You don't have "
            "permission to modify application settings. Contact Administrator.</p></h3>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowed);
        hux->adminManager()->setLoginAllowed(c.allowed);
        makeView("ConfigView.kols.1");
        EXPECT_EQ(view->currentPageName(), "LockedLabel");
        auto* label = qobject_cast<QLabel*>(view->page());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->objectName(), "configurationScreen");
        EXPECT_EQ(label->text(), c.text);
        EXPECT_FALSE(view->configTreeWidget()->isVisible());
        EXPECT_FALSE(view->devicesComboBox()->isVisible());
        EXPECT_FALSE(view->isApplyButtonVisible());
        // Every selection stays locked.
        select(pageOf("Plain", "kols.1"));
        EXPECT_EQ(view->currentPageName(), "LockedLabel");
        EXPECT_TRUE(made.isEmpty());

        // The link logs in (no password set), which shows the selected item's page.
        emit qobject_cast<QLabel*>(view->page())->linkActivated("login");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(hux->adminManager()->isLoggedIn(), c.allowed);
        EXPECT_EQ(view->currentPageName(), c.allowed ? pageOf("Plain", "kols.1") : QString("LockedLabel"));
        EXPECT_EQ(view->configTreeWidget()->isVisible(), c.allowed);
        hux->adminManager()->logOut();
        made.clear();
    }
}

TEST_F(ConfigurationViewTest, AnEditIsAskedAboutOnlyWhileConnected)
{
    logIn();
    const QString first = pageOf("ApplyFirst", "kols.1");
    const QString plain = pageOf("Plain", "kols.1");
    {
        // Apply: the old page saves before it goes.
        makeView("ConfigView.kols.1");
        edit(view->page(), "line");
        EXPECT_TRUE(view->isChanged());
        BoxAnswers answers(QMessageBox::Apply);
        select(plain);
        EXPECT_EQ(answers.boxes, QStringList { "ApplyFirst title|Do you want to apply changes ?" });
        EXPECT_EQ(saves, QStringList { first });
        EXPECT_FALSE(view->isChanged());
    }
    saves.clear();
    {
        // Discard drops the edits.
        select(first);
        edit(view->page(), "check");
        BoxAnswers answers(QMessageBox::Discard);
        select(plain);
        EXPECT_EQ(answers.boxes.size(), 1);
        EXPECT_TRUE(saves.isEmpty());
        EXPECT_FALSE(view->isChanged());
    }
    {
        // The Apply button saves and clears the flag: no question after it.
        select(first);
        edit(view->page(), "spin");
        view->configApplyButton()->click();
        EXPECT_EQ(saves, QStringList { first });
        EXPECT_FALSE(view->isChanged());
        BoxAnswers answers(QMessageBox::Apply);
        select(plain);
        EXPECT_TRUE(answers.boxes.isEmpty());
    }
    saves.clear();
    {
        // Disconnected: no question, the edits go with the page, and the flag does not stay behind
        // to speak for the next page.
        select(first);
        edit(view->page(), "line");
        ASSERT_TRUE(hux->connectionManager()->disconnect());
        settle();
        BoxAnswers answers(QMessageBox::Apply);
        select(plain);
        EXPECT_TRUE(answers.boxes.isEmpty());
        EXPECT_TRUE(saves.isEmpty());
        EXPECT_FALSE(view->isChanged());
        connectLocal();
        select(first);
        select(plain);
        EXPECT_TRUE(answers.boxes.isEmpty());
    }
}

TEST_F(ConfigurationViewTest, OnlyTheListedInputsMarkThePageChanged)
{
    logIn();
    const QVector<QPair<QString, bool>> inputs { { "combo", true }, { "check", true }, { "line", true },
        { "spin", true }, { "list", true }, { "tree", true }, { "slider", true }, { "rich", true }, { "date", true },
        { "plain", true }, { "roLine", false }, { "roRich", false }, { "roPlain", false }, { "radio", false },
        { "double", false }, { "time", false } };
    makeView("ConfigView.kols.1");
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.first.toStdString());
        view->setChangedFlag(false);
        edit(view->page(), input.first);
        EXPECT_EQ(view->isChanged(), input.second);
    }
}

TEST_F(ConfigurationViewTest, APageMadeWhileHiddenIsTrackedOnceShown)
{
    logIn();
    makeView("ConfigView.kols.1", false);
    ASSERT_EQ(view->currentPageName(), pageOf("ApplyFirst", "kols.1"));
    view->show();
    edit(view->page(), "line");
    EXPECT_TRUE(view->isChanged());
    // Wired once: one edit, one connection (the flag is all there is, so count through a re-show).
    view->setChangedFlag(false);
    view->hide();
    EXPECT_EQ(view->currentPageName(), "");
    view->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->currentPageName(), pageOf("ApplyFirst", "kols.1"));
    edit(view->page(), "check");
    EXPECT_TRUE(view->isChanged());
}

TEST_F(ConfigurationViewTest, HidingDeletesThePageWithTheQuestionAndShowingMakesItAgain)
{
    logIn();
    makeView("ConfigView.kols.1");
    QPointer<QWidget> page = view->page();
    edit(page, "line");
    BoxAnswers answers(QMessageBox::Apply);
    view->hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answers.boxes.size(), 1);
    EXPECT_EQ(saves, QStringList { pageOf("ApplyFirst", "kols.1") });
    EXPECT_TRUE(page.isNull());
    view->show();
    EXPECT_EQ(view->currentPageName(), pageOf("ApplyFirst", "kols.1"));
    EXPECT_EQ(made.size(), 2);
}

TEST_F(ConfigurationViewTest, RegistryNotificationsRebuildOnlyForTheSelectedDevice)
{
    logIn();
    makeView("ConfigView");
    view->devicesComboBox()->setSelectedObject("kols.1");
    select(pageOf("Plain", "kols.1"));
    QPointer<QWidget> page = view->page();
    {
        // New pages of another device: nothing changes here.
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("kols.2", &raw));
        const QIfPtr<IfDeviceInfo> other = QIfPtr<IfDeviceInfo>::adopt(raw);
        other->addConfigItem("ApplyThird", "objApplyThird", "third", "config", QString());
        settle();
        EXPECT_EQ(treeObjects(), (QStringList { pageOf("ApplyFirst", "kols.1"), pageOf("Plain", "kols.1") }));
    }
    {
        // New pages of the chosen device: the tree is rebuilt, the selection and page stay.
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("kols.1", &raw));
        const QIfPtr<IfDeviceInfo> chosen = QIfPtr<IfDeviceInfo>::adopt(raw);
        chosen->addConfigItem("ApplyThird", "objApplyThird", "third", "config", QString());
        settle();
        EXPECT_EQ(treeObjects().size(), 3);
        EXPECT_EQ(view->configTreeWidget()->selectedObject(), pageOf("Plain", "kols.1"));
        EXPECT_EQ(view->devicesComboBox()->selectedObject(), "kols.1");
        EXPECT_EQ(view->page(), page.data());
    }
    // A new device enters the chooser; the choice stays.
    addDevice("kols.3", { "Plain" });
    settle();
    EXPECT_EQ(view->devicesComboBox()->selectedObject(), "kols.1");
    view->showConfigItemPage(pageOf("Plain", "kols.3"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->devicesComboBox()->selectedObject(), "kols.3");
    EXPECT_EQ(view->currentPageName(), pageOf("Plain", "kols.3"));
}

TEST_F(ConfigurationViewTest, AFullPageNameChoosesTheDeviceAndThePage)
{
    logIn();
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(devices.device("kols.2", &raw));
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    device->addConfigItem("TabView.2.ApplyFirst.ApplySecond", "objTab", "tabs", "config", QString());
    settle();
    makeView("ConfigView");
    const QString tabs = "TabView.2.ApplyFirst.ApplySecond.objTab..kols.2";
    view->showConfigItemPage(tabs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->devicesComboBox()->selectedObject(), "kols.2");
    EXPECT_EQ(view->currentPageName(), tabs);
    // Both tab pages asked for Apply through the tab view; the view's Apply reaches both.
    EXPECT_TRUE(view->isApplyButtonVisible());
    saves.clear();
    view->configApplyButton()->click();
    EXPECT_EQ(saves, (QStringList { "ApplyFirst.objTab..kols.2", "ApplySecond.objTab..kols.2" }));

    // Names of no device, or of a device the registry does not list, change nothing and
    // register nothing.
    const int known = devices.enabledDevices().size();
    for (const QString& hostile : { QString("TabView.9.x"), QString("Plain.objPlain..ghost"), QString(""),
             QString("..."), QString("TabView.-1....") }) {
        view->showConfigItemPage(hostile);
        EXPECT_EQ(view->currentPageName(), tabs) << hostile.toStdString();
    }
    EXPECT_EQ(devices.enabledDevices().size(), known);
}

TEST(ConfigurationSimpleViewTest, ShowsThePageOfItsNameWithTheApplyBar)
{
    GuiTestHome home;
    GuiTestRoot root;
    QStringList made;
    QStringList saves;
    auto hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    ASSERT_TRUE(hux->viewManager()->addFactory("ApplyFirst", QString(), QString(), QString(),
        new EditPageFactory(&made, &saves)));
    std::unique_ptr<QConfigurationSimpleView> simple(qobject_cast<QConfigurationSimpleView*>(
        hux->viewManager()->createView(nullptr, "ConfigViewSimple.ApplyFirst.objA..kols.1", nullptr, nullptr, {})));
    ASSERT_NE(simple, nullptr);
    simple->show();
    EXPECT_EQ(made, QStringList { "ApplyFirst.objA..kols.1" });
    EXPECT_EQ(simple->page()->objectName(), "ApplyFirst.objA..kols.1");
    EXPECT_TRUE(simple->isApplyButtonVisible());
    simple->configApplyButton()->click();
    EXPECT_EQ(saves, made);

    // A name no factory makes gives an empty page and no Apply bar.
    simple.reset(qobject_cast<QConfigurationSimpleView*>(
        hux->viewManager()->createView(nullptr, "ConfigViewSimple.Nothing.x", nullptr, nullptr, {})));
    ASSERT_NE(simple, nullptr);
    simple->show();
    ASSERT_NE(simple->page(), nullptr);
    EXPECT_FALSE(simple->isApplyButtonVisible());
    simple.reset();
    hux.reset();
}

} // namespace

#include "qconfigurationview_test.moc"

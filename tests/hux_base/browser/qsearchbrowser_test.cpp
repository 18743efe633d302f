// The search browsers' common part, through a small browser of its own: the named ranges on an
// injected clock and the archive coupling, the stored searches read and written through a settings
// group (also one that refuses its lock, and lists of unequal length), the CSV export (also on a
// full disk, and of a browser's own results), the answers' boxes, a top row the browser lays out
// itself, stored searches' keys of a browser's own, and the page arithmetic of the paged browsers.
#include "browser/qsearchbrowser.h"
#include "browser/qsearchpaging.h"

#include "app/qhuxfiledialog.h"
#include "dialogs/qviewhooks.h"
#include "fakedvrcontroller.h"
#include "fakeglobalsettings.h"
#include "fakehux.h"
#include "filesizelimit.h"
#include "interfaces/settingsinterface.h"
#include "messagecapture.h"
#include "qhuxutils.h"
#include "recordingarchiveplayer.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <functional>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <cerrno>
#include <cstring>

namespace {

struct Request
{
    QString user;
    qint64 begin = 0;
};

QByteArray encode(const Request& r) { return r.user.toUtf8() + '|' + QByteArray::number(r.begin); }
Request decode(const QByteArray& bytes)
{
    const QList<QByteArray> parts = bytes.split('|');
    return { QString::fromUtf8(parts.value(0)), parts.value(1).toLongLong() };
}

class Browser : public QSearchBrowser
{
public:
    Browser(HuxInterface* app, bool stored, const QString& addText = QString(), const QString& deleteText = QString())
        : QSearchBrowser(app, nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(
            buildSearchRow({ !stored, stored, "Begin:", "End:", "Export to CSV...", "tests", addText, deleteText }));
        const HeaderForm header = buildHeaderForm(QStringLiteral("User:"), &user);
        header.filters->addWidget(buildServerTree(header.widget));
        layout->addWidget(header.widget);
        auto* tree = new QTreeWidget(this);
        setResults(tree, 2);
        layout->addWidget(tree);
        buildSearchesMenu();
        setSearchBarTabOrder();
        if (stored)
            openStoredSearches(QStringLiteral("testSearches"), &searches);
        setTodayRange();
    }
    using QSearchBrowser::checkedServers;
    using QSearchBrowser::loadRequests;
    using QSearchBrowser::loadServerTree;
    using QSearchBrowser::setCheckedServers;
    using QSearchBrowser::showArchiveRange;
    using QSearchBrowser::showRows;

    void requestActivated(int index) override
    {
        if (index >= 0 && index < searches.size())
            user->setText(searches.at(index).user);
    }

    QDateTime clock;
    ArchivePlayerInterface* player = nullptr;
    QLineEdit* user = nullptr;
    QStoredSearches<Request> searches { &encode, &decode };

protected:
    QDateTime now() const override { return clock.isValid() ? clock : QSearchBrowser::now(); }
    ArchivePlayerInterface* archivePlayer() const override { return player; }
    void storeCurrentSearch() override { searches.append({ user->text(), beginEdit()->dateTime().toMSecsSinceEpoch() }); }
    void logAssertion(const QString& condition) const override { logLine(QStringLiteral("ASSERT(%1)").arg(condition)); }
};

// A browser with its stored searches in a group of its own, which it may ask for in its own words.
class LaidOutRowBrowser : public QSearchBrowser
{
public:
    explicit LaidOutRowBrowser(HuxInterface* app)
        : QSearchBrowser(app, nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(buildSearchRow(SearchBar()));
        auto* header = new QWidget(this);
        user = new QLineEdit(header);
        setHeader(header);
        layout->addWidget(header);
        openStoredSearches(QStringLiteral("ownSearches"), &searches);
    }
    using QSearchBrowser::addStoredSearch;
    using QSearchBrowser::addTimeEntries;
    using QSearchBrowser::loadRequests;
    using QSearchBrowser::removeStoredSearch;
    using QSearchBrowser::saveRequests;
    using QSearchBrowser::storedSearchesGroup;

    void requestActivated(int index) override
    {
        activated << index;
        if (index >= 0 && index < searches.size())
            user->setText(searches.at(index).user);
    }

    RecordingArchivePlayer* player = nullptr;
    QLineEdit* user = nullptr;
    QList<int> activated;
    QStoredSearches<Request> searches { &encode, &decode };

protected:
    ArchivePlayerInterface* archivePlayer() const override { return player; }
    void storeCurrentSearch() override { searches.append({ user->text(), 0 }); }
};

class SearchBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux.settingsManager = &settings;
        QViewHooks::setMenuRunner([this](QMenu* menu, const QPoint&) -> QAction* {
            offered.clear();
            QAction* found = nullptr;
            for (QAction* a : menu->actions()) {
                offered << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (!a->isSeparator() && a->text() == choice)
                    found = a;
            }
            return found;
        });
        QViewHooks::setMessageBox([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons) {
            boxes << title + ": " + text;
            return answer;
        });
        QViewHooks::setTextPrompt([this](QWidget*, const QString& title, const QString&, QString& text) {
            prompts << title;
            if (name.isNull())
                return false;
            text = name;
            return true;
        });
        QHuxFileDialog::Prompts prompts;
        prompts.saveFileName = [this](QWidget*, const QString&, const QString& suggested, const QString&, QString*,
                                   QFileDialog::Options) {
            suggestedFile = suggested;
            return file;
        };
        QHuxFileDialog::setPrompts(prompts);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        QViewHooks::setMenuRunner(nullptr);
        QViewHooks::setMessageBox(nullptr);
        QViewHooks::setTextPrompt(nullptr);
        QHuxFileDialog::resetPrompts();
    }

    FakeHux hux;
    // Without a log the browser's lines are warnings.
    QtMessageCapture log;
    FakeGlobalSettingsManager settings;
    QString choice;
    QStringList offered;
    QStringList boxes;
    QStringList prompts;
    QString name;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QString file;
    QString suggestedFile;
    QTemporaryDir folder;
};

QDateTime at(int day, int h, int m, int s = 0, int ms = 0) { return QDateTime(QDate(2027, 3, day), QTime(h, m, s, ms)); }

TEST_F(SearchBrowserTest, TheNamedRangesStartFromTheBrowsersClock)
{
    Browser browser(&hux, true);
    // Wednesday 17 March 2027; the week began on Monday the 15th.
    const QDateTime now = at(17, 14, 20, 30);
    const struct
    {
        const char* entry;
        QDateTime begin;
        QDateTime end;
    } cases[] = {
        { "Last 15 min.", at(17, 14, 5, 30), now },
        { "Last hour", at(17, 13, 20, 30), now },
        { "Today", at(17, 0, 0), at(17, 23, 59, 59, 999) },
        { "Yesterday", at(16, 0, 0), at(16, 23, 59, 59, 999) },
        { "This week", at(15, 0, 0), at(17, 23, 59, 59, 999) },
        { "This month", at(1, 0, 0), at(17, 23, 59, 59, 999) },
    };
    browser.clock = now;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        choice = QString::fromLatin1(c.entry);
        browser.showTimeMenu();
        EXPECT_EQ(browser.beginEdit()->dateTime(), c.begin);
        EXPECT_EQ(browser.endEdit()->dateTime(), c.end);
        // The same through the entry's name, as the browsers' tests and shortcuts pick it.
        browser.beginEdit()->setDateTime(at(2, 0, 0));
        browser.applyTimeEntry(QString::fromLatin1(c.entry));
        EXPECT_EQ(browser.beginEdit()->dateTime(), c.begin);
    }
    EXPECT_EQ(offered,
        (QStringList { "Last 15 min.", "Last hour", "Today", "Yesterday", "This week", "This month", "-",
            "Use archive browser time range" }));
    EXPECT_EQ(QSearchBrowser::timeEntries(), offered.mid(0, 6));

    // An unknown entry and a closed menu leave the range.
    choice.clear();
    browser.showTimeMenu();
    browser.applyTimeEntry(QStringLiteral("Tomorrow"));
    EXPECT_EQ(browser.beginEdit()->dateTime(), at(1, 0, 0));
}

TEST_F(SearchBrowserTest, TheDefaultRangeIsTodayToItsLastMillisecond)
{
    Browser browser(&hux, true);
    const QDate today = QDate::currentDate();
    // Made at midnight's edge the date could move on: the edit shows the day it was made on.
    const QDate shown = browser.beginEdit()->date();
    EXPECT_TRUE(shown == today || shown == today.addDays(-1));
    EXPECT_EQ(browser.beginEdit()->time(), QTime(0, 0));
    EXPECT_EQ(browser.endEdit()->dateTime(), QDateTime(shown, QTime(23, 59, 59, 999)));
}

TEST_F(SearchBrowserTest, TheArchiveCouplingCopiesThePlayersRangeAndFollowsItUntilOff)
{
    Browser browser(&hux, true);
    RecordingArchivePlayer player;
    player.setMapRange(at(5, 8, 0).toMSecsSinceEpoch(), at(5, 9, 0).toMSecsSinceEpoch());
    browser.player = &player;
    const QDateTime before = browser.endEdit()->dateTime();

    browser.showArchiveRange(player.mapBegin(), player.mapEnd());
    EXPECT_EQ(browser.endEdit()->dateTime(), before) << "not coupled yet";

    choice = QStringLiteral("Use archive browser time range");
    browser.showTimeMenu();
    EXPECT_TRUE(browser.useArchiveRange());
    EXPECT_EQ(browser.beginEdit()->dateTime(), at(5, 8, 0));
    EXPECT_EQ(browser.endEdit()->dateTime(), at(5, 9, 0));
    browser.showArchiveRange(at(6, 1, 0).toMSecsSinceEpoch(), at(6, 2, 0).toMSecsSinceEpoch());
    EXPECT_EQ(browser.endEdit()->dateTime(), at(6, 2, 0));

    browser.showTimeMenu();
    EXPECT_FALSE(browser.useArchiveRange());
    browser.showArchiveRange(player.mapBegin(), player.mapEnd());
    EXPECT_EQ(browser.endEdit()->dateTime(), at(6, 2, 0));

    // Without a player the coupling still turns on and waits for the player's range.
    browser.player = nullptr;
    browser.showTimeMenu();
    EXPECT_TRUE(browser.useArchiveRange());
    EXPECT_EQ(browser.endEdit()->dateTime(), at(6, 2, 0));
}

TEST_F(SearchBrowserTest, StoredSearchesAreReadWrittenAndDeletedUnderTheirKeys)
{
    settings.store.values.insert(QSearchBrowser::NamesKey, QStringList { "night", "gate" });
    settings.store.values.insert(
        QSearchBrowser::RequestsKey, QVariantList { QByteArray("anna|5"), QByteArray("bob|6") });
    Browser browser(&hux, true);
    EXPECT_EQ(settings.groups, QStringList { "testSearches" });
    browser.loadRequests();
    ASSERT_EQ(browser.predefinedBox()->count(), 2);
    EXPECT_EQ(browser.predefinedBox()->itemText(1), "gate");
    EXPECT_EQ(browser.user->text(), "anna") << "the first search is applied";
    EXPECT_EQ(settings.store.validations, 1);

    // Added under the name typed, the current search comes last and the group is written whole.
    browser.user->setText(QStringLiteral("carl"));
    name = QStringLiteral("day");
    browser.addRequest();
    EXPECT_EQ(prompts, QStringList { "Add predefined search" });
    EXPECT_EQ(settings.store.commits, 1);
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(),
        (QStringList { "night", "gate", "day" }));
    const QVariantList written = settings.store.values.value(QSearchBrowser::RequestsKey).toList();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written.at(0).toByteArray(), "anna|5");
    EXPECT_TRUE(written.at(2).toByteArray().startsWith("carl|"));

    // A "No" keeps it; a "Yes" removes the current one.
    browser.predefinedBox()->setCurrentIndex(0);
    answer = QMessageBox::No;
    browser.delRequest();
    EXPECT_EQ(browser.predefinedBox()->count(), 3);
    answer = QMessageBox::Yes;
    browser.delRequest();
    EXPECT_EQ(boxes.last(), "Delete predefined search: Are you sure you want to delete this element?");
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(), (QStringList { "gate", "day" }));
    EXPECT_EQ(browser.searches.at(0).user, "bob");

    // A cancelled or empty name stores nothing.
    name = QString();
    browser.addRequest();
    name = QStringLiteral("");
    browser.addRequest();
    EXPECT_EQ(browser.predefinedBox()->count(), 2);
    EXPECT_EQ(settings.store.commits, 2);
    EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join('\n').toStdString();
}

// A browser with a prompt, a question, menus, boxes and a file chooser of its own.
class AskingBrowser : public Browser
{
public:
    using Browser::Browser;
    QStringList asked;
    bool keep = true;
    QString menuChoice;
    QString exportFile;

protected:
    QAction* runMenu(QMenu* menu, const QPoint&) override
    {
        asked << QStringLiteral("menu");
        for (QAction* a : menu->actions())
            if (a->text() == menuChoice)
                return a;
        return nullptr;
    }
    QMessageBox::StandardButton showBox(
        QMessageBox::Icon, const QString& title, const QString& text, QMessageBox::StandardButtons) override
    {
        asked << title + ": " + text;
        return QMessageBox::Ok;
    }
    QString chooseExportFile(const QString&, const QString& suggested) override
    {
        asked << "file " + QFileInfo(suggested).fileName();
        return exportFile;
    }
    bool askSearchName(QString& name) override
    {
        asked << "name " + name;
        name = QStringLiteral("own");
        return true;
    }
    bool confirmDelete() override
    {
        asked << QStringLiteral("delete");
        return !keep;
    }
};

TEST_F(SearchBrowserTest, ABrowsersOwnPromptAndQuestionDecide)
{
    AskingBrowser browser(&hux, true);
    browser.loadRequests();
    browser.user->setText(QStringLiteral("dora"));
    browser.addRequest();
    EXPECT_EQ(browser.predefinedBox()->itemText(0), "own");
    browser.delRequest();
    EXPECT_EQ(browser.predefinedBox()->count(), 1);
    browser.keep = false;
    browser.delRequest();
    EXPECT_EQ(browser.predefinedBox()->count(), 0);
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(), QStringList());

    browser.clock = at(17, 14, 20);
    browser.menuChoice = QStringLiteral("Yesterday");
    browser.showTimeMenu();
    EXPECT_EQ(browser.beginEdit()->dateTime(), at(16, 0, 0));
    browser.showRows({}, false, { "Browse", "None found", "Limit", "Only 2" }, nullptr);
    browser.exportFile = folder.filePath(QStringLiteral("own.csv"));
    browser.exportToCSV();
    EXPECT_TRUE(QFile::exists(browser.exportFile));
    EXPECT_EQ(browser.asked,
        (QStringList { "name ", "delete", "delete", "menu", "Browse: None found", "file tests.csv",
            "Export: Export finished!" }));
    EXPECT_TRUE(prompts.isEmpty() && boxes.isEmpty() && offered.isEmpty() && suggestedFile.isEmpty())
        << "none of the views' own prompts, boxes, menus and choosers was asked";
}

TEST_F(SearchBrowserTest, UnequalListsGiveTheShorterAndAreSaidInTheBrowsersLog)
{
    const struct
    {
        QVariant names;
        QVariant requests;
        int read;
        bool unequal;
    } cases[] = {
        { QStringList { "a", "b", "c" }, QVariantList { QByteArray("x|1") }, 1, true },
        { QStringList { "a" }, QVariantList { QByteArray("x|1"), QByteArray("y|2") }, 1, true },
        { QVariant(), QVariant(), 0, false },
        { QStringList { "a", "b" }, QVariantList { QByteArray("x|1"), QByteArray() }, 2, false },
    };
    for (const auto& c : cases) {
        bool unequal = !c.unequal;
        const auto read = QSearchBrowser::readSearches(c.names, c.requests, &unequal);
        EXPECT_EQ(read.size(), c.read);
        EXPECT_EQ(unequal, c.unequal);
    }

    settings.store.values.insert(QSearchBrowser::NamesKey, QStringList { "a", "b" });
    settings.store.values.insert(QSearchBrowser::RequestsKey, QVariantList { QByteArray("x|1") });
    Browser browser(&hux, true);
    browser.loadRequests();
    EXPECT_EQ(browser.predefinedBox()->count(), 1);
    EXPECT_EQ(log.texts(), QStringList { "ASSERT(names.size() == requests.size())" });
}

// A browser that reads its stored searches its own way (skipping what it refuses) and offers
// defaults when none is stored: the base's load takes both, with or without a settings group; the
// defaults are not stored by the load.
TEST_F(SearchBrowserTest, TheLoadTakesTheBrowsersOwnReadingAndDefaults)
{
    struct OwnReading : Browser
    {
        using Browser::Browser;
        QList<QPair<QString, QByteArray>> readStoredSearches(
            const QVariant& names, const QVariant& requests, bool* unequal) override
        {
            QList<QPair<QString, QByteArray>> kept;
            for (const auto& entry : QSearchBrowser::readSearches(names, requests, unequal))
                if (!entry.first.startsWith(QLatin1String("bad")))
                    kept << entry;
            return kept;
        }
        QList<QPair<QString, QByteArray>> defaultSearches() const override
        {
            return { { QStringLiteral("default"), QByteArray("dora|0") } };
        }
    };
    const struct
    {
        const char* what;
        QStringList names;
        QList<QByteArray> requests;
        bool settings;
        QStringList shown;
        const char* user;
    } cases[] = {
        { "stored, one refused", { "bad one", "night" }, { "x|1", "anna|5" }, true, { "night" }, "anna" },
        { "all refused", { "bad one" }, { "x|1" }, true, { "default" }, "dora" },
        { "none stored", {}, {}, true, { "default" }, "dora" },
        { "no settings group", {}, {}, false, { "default" }, "dora" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.store.values.clear();
        settings.store.commits = 0;
        if (!c.names.isEmpty()) {
            QVariantList requests;
            for (const QByteArray& r : c.requests)
                requests << r;
            settings.store.values.insert(QSearchBrowser::NamesKey, c.names);
            settings.store.values.insert(QSearchBrowser::RequestsKey, requests);
        }
        hux.settingsManager = c.settings ? &settings : nullptr;
        OwnReading browser(&hux, true);
        browser.loadRequests();
        QStringList shown;
        for (int i = 0; i < browser.predefinedBox()->count(); ++i)
            shown << browser.predefinedBox()->itemText(i);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(browser.searches.size(), c.shown.size());
        EXPECT_EQ(browser.user->text(), QString::fromLatin1(c.user)) << "the first applied";
        EXPECT_EQ(settings.store.commits, 0) << "the load stores nothing";
    }
}

TEST_F(SearchBrowserTest, AGroupThatRefusesItsLockKeepsWhatItHeldAndTheFormKeepsTheSearch)
{
    settings.store.values.insert(QSearchBrowser::NamesKey, QStringList { "night" });
    settings.store.values.insert(QSearchBrowser::RequestsKey, QVariantList { QByteArray("anna|5") });
    settings.store.refuseLock = true;
    Browser browser(&hux, true);
    browser.loadRequests();
    name = QStringLiteral("day");
    browser.addRequest();
    EXPECT_EQ(browser.predefinedBox()->count(), 2);
    EXPECT_EQ(settings.store.commits, 0);
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(), QStringList { "night" });

    // A group read before another writer's commit is refused too, until it reads again.
    settings.store.refuseLock = false;
    ++settings.store.generation;
    browser.addRequest();
    EXPECT_EQ(settings.store.commits, 0);
    browser.loadRequests();
    EXPECT_EQ(browser.predefinedBox()->count(), 1) << "read again, the group's own list";
    browser.addRequest();
    EXPECT_EQ(settings.store.commits, 1);
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(), (QStringList { "night", "day" }));
}

TEST_F(SearchBrowserTest, WithoutASettingsManagerNothingIsReadOrWritten)
{
    hux.settingsManager = nullptr;
    Browser browser(&hux, true);
    browser.loadRequests();
    name = QStringLiteral("day");
    browser.addRequest();
    EXPECT_EQ(browser.predefinedBox()->count(), 1);
    EXPECT_TRUE(log.texts().isEmpty());
}

TEST_F(SearchBrowserTest, TheTopRowAndTheSearchesMenuOfEachKind)
{
    const struct
    {
        bool stored;
        const char* toggle;
        QString addText;
        QString deleteText;
        QStringList menu;
    } cases[] = {
        { true, "hideButton", {}, {},
            { "Add predefined search...", "Delete predefined search...", "-", "Export to CSV..." } },
        { true, "hideButton", "Add predefined search ...", "Delete predefined search ...",
            { "Add predefined search ...", "Delete predefined search ...", "-", "Export to CSV..." } },
        { false, "showHeaderButton", {}, {}, { "Export to CSV..." } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu.first().toStdString());
        Browser browser(&hux, c.stored, c.addText, c.deleteText);
        EXPECT_EQ(browser.hideButton()->objectName(), c.toggle);
        EXPECT_EQ(browser.predefinedBox() != nullptr, c.stored);
        EXPECT_EQ(browser.findChild<QComboBox*>(QStringLiteral("predefinedComboBox")) != nullptr, c.stored);
        QStringList menu;
        for (QAction* a : browser.predefinedButton()->menu()->actions())
            menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
        EXPECT_EQ(menu, c.menu);
        EXPECT_EQ(browser.results()->objectName(), "treeWidget");
        EXPECT_EQ(browser.findChild<QLabel*>(QStringLiteral("userLabel"))->text(), "User:");

        // The header toggle: a click hides a shown header; the checkable one shows it while checked.
        browser.show();
        QWidget* header = browser.headerWidget();
        const bool shownAtFirst = header->isVisible();
        EXPECT_EQ(shownAtFirst, c.stored);
        browser.hideButton()->click();
        EXPECT_NE(header->isVisible(), shownAtFirst);
        browser.hideButton()->click();
        EXPECT_EQ(header->isVisible(), shownAtFirst);
    }
}

TEST_F(SearchBrowserTest, TheServerTreeNamesOnlyServersAndKeepsItsChecksOverAReload)
{
    FakeDvrController controller;
    auto tree = [](const QStringList& servers) {
        QString xml = QStringLiteral("<item text=\"All\" icon=\"group\" object=\"group.all\">");
        for (const QString& id : servers)
            xml += QStringLiteral("<item text=\"%1\" icon=\"dvr\" object=\"%1\"/>").arg(id);
        return xml + QStringLiteral("</item>");
    };
    controller.m_tree = tree({ "kols.001", "kols.002" });
    Browser browser(&hux, true);
    EXPECT_EQ(browser.dvrTree()->objectName(), "dvrTreeWidget");
    browser.loadServerTree(&controller, 11, false);
    EXPECT_EQ(controller.m_flags, 11) << "the tree of the kinds the browser asked for";
    browser.setCheckedServers({ "kols.002", "group.all" });
    EXPECT_EQ(browser.checkedServers(), QStringList { "kols.002" }) << "a group is no server";

    // A reload that keeps the checks: a new server comes unchecked, one gone is gone.
    controller.m_tree = tree({ "kols.002", "kols.003" });
    browser.loadServerTree(&controller, 11, true);
    EXPECT_EQ(browser.checkedServers(), QStringList { "kols.002" });
    browser.setCheckedServers({ "kols.003" });
    controller.m_tree = tree({ "kols.001", "kols.003" });
    browser.loadServerTree(&controller, 11, true);
    EXPECT_EQ(browser.checkedServers(), QStringList { "kols.003" });

    // An empty answer empties the tree; without a controller nothing changes.
    controller.m_tree.clear();
    browser.loadServerTree(&controller, 11, true);
    EXPECT_EQ(browser.dvrTree()->topLevelItemCount(), 0);
    controller.m_tree = tree({ "kols.001" });
    browser.loadServerTree(nullptr, 11, false);
    EXPECT_EQ(browser.dvrTree()->topLevelItemCount(), 0);
}

// A browser with the row in a layout of its own and a results tree of its own look; with
// ownTimeMenu it runs its own time menu.
class RowBrowser : public QSearchBrowser
{
public:
    RowBrowser(HuxInterface* app, const SearchBar& bar, bool ownTimeMenu = false)
        : QSearchBrowser(app, nullptr)
        , ownTime(ownTimeMenu)
    {
        auto* grid = new QGridLayout(this);
        grid->addWidget(buildSearchRow(bar), 0, 0);
        auto* filters = new QWidget(this);
        setHeader(filters);
        grid->addWidget(filters, 1, 0);
        tree = new QTreeWidget(this);
        tree->setObjectName(QStringLiteral("ownTree"));
        adoptResults(tree);
        grid->addWidget(tree, 2, 0);
        if (predefinedButton())
            buildSearchesMenu();
        setSearchBarTabOrder();
        if (bar.storedSearches)
            openStoredSearches(QStringLiteral("rowSearches"), &searches);
    }
    using QSearchBrowser::loadRequests;
    void showTimeMenu() override
    {
        if (ownTime)
            ++ownTimeMenus;
        else
            QSearchBrowser::showTimeMenu();
    }
    QTreeWidget* tree = nullptr;
    QStoredSearches<Request> searches { &encode, &decode };
    bool ownTime = false;
    int ownTimeMenus = 0;

protected:
    void storeCurrentSearch() override { searches.append({ QStringLiteral("x"), 0 }); }
};

TEST_F(SearchBrowserTest, TheRowsCalendarsAndTimeMenuAndTheExportOfABrowsersOwnTree)
{
    RowBrowser browser(&hux, QSearchBrowser::SearchBar());
    QWidget* row = browser.searchRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->objectName(), "widget_2");
    EXPECT_EQ(row->layout()->contentsMargins(), QMargins());
    EXPECT_TRUE(browser.beginEdit()->calendarPopup());
    EXPECT_TRUE(browser.endEdit()->calendarPopup());
    // The time button runs the named ranges' menu.
    QPushButton* time = browser.timeButton();
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->objectName(), "timeButton");
    EXPECT_EQ(time->parentWidget(), row);
    time->click();
    EXPECT_EQ(offered.value(0), "Last 15 min.");
    EXPECT_EQ(offered.last(), QString::fromLatin1(QSearchBrowser::ArchiveEntry));

    // The delete question of the base, without the name.
    settings.store.values.insert(QSearchBrowser::NamesKey, QStringList { "night" });
    settings.store.values.insert(QSearchBrowser::RequestsKey, QVariantList { QByteArray("anna|5") });
    browser.loadRequests();
    answer = QMessageBox::No;
    browser.delRequest();
    EXPECT_EQ(boxes.last(), "Delete predefined search: Are you sure you want to delete this element?");
    EXPECT_EQ(browser.predefinedBox()->count(), 1);

    // The export writes the tree of its own look, which keeps its name.
    new QTreeWidgetItem(browser.tree, QStringList { "a" });
    file = folder.filePath(QStringLiteral("rows.csv"));
    browser.exportToCSV();
    EXPECT_EQ(boxes.last(), "Export: Export finished!");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(browser.results(), browser.tree);
    EXPECT_EQ(browser.tree->objectName(), "ownTree");
}

TEST_F(SearchBrowserTest, ARowWithoutSearchesOrExportTakesTheBrowsersWidgetsAndItsTimeMenu)
{
    // Placed where the bar says, in each layout of the row.
    for (const bool wraps : { false, true }) {
        SCOPED_TRACE(wraps ? "wrapping" : "one line");
        QSearchBrowser::SearchBar bar;
        bar.storedSearches = false;
        bar.wraps = wraps;
        auto* device = new QComboBox;
        auto* refresh = new QPushButton;
        auto* clear = new QPushButton;
        bar.afterSearches << device;
        bar.afterRange << refresh;
        bar.beforeSearch << clear;
        RowBrowser browser(&hux, bar, true);
        EXPECT_EQ(browser.predefinedButton(), nullptr);
        EXPECT_EQ(browser.findChild<QToolButton*>(QStringLiteral("predefinedButton")), nullptr);
        EXPECT_EQ(browser.searchRow()->objectName(), "widget_2");
        EXPECT_EQ(browser.searchRow()->layout()->contentsMargins(), QMargins());
        // The row in order: the toggle, the browser's box, the spacer, the range, its button and the
        // browser's button, the spacer, the browser's last button, "Search".
        QStringList order;
        std::function<void(QLayout*)> walk = [&](QLayout* layout) {
            for (int i = 0; i < layout->count(); ++i) {
                QLayoutItem* item = layout->itemAt(i);
                if (item->spacerItem())
                    order << QStringLiteral("-");
                else if (item->widget())
                    order << (item->widget() == device ? QStringLiteral("device")
                            : item->widget() == refresh ? QStringLiteral("refresh")
                            : item->widget() == clear ? QStringLiteral("clear")
                                                      : item->widget()->objectName());
                else if (item->layout()) {
                    order << QStringLiteral("(");
                    walk(item->layout());
                    order << QStringLiteral(")");
                }
            }
        };
        walk(browser.searchRow()->layout());
        EXPECT_EQ(order.join(' '),
            "hideButton device - beginTimeLabel beginTimeEdit endTimeLabel endTimeEdit timeButton refresh - clear "
            "searchButton");
        EXPECT_EQ(device->parentWidget(), browser.searchRow());
        // Its click runs the browser's time menu: the base runs none.
        browser.timeButton()->click();
        EXPECT_EQ(browser.ownTimeMenus, 1);
        EXPECT_TRUE(offered.isEmpty());
        // Tab goes from the toggle to the browser's box, and from its buttons on to "Search".
        const auto nextTab = [](QWidget* from) {
            QWidget* next = from->nextInFocusChain();
            while (next != from && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            return next;
        };
        EXPECT_EQ(nextTab(browser.hideButton()), device);
        EXPECT_EQ(nextTab(refresh), clear);
        EXPECT_EQ(nextTab(clear), browser.searchButton());
    }
}

TEST_F(SearchBrowserTest, AWrappedRowAsWideAsItsWidgetsKeepsThemOnOneLine)
{
    QSearchBrowser::SearchBar bar;
    bar.wraps = true;
    RowBrowser browser(&hux, bar);
    QLayout* row = browser.searchRow()->layout();
    // The row's hint is its widgets with their gaps; the spacers take only what is left over.
    const int width = row->sizeHint().width();
    row->setGeometry(QRect(0, 0, width, 200));
    const QRect toggle = browser.hideButton()->geometry();
    EXPECT_LT(browser.searchButton()->geometry().top(), toggle.bottom()) << "Search wrapped at " << width;
    EXPECT_LE(browser.searchButton()->geometry().right(), width);
    // A little wider: the spacers take the spare room and their gaps from it, not beyond the row.
    for (const int more : { 3, 40 }) {
        row->setGeometry(QRect(0, 0, width + more, 200));
        EXPECT_LT(browser.searchButton()->geometry().right(), width + more) << more;
        EXPECT_LT(browser.searchButton()->geometry().top(), toggle.bottom()) << more;
    }
    // Narrower, the row wraps, and each label stays with its edit.
    row->setGeometry(QRect(0, 0, width / 2, 200));
    EXPECT_GT(browser.searchButton()->geometry().top(), toggle.bottom());
    const auto* endLabel = browser.findChild<QLabel*>(QStringLiteral("endTimeLabel"));
    ASSERT_NE(endLabel, nullptr);
    EXPECT_LT(qAbs(endLabel->geometry().center().y() - browser.endEdit()->geometry().center().y()), 3);
}

TEST_F(SearchBrowserTest, AnswersSayWhenNothingOrMoreThanShownWasFound)
{
    Browser browser(&hux, true);
    const QSearchBrowser::AnswerTexts texts { "Browse", "None found", "Limit", "Only 2" };
    int fitted = 0;
    const struct
    {
        int rows;
        bool overflow;
        QStringList boxes;
        int fits;
    } cases[] = {
        { 0, false, { "Browse: None found" }, 0 },
        { 0, true, { "Browse: None found" }, 0 },
        { 2, false, {}, 1 },
        { 2, true, { "Limit: Only 2" }, 1 },
    };
    browser.results()->addTopLevelItem(new QTreeWidgetItem(QStringList { "old" }));
    for (const auto& c : cases) {
        boxes.clear();
        fitted = 0;
        QList<QTreeWidgetItem*> rows;
        for (int i = 0; i < c.rows; ++i)
            rows << new QTreeWidgetItem(QStringList { QString::number(2 - i) });
        browser.showRows(rows, c.overflow, texts, [&] { ++fitted; });
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(fitted, c.fits);
        EXPECT_EQ(browser.results()->topLevelItemCount(), c.rows) << "the last answer's rows are gone";
        if (c.rows > 0) {
            EXPECT_TRUE(browser.results()->isSortingEnabled());
        }
    }
}

TEST_F(SearchBrowserTest, TheExportWritesTheTreeAndSaysAFullDisk)
{
    Browser browser(&hux, true);
    browser.results()->setHeaderLabels({ "Time", "Who" });
    browser.results()->addTopLevelItem(new QTreeWidgetItem(QStringList { "10:00", "said \"hi\"" }));
    file = folder.filePath(QStringLiteral("out.csv"));
    browser.exportToCSV();
    EXPECT_TRUE(suggestedFile.endsWith(QStringLiteral("tests.csv"))) << suggestedFile.toStdString();
    EXPECT_EQ(boxes, QStringList { "Export: Export finished!" });
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.contains("Time")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\"said \"\"hi\"\"\"")) << bytes.toStdString();
    written.close();

    // On a full disk the box says why and the file before stays whole.
    boxes.clear();
    browser.results()->addTopLevelItem(new QTreeWidgetItem(QStringList { "11:00", "later" }));
    {
        FileSizeLimit full(1);
        ASSERT_TRUE(full.ok());
        browser.exportToCSV();
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith("Export: ")) << boxes.first().toStdString();
    EXPECT_NE(boxes.first(), "Export: Export finished!");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);

    // A cancelled chooser writes nothing and says nothing.
    boxes.clear();
    file.clear();
    browser.exportToCSV();
    EXPECT_TRUE(boxes.isEmpty());
}

TEST(SearchBrowserListTest, AListIsReadWholeOrNotAtAll)
{
    // A count, then the values; what follows stays for the next field.
    auto bytes = [](qint32 count, const QList<qint32>& values) {
        QBinIoWriter writer(4 + 4 * values.size() + 4);
        writer.write(count);
        for (qint32 v : values)
            writer.write(v);
        writer.write(qint32(77));
        return writer.bytes();
    };
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool read;
        QList<qint32> values;
    } cases[] = {
        { "whole", bytes(3, { 1, 2, 3 }), true, { 1, 2, 3 } },
        { "empty", bytes(0, {}), true, {} },
        { "negative count", bytes(-1, { 1 }), false, { 9 } },
        { "count beyond the bytes", bytes(100000, { 1, 2 }), false, { 9 } },
        { "cut short", bytes(3, { 1, 2, 3 }).left(10), false, { 9 } },
        { "nothing", QByteArray(), false, { 9 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QBinIoReader reader(c.bytes);
        QList<qint32> out { 9 };
        EXPECT_EQ(QSearchBrowser::readList(reader, &out), c.read);
        EXPECT_EQ(out, c.values) << "a list not read whole leaves the field as it was";
        qint32 next = 0;
        if (c.read) {
            EXPECT_TRUE(reader.read(next) && next == 77);
        }
    }

    QBinIoWriter writer(64);
    writer.write(qint32(2));
    writer.write(QStringLiteral("gate"));
    writer.write(QStringLiteral("night"));
    // The reader reads the bytes in place: they outlive it.
    const QByteArray written = writer.bytes();
    QBinIoReader reader(written);
    QStringList texts;
    ASSERT_TRUE(QSearchBrowser::readList(reader, &texts));
    EXPECT_EQ(texts, (QStringList { "gate", "night" }));
}

// A browser whose results are no tree (a grid of its own) exports through the same chooser, writer
// and boxes, under its own title and file name, with the rows it writes itself.
TEST_F(SearchBrowserTest, ABrowsersOwnResultsAreExportedUnderItsTitleAndName)
{
    struct Grid : QSearchBrowser
    {
        explicit Grid(HuxInterface* app)
            : QSearchBrowser(app, nullptr)
        {
        }
        using QSearchBrowser::exportCsv;
    } grid(&hux);
    QStringList chooser;
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget* parent, const QString& title, const QString& suggested,
                               const QString& filter, QString*, QFileDialog::Options) {
        EXPECT_EQ(parent, &grid);
        chooser << title << QFileInfo(suggested).fileName() << filter;
        return file;
    };
    QHuxFileDialog::setPrompts(prompts);
    int writes = 0;
    const auto exportGrid = [&] {
        grid.exportCsv(
            QStringLiteral("Export table"), QStringLiteral("grid"), [&](QHuxUtils::CsvWriter& csv) {
                ++writes;
                csv.writeRecord({ QStringLiteral("Name"), QStringLiteral("Total") });
                csv.writeRecord({ QStringLiteral("North"), QStringLiteral("7") });
            });
    };

    file = folder.filePath(QStringLiteral("grid.csv"));
    exportGrid();
    EXPECT_EQ(chooser, (QStringList { "Export table", "grid.csv", "CSV files (*.csv)" }));
    EXPECT_EQ(boxes, QStringList { "Export: Export finished!" });
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString sep
        = QLocale().decimalPoint() == QLatin1Char(',') ? QStringLiteral(";") : QStringLiteral(",");
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
        QStringLiteral("\"Name\"%1\"Total\"\r\n\"North\"%1\"7\"\r\n").arg(sep));

    // A file that cannot be made: the writer never runs and the box gives the reason.
    boxes.clear();
    file = folder.filePath(QStringLiteral("missing/grid.csv"));
    exportGrid();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(boxes, QStringList { "Export: Unable to open file: " + file + "!: " + QString::fromLocal8Bit(strerror(ENOENT)) });

    // Cancelled: neither the writer nor a box.
    boxes.clear();
    file.clear();
    exportGrid();
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(boxes.isEmpty());

    // The base's slots of the tree and the stored searches, which such a browser has too (and a
    // script may call), do nothing without them.
    file = folder.filePath(QStringLiteral("tree.csv"));
    for (const char* slot : { "exportToCSV()", "addRequest()", "delRequest()" })
        EXPECT_TRUE(grid.metaObject()->invokeMethod(&grid, QByteArray(slot).chopped(2).constData())) << slot;
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SearchBrowserTest, AGroupOfItsOwnTakesTheStoredSearchesAndTheRowTheRangesAndTheCoupling)
{
    settings.store.values.insert(QSearchBrowser::NamesKey, QStringList { "night", "gate" });
    settings.store.values.insert(
        QSearchBrowser::RequestsKey, QVariantList { QByteArray("anna|5"), QByteArray("bob|6") });
    LaidOutRowBrowser browser(&hux);
    EXPECT_EQ(settings.groups, QStringList { "ownSearches" });
    ASSERT_NE(browser.storedSearchesGroup(), nullptr);
    // The group is the stored searches' own: what the browser keeps beside them is read there too.
    settings.store.values.insert(QStringLiteral("colour"), QStringLiteral("red"));
    EXPECT_EQ(browser.storedSearchesGroup()->value(QStringLiteral("colour"), QVariant()).toString(), "red");

    // The stored searches fill the browser's own box; choosing one there applies it.
    browser.loadRequests();
    ASSERT_EQ(browser.predefinedBox()->count(), 2);
    EXPECT_EQ(browser.activated, QList<int> { 0 });
    EXPECT_EQ(browser.user->text(), "anna");
    emit browser.predefinedBox()->activated(1);
    EXPECT_EQ(browser.user->text(), "bob");
    browser.predefinedBox()->removeItem(0);
    browser.searches.removeAt(0);
    browser.saveRequests();
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(), QStringList { "gate" });
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::RequestsKey).toList(), QVariantList { QByteArray("bob|6") });

    // The time menu's entries, each with what applyTimeEntry takes, into the browser's own edits.
    QMenu menu;
    browser.addTimeEntries(&menu);
    QStringList texts;
    QStringList data;
    for (QAction* a : menu.actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        data << a->data().toString();
    }
    EXPECT_EQ(texts,
        (QStringList { "Last 15 min.", "Last hour", "Today", "Yesterday", "This week", "This month", "-",
            "Use archive browser time range" }));
    EXPECT_EQ(data.mid(0, 6), QSearchBrowser::timeEntries());
    EXPECT_EQ(data.last(), QString::fromLatin1(QSearchBrowser::ArchiveEntry));
    EXPECT_FALSE(menu.actions().last()->isChecked());
    browser.applyTimeEntry(data.at(2));
    EXPECT_EQ(browser.beginEdit()->time(), QTime(0, 0));
    EXPECT_EQ(browser.endEdit()->time(), QTime(23, 59, 59, 999));

    // The coupling set on takes the player's range at once and follows it; set off it leaves the edits.
    RecordingArchivePlayer player;
    player.setMapRange(at(5, 8, 0).toMSecsSinceEpoch(), at(5, 9, 0).toMSecsSinceEpoch());
    browser.player = &player;
    browser.setUseArchiveRange(true);
    EXPECT_TRUE(browser.useArchiveRange());
    EXPECT_EQ(browser.beginEdit()->dateTime(), at(5, 8, 0));
    EXPECT_EQ(browser.endEdit()->dateTime(), at(5, 9, 0));
    QMenu coupled;
    browser.addTimeEntries(&coupled);
    EXPECT_TRUE(coupled.actions().last()->isChecked());
    browser.setUseArchiveRange(false);
    player.setMapRange(player.mapBegin(), at(7, 9, 0).toMSecsSinceEpoch());
    browser.setUseArchiveRange(false);
    EXPECT_EQ(browser.endEdit()->dateTime(), at(5, 9, 0));

    // The browser's hide button shows and hides the header it gave.
    browser.show();
    ASSERT_TRUE(browser.headerWidget()->isVisible());
    browser.hideButton()->click();
    EXPECT_FALSE(browser.headerWidget()->isVisible());
    browser.hideButton()->click();
    EXPECT_TRUE(browser.headerWidget()->isVisible());
}

TEST_F(SearchBrowserTest, ABrowserAsksInItsOwnWordsToStoreAndRemoveASearch)
{
    settings.store.values.insert(QSearchBrowser::NamesKey, QStringList { "night" });
    settings.store.values.insert(QSearchBrowser::RequestsKey, QVariantList { QByteArray("anna|5") });
    LaidOutRowBrowser browser(&hux);
    browser.loadRequests();
    browser.user->setText(QStringLiteral("carl"));
    QString offered;
    // No name, or an empty one: nothing is stored.
    EXPECT_FALSE(browser.addStoredSearch([&offered](QString& name) {
        offered = name;
        return false;
    }));
    EXPECT_EQ(offered, "night") << "the prompt starts from the box's current name";
    EXPECT_FALSE(browser.addStoredSearch([](QString& name) {
        name.clear();
        return true;
    }));
    EXPECT_EQ(settings.store.commits, 0);
    EXPECT_TRUE(browser.addStoredSearch([](QString& name) {
        name = QStringLiteral("day");
        return true;
    }));
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(), (QStringList { "night", "day" }));
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::RequestsKey).toList(),
        (QVariantList { QByteArray("anna|5"), QByteArray("carl|0") }));
    EXPECT_TRUE(prompts.isEmpty()) << "the browser's own prompt, not the base's";

    // Removing asks first; a "no" keeps it, a "yes" removes the current one and writes the group.
    browser.predefinedBox()->setCurrentIndex(0);
    EXPECT_FALSE(browser.removeStoredSearch([] { return false; }));
    EXPECT_EQ(browser.predefinedBox()->count(), 2);
    EXPECT_TRUE(browser.removeStoredSearch([] { return true; }));
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(), QStringList { "day" });
    EXPECT_EQ(browser.searches.at(0).user, "carl");
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(settings.store.commits, 2);
    // With none left nothing is asked.
    browser.predefinedBox()->removeItem(0);
    bool asked = false;
    EXPECT_FALSE(browser.removeStoredSearch([&asked] { return asked = true; }));
    EXPECT_FALSE(asked);
}

TEST(SearchPagingTest, PagesFromTheTotalAndTheStepsWithinThem)
{
    const struct
    {
        int size;
        qint64 total;
        qint64 lastPage;
    } totals[] = { { 50, 0, 0 }, { 50, -1, 0 }, { 50, 49, 0 }, { 50, 50, 1 }, { 50, 51, 1 }, { 50, 1000, 20 },
        { 100, 250, 2 }, { 0, 3, 3 } };
    for (const auto& t : totals) {
        QSearchPaging paging(t.size);
        paging.setTotal(t.total);
        EXPECT_EQ(paging.lastPage(), t.lastPage) << t.size << " " << t.total;
    }

    QSearchPaging paging(50);
    EXPECT_EQ(paging.startAt(0), -1);
    EXPECT_EQ(paging.startAt(3), 149);
    paging.setTotal(120);
    const struct
    {
        qint64 asked;
        qint64 page;
        const char* text;
        bool previous;
        bool next;
    } steps[] = { { 0, 0, "1/3", false, true }, { 1, 1, "2/3", true, true }, { 2, 2, "3/3", true, false },
        { 7, 2, "3/3", true, false }, { -4, 0, "1/3", false, true } };
    QLabel label;
    QPushButton previous;
    QPushButton next;
    for (const auto& s : steps) {
        paging.setPage(s.asked);
        EXPECT_EQ(paging.page(), s.page) << s.asked;
        paging.show(&label, &previous, &next);
        EXPECT_EQ(label.text(), s.text);
        EXPECT_EQ(previous.isEnabled(), s.previous);
        EXPECT_EQ(next.isEnabled(), s.next);
    }
    paging.reset();
    EXPECT_EQ(paging.text(), "1/1");
    EXPECT_FALSE(paging.hasNext());
}

// A browser with a searches menu and a table of its own (as the door-event browser has them): the
// menu exports under a chooser title of its own.
class OwnRowBrowser : public QSearchBrowser
{
public:
    explicit OwnRowBrowser(HuxInterface* app)
        : QSearchBrowser(app, nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(buildSearchRow(SearchBar()));
        hide = hideButton();
        box = predefinedBox();
        begin = beginEdit();
        end = endEdit();
        time = timeButton();
        header = new QWidget(this);
        layout->addWidget(header);
        setHeader(header);
        tree = new QTreeWidget(this);
        layout->addWidget(tree);
        tree->setHeaderLabels({ "Time" });
        adoptResults(tree);
        connect(predefinedButton(), &QToolButton::clicked, this, &OwnRowBrowser::ownMenu);
        openStoredSearches(QStringLiteral("ownSearches"), &searches);
    }
    using QSearchBrowser::loadRequests;
    using QSearchBrowser::storedSearchesGroup;

    void requestActivated(int index) override { activated << index; }
    void ownMenu()
    {
        QMenu menu;
        QAction* exportEntry = menu.addAction(QStringLiteral("Export table ..."));
        if (runMenu(&menu, QPoint()) == exportEntry)
            exportCsv(QStringLiteral("Export table"), QStringLiteral("own"),
                [this](QHuxUtils::CsvWriter& csv) { QHuxUtils::exportTreeToCsv(tree, csv, true); });
    }

    QPushButton* hide = nullptr;
    QComboBox* box = nullptr;
    QDateTimeEdit* begin = nullptr;
    QDateTimeEdit* end = nullptr;
    QPushButton* time = nullptr;
    QWidget* header = nullptr;
    QTreeWidget* tree = nullptr;
    QDateTime clock;
    QList<int> activated;
    QStoredSearches<Request> searches { &encode, &decode };

protected:
    QDateTime now() const override { return clock; }
    void storeCurrentSearch() override { searches.append({ QStringLiteral("own"), 0 }); }
    bool confirmDelete() override
    {
        return QViewHooks::message(QMessageBox::Question, this, QStringLiteral("Doors"), QStringLiteral("Sure?"),
                   QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    }
};

TEST_F(SearchBrowserTest, ABrowsersOwnMenuAndTableGetTheTimeMenuTheStoredSearchesAndTheExport)
{
    settings.store.values.insert(QSearchBrowser::NamesKey, QStringList { "night", "gate" });
    settings.store.values.insert(
        QSearchBrowser::RequestsKey, QVariantList { QByteArray("anna|5"), QByteArray("bob|6") });
    OwnRowBrowser browser(&hux);
    ASSERT_NE(browser.predefinedButton(), nullptr);
    EXPECT_EQ(browser.predefinedButton()->menu(), nullptr) << "the browser's own menu";
    EXPECT_EQ(browser.results(), browser.tree);
    EXPECT_FALSE(browser.tree->alternatingRowColors()) << "the browser's own look";
    EXPECT_NE(browser.storedSearchesGroup(), nullptr);
    EXPECT_EQ(settings.groups, QStringList { "ownSearches" });

    // The time button opens the time menu on the browser's own edits.
    browser.clock = at(17, 14, 20, 30);
    choice = QStringLiteral("Yesterday");
    browser.time->click();
    EXPECT_EQ(offered.size(), 8);
    EXPECT_EQ(browser.begin->dateTime(), at(16, 0, 0));
    EXPECT_EQ(browser.end->dateTime(), at(16, 23, 59, 59, 999));

    // A search picked in the box is applied; the toggle hides and shows the header.
    browser.loadRequests();
    EXPECT_EQ(browser.activated, QList<int> { 0 });
    emit browser.box->activated(1);
    EXPECT_EQ(browser.activated, (QList<int> { 0, 1 }));
    browser.show();
    browser.hide->click();
    EXPECT_FALSE(browser.header->isVisible());
    browser.hide->click();
    EXPECT_TRUE(browser.header->isVisible());

    // The search added becomes the current one; the delete question is the browser's.
    browser.box->setCurrentIndex(0);
    name = QStringLiteral("day");
    browser.addRequest();
    EXPECT_EQ(browser.box->currentIndex(), 2);
    EXPECT_EQ(browser.box->currentText(), "day");
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(),
        (QStringList { "night", "gate", "day" }));
    browser.delRequest();
    EXPECT_EQ(boxes.last(), "Doors: Sure?");
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(), (QStringList { "night", "gate" }));

    // The export writes the browser's table under the browser's chooser title.
    QString title;
    QHuxFileDialog::Prompts own;
    own.saveFileName = [&](QWidget*, const QString& caption, const QString& suggested, const QString&, QString*,
                           QFileDialog::Options) {
        title = caption;
        suggestedFile = suggested;
        return folder.filePath(QStringLiteral("own.csv"));
    };
    QHuxFileDialog::setPrompts(own);
    browser.tree->addTopLevelItem(new QTreeWidgetItem(QStringList { "10:00" }));
    choice = QStringLiteral("Export table ...");
    browser.predefinedButton()->click();
    EXPECT_EQ(offered, QStringList { "Export table ..." });
    EXPECT_EQ(title, "Export table");
    EXPECT_TRUE(suggestedFile.endsWith(QStringLiteral("own.csv"))) << suggestedFile.toStdString();
    EXPECT_EQ(boxes.last(), "Export: Export finished!");
    QFile written(folder.filePath(QStringLiteral("own.csv")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("10:00"));
}

TEST_F(SearchBrowserTest, WithoutTextsOfItsOwnABrowserHasTheBasesAndTheSearchAddedIsCurrent)
{
    settings.store.values.insert(QSearchBrowser::NamesKey, QStringList { "night" });
    settings.store.values.insert(QSearchBrowser::RequestsKey, QVariantList { QByteArray("anna|5") });
    Browser browser(&hux, true);
    browser.loadRequests();
    name = QStringLiteral("day");
    browser.addRequest();
    EXPECT_EQ(browser.predefinedBox()->currentIndex(), 1);
    browser.predefinedBox()->setCurrentIndex(0);
    browser.delRequest();
    EXPECT_EQ(boxes.last(), "Delete predefined search: Are you sure you want to delete this element?");
    QString title;
    QHuxFileDialog::Prompts own;
    own.saveFileName = [&](QWidget*, const QString& caption, const QString&, const QString&, QString*,
                           QFileDialog::Options) {
        title = caption;
        return QString();
    };
    QHuxFileDialog::setPrompts(own);
    browser.exportToCSV();
    EXPECT_EQ(title, "Export list");

    hux.settingsManager = nullptr;
    OwnRowBrowser without(&hux);
    EXPECT_EQ(without.storedSearchesGroup(), nullptr);
}


QByteArray encodeText(const QString& text) { return text.toUtf8(); }
QString decodeText(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

// A browser that keeps its stored searches its own way (its keys, its log's conditions), whose menus
// run through a runner of its own.
class OwnBarBrowser : public QSearchBrowser
{
public:
    explicit OwnBarBrowser(HuxInterface* app)
        : QSearchBrowser(app, nullptr)
    {
        auto* row = new QHBoxLayout(this);
        row->addWidget(buildSearchRow(SearchBar()));
        box = predefinedBox();
        time = timeButton();
        header = new QWidget(this);
        row->addWidget(header);
        filter = new QLineEdit(header);
        setHeader(header);
        openStoredSearches(QStringLiteral("ownSearches"), &searches,
            { QStringLiteral("ownNames"), QStringLiteral("ownRequests"), QStringLiteral("read(names == requests)"),
                QStringLiteral("written(names == requests)"), QStringLiteral("index < requests") });
    }
    using QSearchBrowser::loadRequests;

    void requestActivated(int index) override
    {
        activated << index;
        if (index >= 0 && index < searches.size())
            filter->setText(searches.at(index));
    }

    // The row's widgets the test works.
    QComboBox* box = nullptr;
    QPushButton* time = nullptr;
    QWidget* header = nullptr;
    QLineEdit* filter = nullptr;
    QStoredSearches<QString> searches { &encodeText, &decodeText };
    // The clock, the time menu's choice, what it offered and the searches applied.
    QDateTime clock;
    QString choice;
    QStringList menu;
    QList<int> activated;

protected:
    QDateTime now() const override { return clock; }
    void storeCurrentSearch() override { searches.append(filter->text()); }
    QAction* runMenu(QMenu* shown, const QPoint&) override
    {
        QAction* found = nullptr;
        for (QAction* a : shown->actions()) {
            if (!a->isSeparator())
                menu << a->text();
            if (!a->isSeparator() && a->text() == choice)
                found = a;
        }
        return found;
    }
};

TEST_F(SearchBrowserTest, ABrowsersOwnMenuRunnerRunsTheTimeMenu)
{
    OwnBarBrowser browser(&hux);
    browser.clock = at(17, 14, 20);
    EXPECT_EQ(browser.headerWidget(), browser.header);

    // The time button opens the time menu through the browser's runner; its choice sets the range.
    browser.choice = QStringLiteral("Yesterday");
    browser.time->click();
    EXPECT_EQ(browser.menu,
        (QStringList { "Last 15 min.", "Last hour", "Today", "Yesterday", "This week", "This month",
            "Use archive browser time range" }));
    EXPECT_EQ(browser.beginEdit()->dateTime(), at(16, 0, 0));
    EXPECT_EQ(browser.endEdit()->dateTime(), at(16, 23, 59, 59, 999));
    EXPECT_TRUE(offered.isEmpty()) << "the common menu runner was not used";

    // The toggle hides a shown header and shows it again; the box's choice is applied.
    browser.show();
    ASSERT_TRUE(browser.header->isVisible());
    browser.hideButton()->click();
    EXPECT_FALSE(browser.header->isVisible());
    browser.hideButton()->click();
    EXPECT_TRUE(browser.header->isVisible());
    emit browser.box->activated(1);
    EXPECT_EQ(browser.activated, QList<int> { 1 });
}

TEST_F(SearchBrowserTest, StoredSearchesKeepTheBrowsersKeysAndConditions)
{
    settings.store.values.insert(QStringLiteral("ownNames"), QStringList { "night", "gate", "lost" });
    settings.store.values.insert(QStringLiteral("ownRequests"), QVariantList { QByteArray("AB"), QByteArray("CD") });
    // The common keys are not read.
    settings.store.values.insert(QSearchBrowser::NamesKey, QStringList { "common" });
    settings.store.values.insert(QSearchBrowser::RequestsKey, QVariantList { QByteArray("XY") });
    OwnBarBrowser browser(&hux);
    browser.loadRequests();
    ASSERT_EQ(browser.box->count(), 2);
    EXPECT_EQ(browser.filter->text(), "AB");
    EXPECT_EQ(log.texts(), QStringList { "read(names == requests)" });

    // An added search is written under the browser's keys and becomes the current one.
    browser.box->setCurrentIndex(0);
    browser.filter->setText(QStringLiteral("EF"));
    name = QStringLiteral("day");
    browser.addRequest();
    EXPECT_EQ(browser.box->currentIndex(), 2);
    EXPECT_EQ(settings.store.values.value(QStringLiteral("ownNames")).toStringList(),
        (QStringList { "night", "gate", "day" }));
    EXPECT_EQ(settings.store.values.value(QStringLiteral("ownRequests")).toList().value(2).toByteArray(), "EF");
    EXPECT_EQ(settings.store.values.value(QSearchBrowser::NamesKey).toStringList(), QStringList { "common" });

    // A name without its search, and lists written unequal, are said in the browser's words.
    browser.box->setCurrentIndex(0);
    browser.delRequest();
    EXPECT_EQ(browser.searches.list(), (QList<QString> { "CD", "EF" }));
    browser.box->addItem(QStringLiteral("stray"));
    browser.box->setCurrentIndex(2);
    browser.delRequest();
    EXPECT_EQ(log.texts().mid(1), QStringList { "index < requests" });
    browser.box->addItem(QStringLiteral("stray"));
    name = QStringLiteral("dusk");
    browser.addRequest();
    EXPECT_EQ(log.texts().mid(2), QStringList { "written(names == requests)" });
}

} // namespace

// The search browsers that export the results they show, each asked to export before any Search
// over an earlier file: the export runs the Search of the criteria shown first, as the plates and
// POS exports do with their pages, and writes no file when that Search shows nothing (the earlier
// file as it was, no "Export finished!"). Once a Search has been asked for, the rows shown are
// written and the box says so. A program of its own: it links the browsers' plugins.

#include "fakehux.h"

#include "app/qhuxfiledialog.h"
#include "browser/qdvralarmsbrowser.h"
#include "browser/qsearchbrowser.h"
#include "dialogs/qviewhooks.h"
#include "events/qdooreventbrowser.h"
#include "qdvreventsbrowser.h"
#include "qpackagesbrowser.h"
#include "qtronveleventbrowser.h"
#include "qvcadataview.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>

namespace {

using Maker = std::function<QSearchBrowser*(HuxInterface* app)>;

class BrowserExportTest : public ::testing::Test
{
protected:
    BrowserExportTest()
    {
        QHuxFileDialog::Prompts files;
        files.saveFileName = [this](QWidget*, const QString&, const QString&, const QString&, QString*,
                                 QFileDialog::Options) { return target; };
        QHuxFileDialog::setPrompts(files);
        QViewHooks::setMessageBox([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons) {
            boxes << title + QStringLiteral(": ") + text;
            return QMessageBox::Ok;
        });
        QVcaDataView::Prompts vca;
        vca.box = [this](QWidget*, int, const QString& title, const QString& text) {
            boxes << title + QStringLiteral(": ") + text;
        };
        vca.saveFileName = [this](QWidget*) { return target; };
        QVcaDataView::setPrompts(vca);
    }
    ~BrowserExportTest() override
    {
        QHuxFileDialog::resetPrompts();
        QViewHooks::setMessageBox({});
        QVcaDataView::setPrompts({});
    }
    QString readTarget() const
    {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
    }

    QTemporaryDir folder;
    FakeHux hux;
    QString target;
    QStringList boxes;
};

} // namespace

TEST_F(BrowserExportTest, AnExportBeforeAnySearchRunsTheSearchAndWritesNoEmptyFile)
{
    const struct {
        const char* name;
        Maker make;
    } cases[] = {
        { "analytics (VCA)",
            [](HuxInterface* app) -> QSearchBrowser* {
                return new QVcaDataView(app, QStringLiteral("VcaDataView"), nullptr, nullptr, QContextData());
            } },
        { "door events",
            [](HuxInterface* app) -> QSearchBrowser* {
                return new QDoorEventBrowser(
                    app, QStringLiteral("DoorEventBrowser"), nullptr, nullptr, QContextData(), nullptr);
            } },
        { "server events",
            [](HuxInterface* app) -> QSearchBrowser* {
                return new QDvrEventsBrowser(QStringLiteral("object.events..kols"), app,
                    QStringLiteral("DvrEventsBrowser"), nullptr, nullptr, QContextData());
            } },
        { "packages",
            [](HuxInterface* app) -> QSearchBrowser* {
                return new QPackagesBrowser(QStringLiteral("object.events..kols"), app,
                    QStringLiteral("PackagesBrowser"), nullptr, nullptr, QContextData());
            } },
        { "alarms",
            [](HuxInterface* app) -> QSearchBrowser* {
                return new QDvrAlarmsBrowser(
                    nullptr, app, QStringLiteral("DvrAlarmsBrowser"), nullptr, nullptr, QContextData());
            } },
        { "Tronvel events",
            [](HuxInterface* app) -> QSearchBrowser* {
                return new QTronvelEventBrowser(QStringLiteral("hux"), app, QStringLiteral("TronvelEventBrowser"),
                    nullptr, nullptr, QContextData());
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QSearchBrowser> browser(c.make(&hux));
        // Enabled, as a bound server leaves it (the door browser is disabled without one, its menu
        // and Search out of reach).
        browser->setEnabled(true);
        target = folder.filePath(QStringLiteral("events.csv"));
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate) && old.write("an earlier export\r\n") > 0);
        }
        QTreeWidget* tree = browser->results() ? browser->results() : browser->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 0);
        // No server answers here: the Search the export runs shows nothing.
        QSignalSpy searches(browser->searchButton(), &QPushButton::clicked);
        // A dialog a Search opens (the Tronvel browser asks for its database first) is cancelled.
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        cancel.start(0);
        boxes.clear();
        browser->exportToCSV();
        EXPECT_EQ(searches.count(), 1) << "the export did not ask for the criteria shown";
        EXPECT_FALSE(boxes.join(QLatin1Char('\n')).contains(QStringLiteral("Export finished!"))) << boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(readTarget(), QStringLiteral("an earlier export\r\n")) << "the earlier file replaced";
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("events.csv") })
            << "a temporary file left";

        // After that Search the rows shown are written (here one put in as a Search's answer would).
        auto* row = new QTreeWidgetItem(tree);
        for (int column = 0; column < tree->columnCount(); ++column)
            row->setText(column, QStringLiteral("cell%1").arg(column));
        boxes.clear();
        browser->exportToCSV();
        EXPECT_EQ(searches.count(), 1) << "a second Search";
        EXPECT_EQ(boxes, QStringList { QStringLiteral("Export: Export finished!") });
        const QString written = readTarget();
        EXPECT_EQ(written.count(QStringLiteral("\r\n")), 2) << "the header and the row: " << written.toStdString();
        EXPECT_FALSE(written.contains(QStringLiteral("an earlier export")));
    }
}

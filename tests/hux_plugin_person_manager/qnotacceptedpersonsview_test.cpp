// The view of reports pending approval over the fake persons object of the fake central server: the
// list and its search, one report's details with its photo, Accept and Reject, the limit of a list,
// answers that fail or are cut, and the PDF export, read back with poppler's tools.

#include "personmanagertestkit.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "qnotacceptedpersonsview.h"
#include "qpdftableprinter.h"
#include "qpersonmanagerstate.h"
#include "qpersonpicture.h"

#include "app/qhuxfiledialog.h"
#include "files/qimagesmanager.h"
#include "qbinio.h"
#include "qcmdutils.h"
#include "smallvolume.h"
#include "texts/qtimestamp.h"

#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using namespace PersonManagerTestKit;

namespace {

const qint64 Monday = 1767600000000; // 2026-01-05 08:00 UTC
const qint64 Minute = 60000;

class NotAcceptedView : public Fixture
{
protected:
    void TearDown() override
    {
        QHuxFileDialog::resetPrompts();
        QPersonPicture::setMaxSize(QSize(QImagesManager::DefaultMaxPictureSide, QImagesManager::DefaultMaxPictureSide));
        Fixture::TearDown();
    }
    std::unique_ptr<QNotAcceptedPersonsView> open()
    {
        return Fixture::open<QNotAcceptedPersonsView>(QStringLiteral("NotAcceptedPersonsView"));
    }
    template <class W> static W* child(QWidget* view, const char* name) { return view->findChild<W*>(QLatin1String(name)); }
    static QTreeWidget* list(QWidget* view) { return child<QTreeWidget>(view, "personsWidget"); }
    static QTreeWidgetItem* rowOf(QWidget* view, qint64 id)
    {
        QTreeWidget* tree = list(view);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id)
                return tree->topLevelItem(i);
        return nullptr;
    }
    static QStringList numbers(QWidget* view)
    {
        QStringList out;
        for (int i = 0; i < list(view)->topLevelItemCount(); ++i)
            out << list(view)->topLevelItem(i)->text(4);
        out.sort();
        return out;
    }
    // Three waiting plate reports (the second with a 640 x 480 blue photo) and an accepted one.
    void fillThree()
    {
        first = persons->addNotAccepted(report("WX100", "speeding", Monday));
        photographed = persons->addNotAccepted(
            report("WX200", "parking", Monday + Minute, 0, 0, picture(640, 480, Qt::blue, "JPG")));
        third = persons->addNotAccepted(report("WX300", "tailgating", Monday + 2 * Minute));
        decided = persons->addNotAccepted(report("WX400", "red light", Monday - Minute, 1));
    }
    // The export writes to this file through the save dialog.
    QString exportTo(const QString& name)
    {
        const QString file = dir.path() + QLatin1Char('/') + name;
        QHuxFileDialog::Prompts prompts;
        prompts.saveFileName
            = [file](QWidget*, const QString& caption, const QString&, const QString& filter, QString*,
                  QFileDialog::Options) {
                  return caption == QLatin1String("Export PDF") && filter == QLatin1String("PDF files (*.pdf)")
                      ? file
                      : QString();
              };
        QHuxFileDialog::setPrompts(prompts);
        return file;
    }
    int photoFetches() const
    {
        int n = 0;
        for (const QGetNotAcceptedPersonsReq& req : persons->searches())
            n += req.dbId != 0 && req.images ? 1 : 0;
        return n;
    }
    // The searches with pictures: the export's lookups of the listed rows' photos.
    int photoSearches() const
    {
        int n = 0;
        for (const QGetNotAcceptedPersonsReq& req : persons->searches())
            n += req.dbId == 0 && req.images ? 1 : 0;
        return n;
    }

    qint64 first = 0;
    qint64 photographed = 0;
    qint64 third = 0;
    qint64 decided = 0;
};

bool toolsPresent()
{
    for (const char* tool : { "pdftotext", "pdfinfo", "pdfimages" })
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    return true;
}

} // namespace

TEST_F(NotAcceptedView, OpensOnTheWaitingReportsWithTheAdvancedSearchOff)
{
    fillThree();
    const auto view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->windowTitle(), "Not Accepted Persons");
    ASSERT_EQ(persons->searches().size(), 1) << "a single list request, no report fetched without a current row";
    const QGetNotAcceptedPersonsReq req = persons->searches().first();
    EXPECT_EQ(req.decision, 0);
    EXPECT_EQ(req.time1, 0);
    EXPECT_EQ(req.time2, 0);
    EXPECT_TRUE(req.number.isEmpty());
    EXPECT_FALSE(req.images);
    EXPECT_EQ(req.limit, 250);
    EXPECT_EQ(req.dbId, 0);
    for (const char* name : { "searchStatusComboBox", "searchNumberLineEdit", "searchBeginDateTimeEdit",
             "searchEndDateTimeEdit", "searchLabel", "searchLabel_2", "searchLabel_3", "searchLabel_4" })
        EXPECT_TRUE(child<QWidget>(view.get(), name)->isHidden()) << name;
    EXPECT_EQ(numbers(view.get()), (QStringList { "WX100", "WX200", "WX300" }));
    QTreeWidget* tree = list(view.get());
    EXPECT_TRUE(tree->isColumnHidden(7));
    EXPECT_TRUE(tree->isSortingEnabled());
    EXPECT_EQ(tree->headerItem()->text(4), "Licence plate");
    QTreeWidgetItem* row = rowOf(view.get(), photographed);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(1), QTimestamp::toYmdHmsString(Monday + Minute));
    EXPECT_EQ(row->text(2), "parking");
    EXPECT_EQ(row->text(3), "North");
    EXPECT_TRUE(row->font(4).bold());
    EXPECT_TRUE(row->text(5).isEmpty());
    EXPECT_EQ(row->text(6), "seen at WX200");
    EXPECT_TRUE(hux.iconManager.asked.contains("question"));
    // The begin and end of the search: today from midnight to its last millisecond, as the other
    // views have it (the next midnight would be tomorrow's first).
    const QDateTime begin = child<QDateTimeEdit>(view.get(), "searchBeginDateTimeEdit")->dateTime();
    EXPECT_EQ(begin, QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(child<QDateTimeEdit>(view.get(), "searchEndDateTimeEdit")->dateTime(),
        QDateTime(begin.date(), QTime(23, 59, 59, 999)));
    // No current row: the placeholder, and nothing to decide on.
    EXPECT_EQ(tree->currentItem(), nullptr);
    EXPECT_FALSE(child<QPushButton>(view.get(), "acceptButton")->isEnabled());
}

TEST_F(NotAcceptedView, TheAdvancedSearchSendsTheChosenDecisionTimesAndNumber)
{
    fillThree();
    persons->addNotAccepted(report("WX500", "stolen", Monday + 3 * Minute, 2));
    const auto view = open();
    ASSERT_TRUE(view);
    child<QCheckBox>(view.get(), "advancedSearchCheckBox")->setChecked(true);
    EXPECT_FALSE(child<QWidget>(view.get(), "searchStatusComboBox")->isHidden());
    const QDateTime begin = QDateTime::fromMSecsSinceEpoch(Monday - 10 * Minute);
    child<QDateTimeEdit>(view.get(), "searchBeginDateTimeEdit")->setDateTime(begin);
    child<QDateTimeEdit>(view.get(), "searchEndDateTimeEdit")->setDateTime(begin.addSecs(3600));
    const struct
    {
        int index;
        qint32 decision;
        QString number;
        QStringList listed;
    } cases[] = {
        { 0, -1, QString(), { "WX100", "WX200", "WX300", "WX400", "WX500" } },
        { 1, 0, QString(), { "WX100", "WX200", "WX300" } },
        { 2, 1, QString(), { "WX400" } },
        { 3, 2, QString(), { "WX500" } },
        { 0, -1, QStringLiteral("wx_0%"), { "WX100", "WX200", "WX300", "WX400", "WX500" } },
        { 0, -1, QStringLiteral("%3%"), { "WX300" } },
    };
    for (const auto& c : cases) {
        child<QComboBox>(view.get(), "searchStatusComboBox")->setCurrentIndex(c.index);
        child<QLineEdit>(view.get(), "searchNumberLineEdit")->setText(c.number);
        child<QPushButton>(view.get(), "refreshPushButton")->click();
        const QGetNotAcceptedPersonsReq req = persons->searches().last();
        EXPECT_EQ(req.decision, c.decision) << c.index;
        EXPECT_EQ(req.time1, begin.toMSecsSinceEpoch());
        EXPECT_EQ(req.time2, begin.toMSecsSinceEpoch() + 3600000);
        EXPECT_EQ(req.number, c.number) << "passed as typed";
        EXPECT_FALSE(req.images);
        EXPECT_EQ(numbers(view.get()), c.listed) << c.index << " " << c.number.toStdString();
    }
    QTreeWidgetItem* accepted = rowOf(view.get(), decided);
    child<QComboBox>(view.get(), "searchStatusComboBox")->setCurrentIndex(0);
    child<QLineEdit>(view.get(), "searchNumberLineEdit")->clear();
    child<QPushButton>(view.get(), "refreshPushButton")->click();
    accepted = rowOf(view.get(), decided);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->text(5), QTimestamp::toYmdHmsString(Monday));
    EXPECT_TRUE(hux.iconManager.asked.contains("ok"));
    EXPECT_TRUE(hux.iconManager.asked.contains("error"));
}

TEST_F(NotAcceptedView, DetailsShowTheReportAndItsPhotoAndOnlyWaitingReportsCanBeDecided)
{
    fillThree();
    const auto view = open();
    ASSERT_TRUE(view);
    child<QCheckBox>(view.get(), "advancedSearchCheckBox")->setChecked(true);
    child<QComboBox>(view.get(), "searchStatusComboBox")->setCurrentIndex(0);
    QDateTimeEdit* begin = child<QDateTimeEdit>(view.get(), "searchBeginDateTimeEdit");
    begin->setDateTime(QDateTime::fromMSecsSinceEpoch(Monday - 10 * Minute));
    child<QDateTimeEdit>(view.get(), "searchEndDateTimeEdit")->setDateTime(begin->dateTime().addDays(1));
    child<QPushButton>(view.get(), "refreshPushButton")->click();
    QTreeWidget* tree = list(view.get());
    ASSERT_EQ(tree->topLevelItemCount(), 4);

    QLabel* image = child<QLabel>(view.get(), "imageLabel");
    const QPixmap placeholder(QStringLiteral("icons:/question.png"));
    ASSERT_FALSE(placeholder.isNull());
    tree->setCurrentItem(rowOf(view.get(), photographed));
    const QGetNotAcceptedPersonsReq fetch = persons->searches().last();
    EXPECT_EQ(fetch.dbId, photographed);
    EXPECT_TRUE(fetch.images);
    EXPECT_EQ(child<QLineEdit>(view.get(), "plateLineEdit")->text(), "WX200");
    EXPECT_EQ(child<QComboBox>(view.get(), "reasonComboBox")->currentText(), "parking");
    EXPECT_EQ(child<QPlainTextEdit>(view.get(), "descriptionTextEdit")->toPlainText(), "seen at WX200");
    ASSERT_FALSE(image->pixmap(Qt::ReturnByValue).isNull());
    const QImage shown = image->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(shown.size(), QSize(340, 255)) << "scaled to the label";
    const QColor centre(shown.pixel(shown.width() / 2, shown.height() / 2));
    EXPECT_GT(centre.blue(), 200);
    EXPECT_LT(centre.red(), 60);
    for (const char* name : { "reasonComboBox", "descriptionTextEdit", "acceptButton", "rejectButton" })
        EXPECT_TRUE(child<QWidget>(view.get(), name)->isEnabled()) << name;

    // Decided: nothing to change or decide; without a photo the question mark, unscaled.
    tree->setCurrentItem(rowOf(view.get(), decided));
    for (const char* name : { "reasonComboBox", "descriptionTextEdit", "acceptButton", "rejectButton" })
        EXPECT_FALSE(child<QWidget>(view.get(), name)->isEnabled()) << name;
    EXPECT_TRUE(child<QWidget>(view.get(), "plateLineEdit")->isEnabled());
    ASSERT_FALSE(image->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(image->pixmap(Qt::ReturnByValue).size(), placeholder.size());
    EXPECT_EQ(image->pixmap(Qt::ReturnByValue).toImage(), placeholder.toImage());

    // A photo larger than any picture is decoded, and one that is no picture, show nothing.
    QPersonPicture::setMaxSize(QSize(320, 240));
    tree->setCurrentItem(rowOf(view.get(), first));
    tree->setCurrentItem(rowOf(view.get(), photographed));
    EXPECT_TRUE(image->pixmap(Qt::ReturnByValue).isNull());
    QPersonPicture::setMaxSize(QSize(QImagesManager::DefaultMaxPictureSide, QImagesManager::DefaultMaxPictureSide));
    const qint64 junk = persons->addNotAccepted(report("WX600", "junk", Monday + 5 * Minute, 0, 0, "\xff\xd8\xff not a jpeg"));
    child<QPushButton>(view.get(), "refreshPushButton")->click();
    tree->setCurrentItem(rowOf(view.get(), junk));
    EXPECT_TRUE(image->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(child<QLineEdit>(view.get(), "plateLineEdit")->text(), "WX600");
}

TEST_F(NotAcceptedView, AcceptAndRejectSendTheCorrectionsAndTakeTheRowAway)
{
    fillThree();
    const auto view = open();
    ASSERT_TRUE(view);
    QTreeWidget* tree = list(view.get());
    tree->setCurrentItem(rowOf(view.get(), photographed));
    child<QComboBox>(view.get(), "reasonComboBox")->setEditText("double parking");
    child<QLineEdit>(view.get(), "plateLineEdit")->setText("WX201");
    child<QPushButton>(view.get(), "acceptButton")->click();
    ASSERT_EQ(persons->decisions().size(), 1);
    const QAcceptPersonReq sent = persons->decisions().first();
    EXPECT_EQ(sent.id, photographed);
    EXPECT_TRUE(sent.accept);
    EXPECT_TRUE(sent.update);
    EXPECT_EQ(sent.updatedNumber, "WX201");
    EXPECT_EQ(sent.updatedReason, "double parking");
    EXPECT_EQ(sent.updatedDescription, "seen at WX200");
    const QNotAcceptedPersonItem stored = persons->notAccepted(photographed);
    EXPECT_EQ(stored.decision, 1);
    EXPECT_EQ(stored.report.reason, "double parking");
    EXPECT_GT(stored.decisionTime, 0);
    EXPECT_EQ(rowOf(view.get(), photographed), nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // Another row became current, and its details show.
    QTreeWidgetItem* next = tree->currentItem();
    ASSERT_TRUE(next);
    EXPECT_EQ(child<QLineEdit>(view.get(), "plateLineEdit")->text(), next->text(4));
    EXPECT_EQ(persons->searches().last().dbId, next->data(0, Qt::UserRole).toLongLong());

    const qint64 rejected = next->data(0, Qt::UserRole).toLongLong();
    child<QPushButton>(view.get(), "rejectButton")->click();
    EXPECT_EQ(persons->notAccepted(rejected).decision, 2);
    EXPECT_FALSE(persons->decisions().last().accept);
    ASSERT_EQ(tree->topLevelItemCount(), 1);

    // A refused decision: the status text alone, and the row stays.
    persons->setFailure(QStringLiteral("AcceptPerson"), IfCmdBase::PermissionDenied);
    Boxes boxes;
    tree->setCurrentItem(tree->topLevelItem(0));
    child<QPushButton>(view.get(), "acceptButton")->click();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.titles.first(), "AcceptPerson");
    EXPECT_EQ(boxes.texts.first(), QCmdUtils::statusText(IfCmdBase::PermissionDenied));
}

TEST_F(NotAcceptedView, AFullListShowsTheLimitBoxAndALongerOneIsCutToTheLimit)
{
    for (int i = 0; i < 250; ++i)
        persons->addNotAccepted(report(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), "r", Monday + i * Minute));
    {
        Boxes boxes;
        const auto view = open();
        ASSERT_TRUE(view);
        EXPECT_EQ(list(view.get())->topLevelItemCount(), 250);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.titles.first(), "Report list");
        EXPECT_EQ(boxes.texts.first(), "Item limit exceeded. Only 250 recent items will be loaded.");
    }
    // The server sends more than it was asked for: the first 250 are shown, after the same box.
    QGetNotAcceptedPersonsRes more;
    for (int i = 0; i < 260; ++i)
        more.items << report(QStringLiteral("Q%1").arg(i), "r", Monday + i * Minute);
    for (int i = 0; i < more.items.size(); ++i)
        more.items[i].report.dbId = 1000 + i;
    persons->setRawNotAcceptedAnswer(QBinIoWriter::toBytes(more));
    Boxes boxes;
    const auto view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(list(view.get())->topLevelItemCount(), 250);
    EXPECT_TRUE(rowOf(view.get(), 1249));
    EXPECT_FALSE(rowOf(view.get(), 1250));
    EXPECT_EQ(boxes.count(), 1);
}

TEST_F(NotAcceptedView, FailuresAndCutAnswersLeaveTheListEmptyBehindTheirBox)
{
    fillThree();
    persons->setFailure(QStringLiteral("GetNotAcceptedPersons"), IfCmdBase::Failed);
    {
        Boxes boxes;
        const auto view = open();
        ASSERT_TRUE(view);
        EXPECT_EQ(list(view.get())->topLevelItemCount(), 0);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.titles.first(), "GetNotAcceptedPersons");
        EXPECT_EQ(boxes.texts.first(), "Unable to get person list!\r\n" + QCmdUtils::statusText(IfCmdBase::Failed));
        EXPECT_EQ(list(view.get())->headerItem()->text(4), "Licence plate");
    }
    persons->setFailure(QStringLiteral("GetNotAcceptedPersons"), 0);

    // An answer cut inside an item is refused by the reader.
    QGetNotAcceptedPersonsRes two;
    two.items << report("CUT1", "a", Monday) << report("CUT2", "b", Monday + Minute);
    two.items[0].report.dbId = 71;
    two.items[1].report.dbId = 72;
    const QByteArray whole = QBinIoWriter::toBytes(two);
    persons->setRawNotAcceptedAnswer(whole.left(whole.size() - 7));
    {
        Boxes boxes;
        const auto view = open();
        ASSERT_TRUE(view);
        EXPECT_EQ(list(view.get())->topLevelItemCount(), 0);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.texts.first().startsWith("Unable to get person list!\r\n")) << boxes.texts.first().toStdString();
    }
    persons->setRawNotAcceptedAnswer(whole);

    // One report's data cannot be fetched: its box, and the empty record, which counts as waiting.
    const auto view = open();
    ASSERT_TRUE(view);
    ASSERT_EQ(list(view.get())->topLevelItemCount(), 2);
    persons->setFailure(QStringLiteral("GetNotAcceptedPersons"), IfCmdBase::Timeout);
    Boxes boxes;
    list(view.get())->setCurrentItem(list(view.get())->topLevelItem(0));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.texts.first(), "Unable to get person data!\r\n" + QCmdUtils::statusText(IfCmdBase::Timeout));
    EXPECT_TRUE(child<QLineEdit>(view.get(), "plateLineEdit")->text().isEmpty());
    EXPECT_TRUE(child<QPushButton>(view.get(), "acceptButton")->isEnabled());
}

TEST_F(NotAcceptedView, AViewWithoutItsObjectIsDisabledAndSendsNothing)
{
    const auto view = Fixture::open<QNotAcceptedPersonsView>(QStringLiteral("NotAcceptedPersonsView"), "nowhere");
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->hasObject());
    EXPECT_FALSE(view->form()->isEnabled());
    EXPECT_FALSE(view->missingObjectLabel()->isHidden());
    EXPECT_EQ(view->missingObjectLabel()->text(), "Destination object does not exist!");
    exportTo("nothing.pdf");
    view->refreshPersonsWidget();
    view->acceptSelectedPerson();
    EXPECT_TRUE(persons->searches().isEmpty());
    EXPECT_TRUE(persons->decisions().isEmpty());
}

TEST_F(NotAcceptedView, ExportWritesTheHeadingTheRowsAndThePhotosOnce)
{
    if (!toolsPresent())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils are needed";
    fillThree();
    const auto view = open();
    ASSERT_TRUE(view);
    const QString file = exportTo("reports.pdf");
    std::atomic<QThread*> printedOn { nullptr };
    QPdfTablePrinter::setPrintingHook([&] { printedOn = QThread::currentThread(); });
    view->exportPdf();
    QPdfTablePrinter::setPrintingHook(nullptr);
    EXPECT_NE(printedOn.load(), nullptr);
    EXPECT_NE(printedOn.load(), QThread::currentThread()) << "printed off the GUI thread";
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(list(view.get())->isColumnHidden(7)) << "hidden again after the export";
    EXPECT_EQ(photoSearches(), 1) << "one lookup for every row";
    EXPECT_EQ(photoFetches(), 0) << "no lookup a row";
    EXPECT_TRUE(runTool("pdfinfo", { file }).contains("Pages:"));
    const QString text = runTool("pdftotext", { file, "-" });
    EXPECT_TRUE(text.contains("Car incidents report")) << text.toStdString();
    EXPECT_TRUE(text.contains("Document generation date:"));
    EXPECT_FALSE(text.contains("Licence plate number:"));
    for (const char* number : { "WX100", "WX200", "WX300" })
        EXPECT_TRUE(text.contains(QLatin1String(number))) << number;
    EXPECT_FALSE(text.contains("WX400"));
    // The photo, 300 pixels wide, besides the status icons.
    const QStringList images = runTool("pdfimages", { "-list", file }).split('\n', Qt::SkipEmptyParts);
    int photos = 0;
    for (const QString& line : images)
        photos += line.simplified().split(' ').mid(3, 2) == QStringList { "300", "225" } ? 1 : 0;
    EXPECT_EQ(photos, 1) << images.join("\n").toStdString();
    const QTreeWidgetItem* row = rowOf(view.get(), photographed);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->data(7, Qt::DecorationRole).value<QPixmap>().size(), QSize(300, 225));

    // Again: the kept photo is not fetched again (the rows without one are, in one lookup).
    view->exportPdf();
    EXPECT_EQ(photoSearches(), 2);
    EXPECT_EQ(photoFetches(), 0);
}

TEST_F(NotAcceptedView, TheSearchNumberIsTextInThePdfAndPersonReportsChangeTheHeadings)
{
    if (!toolsPresent())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils are needed";
    fillThree();
    persons->addNotAccepted(report("ID-7", "wanted", Monday + 3 * Minute, 0, 1));
    const auto view = open();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->plateReports());
    EXPECT_EQ(list(view.get())->headerItem()->text(4), "ID");
    // The number as typed, hidden search or not; upper case in the PDF.
    child<QLineEdit>(view.get(), "searchNumberLineEdit")->setText("a<b&c");
    const QString file = exportTo("persons.pdf");
    view->exportPdf();
    const QString text = runTool("pdftotext", { file, "-" });
    EXPECT_TRUE(text.contains("Person list synchronization")) << text.toStdString();
    EXPECT_TRUE(text.contains("Person ID: A<B&C")) << text.toStdString();
    EXPECT_TRUE(text.contains("ID-7"));

    // An empty list keeps the plate headings.
    child<QCheckBox>(view.get(), "advancedSearchCheckBox")->setChecked(true);
    child<QLineEdit>(view.get(), "searchNumberLineEdit")->setText("nothing%");
    child<QPushButton>(view.get(), "refreshPushButton")->click();
    EXPECT_EQ(list(view.get())->topLevelItemCount(), 0);
    EXPECT_TRUE(view->plateReports());
    EXPECT_EQ(list(view.get())->headerItem()->text(4), "Licence plate");
    const QString empty = exportTo("empty.pdf");
    view->exportPdf();
    const QString emptyText = runTool("pdftotext", { empty, "-" });
    EXPECT_TRUE(emptyText.contains("Car incidents report"));
    EXPECT_TRUE(emptyText.contains("Licence plate number: NOTHING%"));
}

TEST_F(NotAcceptedView, AVeryLongReasonIsElidedOnScreenAndWrappedInThePdf)
{
    if (!toolsPresent())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils are needed";
    fillThree();
    QString reason = QStringLiteral("QQBEGIN ");
    while (reason.size() < 9990)
        reason += QStringLiteral("blocked lane ");
    reason = reason.left(9990) + QStringLiteral(" QQEND");
    reason = reason.left(10000);
    const qint64 longOne = persons->addNotAccepted(report("WX900", reason, Monday + 4 * Minute));
    const auto view = open();
    ASSERT_TRUE(view);
    view->resize(1600, 700);
    view->show();
    QTreeWidget* tree = list(view.get());
    ASSERT_TRUE(rowOf(view.get(), longOne));
    EXPECT_EQ(rowOf(view.get(), longOne)->text(2), reason) << "the whole text is kept";
    const int height = tree->visualItemRect(tree->topLevelItem(0)).height();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_EQ(tree->visualItemRect(tree->topLevelItem(i)).height(), height) << i;
    EXPECT_LT(tree->columnWidth(2), 1600);

    const QString file = exportTo("long.pdf");
    view->exportPdf();
    const QString text = runTool("pdftotext", { file, "-" });
    EXPECT_TRUE(text.contains("QQBEGIN"));
    EXPECT_TRUE(text.contains("QQEND"));
    for (const char* number : { "WX100", "WX200", "WX300", "WX900" })
        EXPECT_TRUE(text.contains(QLatin1String(number))) << number;
    // Wrapped: the reason fills many lines of its cell, none of them wider than the page.
    const QString layout = runTool("pdftotext", { "-layout", file, "-" });
    int widest = 0;
    for (const QString& line : layout.split('\n'))
        widest = qMax(widest, line.size());
    EXPECT_LT(widest, 400) << "no line as long as the reason";
}

TEST_F(NotAcceptedView, AnExportThatCannotBeWrittenSaysSoAndAnEmptyAnswerWritesNothing)
{
    fillThree();
    const auto view = open();
    ASSERT_TRUE(view);
    const QString file = exportTo("no such folder/reports.pdf");
    Boxes boxes;
    view->exportPdf();
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.titles.first(), "Export PDF");
    EXPECT_EQ(boxes.texts.first(),
        "Unable to write the file " + file + ".\nUnable to open file: " + file + "!\n" + QString::fromLocal8Bit(strerror(ENOENT)));
    EXPECT_TRUE(list(view.get())->isColumnHidden(7));

    // A disk that takes no byte: the same warning, and the old file as it was.
    SmallVolume volume(dir.path() + "/small", "size=64k");
    if (volume.mounted()) {
        const QString full = volume.filePath("reports.pdf");
        {
            QFile old(full);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        ASSERT_GT(volume.fill(), 0);
        EXPECT_FALSE(QNotAcceptedPersonsView::writePdf(list(view.get()), "<p>x</p>", full));
        QFile old(full);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old"));
    }
    EXPECT_FALSE(QNotAcceptedPersonsView::writePdf(list(view.get()), "<p>x</p>", "/dev/full"));

    // The dialog cancelled: no photo is fetched and nothing is written.
    QHuxFileDialog::Prompts cancelled;
    cancelled.saveFileName = [](QWidget*, const QString&, const QString&, const QString&, QString*,
                                 QFileDialog::Options) { return QString(); };
    QHuxFileDialog::setPrompts(cancelled);
    const int fetches = photoFetches() + photoSearches();
    view->exportPdf();
    EXPECT_EQ(photoFetches() + photoSearches(), fetches);
    EXPECT_EQ(boxes.count(), 1);
}

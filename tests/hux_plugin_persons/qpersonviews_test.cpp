// The person panel, the person list, the person dialog and the incident dialog, over the real
// controller and connection.
#include "qpersonalarmdialog.h"
#include "qpersoneditdialog.h"
#include "qpersonlistview.h"
#include "qpersonview.h"

#include "messageboxcloser.h"
#include "personstestkit.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QPaintEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

using namespace PersonsTestKit;

namespace {

class PersonViewsTest : public Fixture
{
protected:
    QString writePicture(const QString& name, int w, int h, const QColor& colour)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(picture(w, h, colour));
        return path;
    }
    std::unique_ptr<QPersonView> panel()
    {
        return std::unique_ptr<QPersonView>(
            new QPersonView("centralServer", &hux, "PersonView", nullptr, nullptr, QContextData()));
    }
    std::unique_ptr<QPersonListView> list(const QString& name = "PersonListView")
    {
        return std::unique_ptr<QPersonListView>(
            new QPersonListView("centralServer", &hux, name, nullptr, nullptr, QContextData()));
    }
    QTemporaryDir dir;
};

// The regions a widget painted, as its paint events gave them.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    bool painted(const QRect& area) const { return m_region.intersects(area); }
    void clear() { m_region = QRegion(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_region += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }

private:
    QRegion m_region;
};

int redPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c(image.pixel(x, y));
            n += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        }
    return n;
}

} // namespace

TEST_F(PersonViewsTest, PanelShowsThePersonAsPlainTextWithTheCardLineOnlyForACard)
{
    auto view = panel();
    view->show();
    QPersonData p = personNamed("<b>Ann</b>", "Lee");
    p.description = "desc";
    view->setPerson(p);
    EXPECT_EQ(view->nameLabel()->text(), "<b>Ann</b> Lee");
    EXPECT_EQ(view->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->descriptionLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(view->idLabel()->isVisible());
    p.cardId = "00A1";
    view->setPerson(p);
    EXPECT_TRUE(view->idLabel()->isVisible());
    EXPECT_EQ(view->idLabel()->text(), "ID: 00A1");
    view->setPerson(QPersonData());
    EXPECT_EQ(view->nameLabel()->text(), " ");
    EXPECT_TRUE(view->shownImage().isNull());
}

TEST_F(PersonViewsTest, PanelMenuOnlyWhileEditableAndNotEditing)
{
    persons->addPerson(personNamed("Ann", "Lee", "L1"));
    ASSERT_TRUE(loaded(1));
    auto view = panel();
    view->show();
    view->setPerson(controller()->persons().first());
    std::unique_ptr<QMenu> menu(view->createContextMenu());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Edit...");
    menu->actions()[0]->trigger();
    EXPECT_TRUE(view->isEditing());
    EXPECT_TRUE(view->imageButton()->isVisible());
    EXPECT_FALSE(view->createContextMenu());
    view->finishEdit();
    EXPECT_FALSE(view->isEditing());

    persons->setEditable(false);
    persons->postListChanged();
    ASSERT_TRUE(waitUntil([&] { return !controller()->isEditable(); }));
    EXPECT_FALSE(view->createContextMenu());
}

TEST_F(PersonViewsTest, PanelEditsKeepThePictureBytesAndCancelRestoresThePicture)
{
    QPersonData p = personNamed("Ann", "Lee", "L1");
    p.image = picture(300, 200, Qt::green, "JPG");
    const qint64 id = persons->addPerson(p);
    ASSERT_TRUE(loaded(1));
    auto view = panel();
    view->show();
    view->setPerson(controller()->personWithImage(nullptr, id));
    EXPECT_EQ(view->shownImage().size(), QSize(120, 80));

    // Cancel after choosing another picture shows the person's own again and stores nothing.
    view->startEdit();
    view->showImageFile(writePicture("red.png", 400, 300, Qt::red));
    EXPECT_EQ(view->shownImage().size(), QSize(180, 135));
    view->finishEdit();
    EXPECT_EQ(view->shownImage().size(), QSize(120, 80));
    EXPECT_GT(QColor(view->shownImage().pixel(60, 40)).green(), 200);
    const int stores = persons->calls("SetPerson");

    // Only the description changed: the picture bytes go back as they were.
    view->startEdit();
    EXPECT_EQ(view->descriptionEdit()->toPlainText(), "");
    view->descriptionEdit()->setPlainText("night shift");
    view->acceptEdit();
    EXPECT_EQ(persons->calls("SetPerson"), stores + 1);
    EXPECT_EQ(persons->person(id).description, "night shift");
    EXPECT_EQ(persons->person(id).image, p.image);
    EXPECT_EQ(view->descriptionLabel()->text(), "night shift");

    // A chosen file is stored at its full size.
    view->startEdit();
    view->showImageFile(writePicture("red2.png", 400, 300, Qt::red));
    view->acceptEdit();
    EXPECT_EQ(decoded(persons->person(id).image).size(), QSize(400, 300));
    EXPECT_FALSE(view->isEditing());
}

TEST_F(PersonViewsTest, PersonDialogRefusesANewPersonWithoutPlateAndCancelReturnsNothing)
{
    BoxCloser boxes;
    {
        QPersonEditDialog dialog { QPersonData() };
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0], "Warning!: Card ID or licence plate number must be specified!");
        EXPECT_TRUE(dialog.cardIdEdit()->isReadOnly());
        dialog.plateEdit()->setText("WX1");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.person().lprPlate, "WX1");
        EXPECT_TRUE(dialog.person().image.isEmpty());
    }
    // An existing person, or one with a card, is accepted with every field empty.
    for (bool existing : { true, false }) {
        QPersonData p;
        if (existing)
            p.dbId = 4;
        else
            p.cardId = "C1";
        p.lprStatus = 7;
        QPersonEditDialog dialog(p);
        EXPECT_EQ(dialog.statusBox()->currentIndex(), -1);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // A status outside the list stays as it was when none was picked.
        EXPECT_EQ(dialog.person().lprStatus, 7);
    }
    EXPECT_EQ(boxes.boxes.size(), 1);

    // Through the controller: Cancel sends nothing and returns 0.
    DialogAnswer<QPersonEditDialog> cancel([](QPersonEditDialog* d) { d->reject(); });
    EXPECT_EQ(controller()->editPerson(nullptr, personNamed("A", "B", "P1")), 0);
    EXPECT_EQ(cancel.opened, 1);
    EXPECT_EQ(persons->calls("SetPerson"), 0);
}

TEST_F(PersonViewsTest, PersonDialogStoresAChosenPictureAtFullSize)
{
    DialogAnswer<QPersonEditDialog> fill([this](QPersonEditDialog* d) {
        d->firstNameEdit()->setText("Ann");
        d->plateEdit()->setText("WX2");
        d->statusBox()->setCurrentIndex(2);
        d->loadImageFile(writePicture("big.png", 1000, 800, Qt::red));
        d->accept();
    });
    const qint64 id = controller()->editPerson(nullptr, QPersonData());
    ASSERT_GT(id, 0);
    const QPersonData stored = persons->person(id);
    EXPECT_EQ(stored.firstName, "Ann");
    EXPECT_EQ(stored.lprStatus, 2);
    EXPECT_EQ(decoded(stored.image).size(), QSize(1000, 800));
    EXPECT_TRUE(stored.image.startsWith("\xff\xd8"));
}

TEST_F(PersonViewsTest, IncidentDialogPreselectsTheftAndRefusesAnEmptyPlateOrReason)
{
    BoxCloser boxes;
    QNotAcceptedPersonReport report;
    report.number = "WX9";
    report.photo = picture(800, 500, Qt::red);
    QPersonAlarmDialog dialog(nullptr, report);
    EXPECT_EQ(dialog.reasonBox()->currentText(), "Theft");
    EXPECT_EQ(dialog.plateEdit()->text(), "WX9");
    EXPECT_EQ(dialog.imageLabel()->pixmap(Qt::ReturnByValue).size(), QSize(400, 250));
    dialog.plateEdit()->clear();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.plateEdit()->setText("WX9");
    dialog.reasonBox()->setEditText("");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    const QString warning = "Warning!: Reason and licence plate number must be specified!";
    EXPECT_EQ(boxes.boxes, (QStringList { warning, warning }));
    dialog.reasonBox()->setEditText("Broken gate");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.report().reason, "Broken gate");
    EXPECT_EQ(dialog.report().photo, report.photo);

    report.reason = "Alarm";
    QPersonAlarmDialog given(nullptr, report);
    EXPECT_EQ(given.reasonBox()->currentText(), "Alarm");
}

TEST_F(PersonViewsTest, ListBindsByViewNameAndHidesTheButtonsOfAReadOnlyList)
{
    EXPECT_EQ(QPersonListView::serverOf("PersonListView", "centralServer"), "centralServer");
    EXPECT_EQ(QPersonListView::serverOf("PersonListView..srv1", "centralServer"), "srv1");
    EXPECT_EQ(QPersonListView::serverOf("PersonListView..a..b", "centralServer"), "a..b");
    hux.connectionManager.serverManager = false;
    EXPECT_EQ(list("PersonListView..srv1")->controller(), plugin->controller("srv1"));
    EXPECT_EQ(list()->controller(), plugin->controller("centralServer"));
    hux.connectionManager.serverManager = true;

    persons->addPerson(personNamed("Ann", "Lee", "L1"));
    auto view = list();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->treeWidget()->topLevelItemCount() == 1; }));
    for (QPushButton* b :
        { view->addButton(), view->editButton(), view->removeButton(), view->changeImagesDirButton() })
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    persons->setEditable(false);
    persons->postListChanged();
    ASSERT_TRUE(waitUntil([&] { return !view->addButton()->isVisible(); }));
    for (QPushButton* b :
        { view->addButton(), view->editButton(), view->removeButton(), view->changeImagesDirButton() })
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
}

TEST_F(PersonViewsTest, ListRowsStatusesAndTheSearch)
{
    struct Row
    {
        const char* first;
        const char* last;
        const char* card;
        const char* plate;
        int status;
    };
    const Row rows[] = {
        { "Ann", "Smithers", "", "WX100", 0 },
        { "Bob", "Jones", "77SMI88", "", 1 },
        { "Carl", "Lee", "C3", "KR555", 2 },
        { "Dora", "Lee", "", "", 3 },
    };
    for (const Row& r : rows) {
        QPersonData p = personNamed(r.first, r.last, r.plate);
        p.cardId = r.card;
        p.lprStatus = r.status;
        persons->addPerson(p);
    }
    auto view = list();
    view->show();
    QTreeWidget* tree = view->treeWidget();
    ASSERT_TRUE(waitUntil([&] { return tree->topLevelItemCount() == 4; }));
    QHash<QString, QTreeWidgetItem*> byFirst;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        byFirst.insert(tree->topLevelItem(i)->text(0), tree->topLevelItem(i));
    EXPECT_EQ(byFirst["Ann"]->text(QPersonListView::Status), "Ignored");
    EXPECT_TRUE(byFirst["Ann"]->icon(QPersonListView::Status).isNull());
    EXPECT_EQ(byFirst["Bob"]->text(QPersonListView::Status), "Authorized");
    EXPECT_FALSE(byFirst["Bob"]->icon(QPersonListView::Status).isNull());
    EXPECT_EQ(byFirst["Carl"]->text(QPersonListView::Status), "Wanted");
    EXPECT_EQ(byFirst["Dora"]->text(QPersonListView::Status), "Unknown");
    EXPECT_TRUE(byFirst["Dora"]->icon(QPersonListView::Status).isNull());
    EXPECT_GT(byFirst["Carl"]->data(QPersonListView::CardId, Qt::UserRole).toLongLong(), 0);
    EXPECT_TRUE(tree->isColumnHidden(QPersonListView::Description));

    struct Search
    {
        const char* text;
        QStringList shown;
    };
    const Search searches[] = {
        { "sMi", { "Ann", "Bob" } }, // a last name's start, and a card id's middle
        { "carl l", { "Carl" } }, // first name, a space, the last name's start
        { "  Carl   L ", { "Carl" } }, // white space simplified
        { "kr5", { "Carl" } }, // the plate
        { "wan", { "Carl" } }, // the status text's start
        { "ee", {} }, // inside a last name does not count
        { "", { "Ann", "Bob", "Carl", "Dora" } },
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.text);
        view->findEdit()->setText(s.text);
        view->findText();
        QStringList shown;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (!tree->topLevelItem(i)->isHidden())
                shown << tree->topLevelItem(i)->text(0);
        shown.sort();
        EXPECT_EQ(shown, s.shown);
    }

    // A refill keeps the search that stands in the field.
    view->findEdit()->setText("lee");
    view->findText();
    persons->addPerson(personNamed("Eve", "Adams", "E1"));
    ASSERT_TRUE(waitUntil([&] { return tree->topLevelItemCount() == 5; }));
    int visible = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visible += tree->topLevelItem(i)->isHidden() ? 0 : 1;
    EXPECT_EQ(visible, 2);
}

TEST_F(PersonViewsTest, CardsDrawThePersonsPictureAndTheNewNameWithoutAClick)
{
    QPersonData p = personNamed("Ann", "Lee", "WX1");
    p.image = picture(400, 300, Qt::red, "JPG");
    const qint64 id = persons->addPerson(p);
    auto view = list();
    view->resize(900, 400);
    view->show();
    QTreeWidget* tree = view->treeWidget();
    ASSERT_TRUE(waitUntil([&] {
        return tree->topLevelItemCount() == 1
            && !tree->topLevelItem(0)->data(QPersonListView::Picture, Qt::DecorationRole).isNull();
    }));
    const QRect row = tree->visualItemRect(tree->topLevelItem(0));
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect avatar = QServerListDelegate::avatarRect(row);
    EXPECT_GT(redPixels(shot, avatar.adjusted(10, 10, -10, -10)), avatar.width() * avatar.height() / 3);
    EXPECT_EQ(redPixels(shot, QRect(row.right() - 100, row.top() + 2, 90, 6)), 0);

    QPersonData renamed = persons->person(id);
    renamed.firstName = "Anna";
    persons->changePerson(renamed);
    ASSERT_TRUE(waitUntil(
        [&] { return tree->topLevelItemCount() == 1 && tree->topLevelItem(0)->text(0) == "Anna"; }));
}

// A server that lists its persons but refuses picture requests: the cards keep their avatars, no box
// opens (one "GetPersons: Invalid argument provided!" opened per visible row, and again after every
// refill), and the log says it once. The pictures are asked for in the background: the list is
// filled before any answer.
TEST_F(PersonViewsTest, FailingPictureRequestsOpenNoBoxAndAreLoggedOnce)
{
    for (int i = 0; i < 6; ++i) {
        QPersonData p
            = personNamed(QStringLiteral("N%1").arg(i), QStringLiteral("Lee"), QStringLiteral("P%1").arg(i));
        p.image = picture(40, 30, Qt::red, "JPG");
        persons->addPerson(p);
    }
    ASSERT_TRUE(loaded(6));
    persons->setPictureFailure(5);
    const int asked = persons->calls("GetPersons");
    BoxCloser boxes;
    auto view = list();
    view->resize(900, 900);
    view->show();
    QTreeWidget* tree = view->treeWidget();
    ASSERT_EQ(tree->topLevelItemCount(), 6);
    auto* controller = qobject_cast<QPersonController*>(view->controller());
    ASSERT_TRUE(controller);
    const auto failures = [&] {
        int n = 0;
        for (const auto& line : client.log.lines())
            n += line.text.contains(QStringLiteral("Person pictures of centralServer could not be fetched"))
                ? 1
                : 0;
        return n;
    };
    // Every row in sight asked once, every answer in.
    ASSERT_TRUE(waitUntil(
        [&] { return persons->calls("GetPersons") == asked + 6 && controller->picturesInFlight() == 0; }));
    EXPECT_EQ(failures(), 1);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join('|').toStdString();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_TRUE(tree->topLevelItem(i)->data(QPersonListView::Picture, Qt::DecorationRole).isNull()) << i;

    // A refill asks for the list again, not for the pictures that failed: no box, no new line.
    QSignalSpy refilled(controller, &PersonControllerInterface::personListChanged);
    ASSERT_TRUE(persons->postListChanged());
    ASSERT_TRUE(waitUntil([&] { return refilled.count() == 1; }));
    view->fetchVisiblePictures();
    EXPECT_EQ(persons->calls("GetPersons"), asked + 7);
    EXPECT_EQ(controller->picturesInFlight(), 0);
    EXPECT_EQ(failures(), 1);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join('|').toStdString();
}

// A card drawn before its picture arrives is drawn again with it. The picture sits in a hidden
// column, so setting it repainted nothing: after a restart the real program drew the list before the
// answers came and kept the avatars.
TEST_F(PersonViewsTest, ACardDrawnBeforeItsPictureArrivesIsDrawnAgainWithIt)
{
    QPersonData p = personNamed("Ann", "Lee", "WX1");
    p.image = picture(400, 300, Qt::red, "JPG");
    persons->addPerson(p);
    ASSERT_TRUE(loaded(1));
    persons->holdPictures(true);
    const int asked = persons->calls("GetPersons");
    auto view = list();
    view->resize(900, 400);
    QTreeWidget* tree = view->treeWidget();
    PaintLog paints(tree->viewport());
    view->show();
    ASSERT_TRUE(waitUntil([&] { return persons->calls("GetPersons") == asked + 1; }));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QRect avatar = QServerListDelegate::avatarRect(tree->visualItemRect(tree->topLevelItem(0)));
    ASSERT_TRUE(waitUntil([&] { return paints.painted(avatar); }));
    paints.clear();
    EXPECT_EQ(persons->completeHeld(), 1);
    ASSERT_TRUE(waitUntil(
        [&] { return !tree->topLevelItem(0)->data(QPersonListView::Picture, Qt::DecorationRole).isNull(); }));
    EXPECT_TRUE(waitUntil([&] { return paints.painted(avatar); }, 3000));
    const QImage shot = tree->viewport()->grab().toImage();
    EXPECT_GT(redPixels(shot, avatar.adjusted(10, 10, -10, -10)), avatar.width() * avatar.height() / 3);
}

// Without a server that offers persons the view says so in the list's place (it showed an empty
// table with no word), and lists them once the server offers them.
TEST_F(PersonViewsTest, WithoutAServerThatOffersPersonsTheListSaysSo)
{
    persons->unbind();
    auto view = list();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->infoLabel()->isVisible(); }));
    EXPECT_EQ(view->infoLabel()->text(), "No connected server offers a person list.");
    EXPECT_FALSE(view->treeWidget()->isVisible());
    EXPECT_FALSE(view->findEdit()->isEnabled());
    EXPECT_FALSE(view->addButton()->isVisible());

    ASSERT_TRUE(persons->bind());
    persons->addPerson(personNamed("Ann", "Lee", "L1"));
    ASSERT_TRUE(waitUntil(
        [&] { return view->treeWidget()->isVisible() && view->treeWidget()->topLevelItemCount() == 1; }));
    EXPECT_FALSE(view->infoLabel()->isVisible());
    EXPECT_TRUE(view->findEdit()->isEnabled());

    hux.connectionManager.setConnected(false);
    EXPECT_TRUE(view->infoLabel()->isVisible());
    EXPECT_EQ(view->treeWidget()->topLevelItemCount(), 0);
}

TEST_F(PersonViewsTest, ListRemovalAsksFirstAndAReadOnlyRowStillOpensTheDialog)
{
    const qint64 id = persons->addPerson(personNamed("Ann", "Lee", "L1"));
    auto view = list();
    view->show();
    QTreeWidget* tree = view->treeWidget();
    ASSERT_TRUE(waitUntil([&] { return tree->topLevelItemCount() == 1; }));
    tree->setCurrentItem(tree->topLevelItem(0));

    // The confirmation answered No, then Yes.
    for (QMessageBox::StandardButton answer : { QMessageBox::No, QMessageBox::Yes }) {
        QStringList asked;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->windowTitle() + ": " + box->text();
                box->button(answer)->click();
            }
        });
        answering.start(5);
        view->removeClicked();
        EXPECT_EQ(asked, QStringList { "Warning!: Are you sure you want to remove this person?" });
        EXPECT_EQ(persons->persons().isEmpty(), answer == QMessageBox::Yes);
    }
    EXPECT_EQ(persons->calls("DelPerson"), 1);

    // Read-only: no buttons, but a double click still opens the dialog with the fetched picture.
    QPersonData p = personNamed("Bo", "Kim", "K1");
    p.image = picture(30, 20, Qt::red);
    persons->addPerson(p);
    persons->setEditable(false);
    persons->postListChanged();
    ASSERT_TRUE(waitUntil([&] { return tree->topLevelItemCount() == 1 && !view->addButton()->isVisible(); }));
    QSize shown;
    DialogAnswer<QPersonEditDialog> cancel([&](QPersonEditDialog* d) {
        shown = d->image().size();
        d->reject();
    });
    view->editPerson(tree->topLevelItem(0));
    EXPECT_EQ(cancel.opened, 1);
    EXPECT_EQ(shown, QSize(30, 20));
    EXPECT_FALSE(persons->person(id).dbId);
}

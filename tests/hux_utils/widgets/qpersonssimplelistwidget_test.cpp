#include "widgets/qpersonssimplelistwidget.h"

#include "assertcapture.h"
#include "interfaces/personcontrollerinterface.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QtTest/QSignalSpy>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

// A persons controller over a list the test edits, sorted as given.
class FakePersons : public PersonControllerInterface
{
public:
    bool isEditable() const override { return true; }
    bool notAcceptedPersons() const override { return false; }
    QList<QPersonData> persons() override { return list; }
    bool contains(qint64 id) override
    {
        return std::any_of(list.begin(), list.end(), [id](const QPersonData& p) { return p.dbId == id; });
    }
    QPersonData person(qint64 dbId) override
    {
        for (const QPersonData& p : list)
            if (p.dbId == dbId)
                return p;
        return {};
    }
    QPersonData personWithImage(QWidget*, qint64 id) override { return person(id); }
    qint64 setPerson(QWidget*, const QPersonData&) override { return 0; }
    void removePerson(QWidget*, qint64) override { }
    qint64 editPerson(QWidget*, const QPersonData&) override { return 0; }
    void reportIncident(QWidget*, const QNotAcceptedPersonReport&) override { }
    QString imagesPath(QWidget*) override { return {}; }
    void setImagesPath(QWidget*, const QString&) override { }
    void change() { emit personListChanged(); }
    QList<QPersonData> list;
};

QPersonData named(qint64 id, const QString& first, const QString& last)
{
    QPersonData p;
    p.dbId = id;
    p.firstName = first;
    p.lastName = last;
    return p;
}

class PersonsListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        persons.list = { named(1, QStringLiteral("Ann"), QStringLiteral("Lee")),
            named(2, QString(), QStringLiteral("Bolt")),
            named(3, QStringLiteral("Carl"), QStringLiteral("Dunn")),
            named(4, QStringLiteral("Ann"), QStringLiteral("Lee")),
            named(5, QStringLiteral(" Eve "), QStringLiteral("Ford ")) };
        QPersonsSimpleListWidget::setChooser(
            [this](QWidget*, const QString& title, const QString& label, const QStringList& names) {
                ++asked;
                offered = names;
                EXPECT_EQ(title, QStringLiteral("Add person"));
                EXPECT_EQ(label, QStringLiteral("Person:"));
                return answer;
            });
    }
    void TearDown() override { QPersonsSimpleListWidget::setChooser(nullptr); }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < widget.personsWidget()->count(); ++i)
            out << widget.personsWidget()->item(i)->text();
        return out;
    }

    FakePersons persons;
    QPersonsSimpleListWidget widget;
    QString answer;
    QStringList offered;
    int asked = 0;
};

} // namespace

TEST_F(PersonsListTest, ShowsIdsByDisplayName)
{
    widget.initialize(&persons, { 5, 2, 99 });
    EXPECT_EQ(names(), QStringList({ QStringLiteral("Eve  Ford"), QStringLiteral("Bolt"), QString() }));
    EXPECT_EQ(widget.personIds(), QList<qint64>({ 5, 2, 99 }));
}

TEST_F(PersonsListTest, AddOffersTheRemainingNamesOnceAndTakesTheLaterNamesake)
{
    widget.initialize(&persons, { 3 });
    QSignalSpy changed(&widget, &QPersonsSimpleListWidget::personListChanged);
    answer = QStringLiteral("Ann Lee");
    widget.addPersonButton()->click();
    EXPECT_EQ(offered,
        QStringList({ QStringLiteral("Ann Lee"), QStringLiteral("Bolt"), QStringLiteral("Eve  Ford") }));
    EXPECT_EQ(widget.personIds(), QList<qint64>({ 3, 4 }));
    EXPECT_EQ(changed.count(), 1);

    answer.clear(); // Cancel
    widget.addPersonButton()->click();
    EXPECT_EQ(widget.personIds(), QList<qint64>({ 3, 4 }));
    EXPECT_EQ(changed.count(), 1);

    answer = QStringLiteral("Bolt");
    widget.addPersonButton()->click();
    EXPECT_EQ(widget.personIds(), QList<qint64>({ 3, 4, 2 }));
    const int before = asked;
    widget.addPersonButton()->click(); // three is the maximum: nothing is shown
    EXPECT_EQ(asked, before);
    EXPECT_EQ(widget.personIds().size(), 3);
}

TEST_F(PersonsListTest, AllListedShowsNothing)
{
    persons.list = { named(1, QStringLiteral("A"), QStringLiteral("B")) };
    widget.initialize(&persons, { 1 });
    widget.addPerson();
    EXPECT_EQ(asked, 0);
}

TEST_F(PersonsListTest, RemoveAndRefresh)
{
    widget.initialize(&persons, { 1, 3 });
    QSignalSpy changed(&widget, &QPersonsSimpleListWidget::personListChanged);
    widget.delPerson();
    EXPECT_EQ(changed.count(), 0) << "no current item";
    widget.personsWidget()->setCurrentRow(0);
    widget.delPersonButton()->click();
    EXPECT_EQ(widget.personIds(), QList<qint64>({ 3 }));
    EXPECT_EQ(changed.count(), 1);

    persons.list[2].lastName = QStringLiteral("Dunne");
    persons.change();
    EXPECT_EQ(names(), QStringList({ QStringLiteral("Carl Dunne") }));
    persons.list.removeAt(2);
    persons.change();
    EXPECT_EQ(names(), QStringList({ QString() }));
    EXPECT_EQ(widget.personIds(), QList<qint64>({ 3 }));
    EXPECT_EQ(changed.count(), 1) << "the caller is not told";
}

TEST_F(PersonsListTest, NotEditableHidesButtonsAndSelection)
{
    widget.initialize(&persons, { 1 });
    widget.setEditable(false);
    EXPECT_TRUE(widget.addPersonButton()->isHidden());
    EXPECT_TRUE(widget.delPersonButton()->isHidden());
    EXPECT_EQ(widget.personsWidget()->selectionMode(), QAbstractItemView::NoSelection);
    widget.setEditable(true);
    EXPECT_FALSE(widget.addPersonButton()->isHidden());
    EXPECT_EQ(widget.personsWidget()->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(PersonsListTest, NoControllerWarnsAndStaysEmpty)
{
    QAssertCapture asserts;
    widget.initialize(nullptr, { 1 });
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(persons)")));
    widget.setPersonIds({ 1 });
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_persons)")));
    widget.addPerson();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(widget.personsWidget()->count(), 0);
}

// The buttons and the rows show our own pictures: a green plus, a red minus, a blue figure.
TEST_F(PersonsListTest, ButtonAndRowIconsAreOurPictures)
{
    widget.initialize(&persons, { 1 });
    const struct
    {
        const char* what;
        QIcon icon;
        QColor colour;
        QPoint at;
    } cases[] = {
        { "add", widget.addPersonButton()->icon(), QColor(40, 150, 50), { 8, 3 } },
        { "remove", widget.delPersonButton()->icon(), QColor(200, 40, 40), { 3, 7 } },
        { "person", widget.personsWidget()->item(0)->icon(), QColor(50, 90, 180), { 8, 4 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = c.icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(QColor(image.pixel(c.at)), c.colour);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "a transparent corner";
    }
    // The button as drawn carries the plus.
    widget.resize(400, 200);
    const QImage shot = widget.addPersonButton()->grab().toImage();
    int green = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            green += QColor(shot.pixel(x, y)) == QColor(40, 150, 50) ? 1 : 0;
    EXPECT_GE(green, 20);
}

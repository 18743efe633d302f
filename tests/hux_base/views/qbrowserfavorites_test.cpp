// The web view's bookmark manager: the table over a working copy, the add and remove questions,
// edits (an edit alone counts as a change) and the emptied cell that restores the table; and the
// menu entry that hands on its address.
#include "views/qbrowserfavorites.h"

#include "dialogs/qmodalloops.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <functional>

namespace {

// Answers the modal dialogs that come up, in order: a text for an input dialog (empty = cancel),
// or a button for a message box; records the message boxes' texts. Its pending look goes with it,
// so that answers a dialog never asked for cannot reach a later test.
class Answers
{
public:
    struct Answer {
        QString text;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
    };
    explicit Answers(QList<Answer> answers)
        : m_answers(std::move(answers))
    {
        next();
    }
    QStringList messages;
    QStringList labels;
    bool done() const { return m_answers.isEmpty(); }

private:
    void next()
    {
        if (m_answers.isEmpty())
            return;
        QTimer::singleShot(0, &m_context, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                next();
                return;
            }
            const Answer a = m_answers.takeFirst();
            if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                labels << input->labelText();
                input->setTextValue(a.text);
                next();
                if (a.text.isEmpty())
                    input->reject();
                else
                    input->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages << box->text();
                next();
                box->button(a.button == QMessageBox::NoButton ? QMessageBox::Ok : a.button)->click();
            }
        });
    }
    QList<Answer> m_answers;
    QObject m_context;
};

QBrowserFavorites threeBookmarks()
{
    return { { "b", "http://b/" }, { "A", "http://a/" }, { "c", "http://c/" } };
}

QStringList column(QTableWidget* table, int c)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << table->item(r, c)->text();
    return texts;
}

} // namespace

TEST(BrowserFavoritesTest, TheTableListsTheBookmarksInNameOrderAndRemovesTheSelectedRow)
{
    QBrowserFavoritesDialog dialog(threeBookmarks(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Bookmark manager");
    QTableWidget* table = dialog.table();
    EXPECT_EQ(column(table, 0), QStringList({ "A", "b", "c" })) << "case-sensitive order";
    EXPECT_EQ(column(table, 1), QStringList({ "http://a/", "http://b/", "http://c/" }));
    EXPECT_TRUE(table->item(0, 1)->font().italic());
    EXPECT_FALSE(dialog.removeButton()->isEnabled());
    table->setCurrentCell(1, 0);
    EXPECT_TRUE(dialog.removeButton()->isEnabled());

    // Cancelled: nothing goes.
    {
        Answers answers({ { {}, QMessageBox::Cancel } });
        dialog.removeButton()->click();
        EXPECT_EQ(answers.messages, QStringList({ "Are you sure you want to remove this bookmark?" }));
    }
    EXPECT_EQ(dialog.favorites().size(), 3);
    EXPECT_FALSE(dialog.isChanged());
    {
        Answers answers({ { {}, QMessageBox::Ok } });
        dialog.removeButton()->click();
    }
    EXPECT_EQ(dialog.favorites().keys(), QStringList({ "A", "c" }));
    EXPECT_EQ(column(table, 0), QStringList({ "A", "c" }));
    EXPECT_TRUE(dialog.isChanged());
    EXPECT_FALSE(dialog.removeButton()->isEnabled()) << "refilled: no row selected";
}

TEST(BrowserFavoritesTest, AddingAsksForNameThenAddressAndRefusesEmptyOrTakenNames)
{
    struct Case {
        const char* what;
        QList<Answers::Answer> answers;
        QStringList messages;
        int count;
    };
    const Case cases[] = {
        { "added", { { "d" }, { "http://d/" } }, {}, 4 },
        { "name cancelled", { { "" }, { {}, QMessageBox::Ok } }, { "This field should not be empty !" }, 3 },
        { "name taken", { { "b" }, { {}, QMessageBox::Ok } }, { "A bookmark with this name already exists !" }, 3 },
        { "no address", { { "d" }, { "" }, { {}, QMessageBox::Ok } }, { "This field should not be empty !" }, 3 },
    };
    for (const Case& c : cases) {
        QBrowserFavoritesDialog dialog(threeBookmarks(), nullptr);
        Answers answers(c.answers);
        dialog.addButton()->click();
        EXPECT_TRUE(answers.done()) << c.what;
        EXPECT_EQ(answers.messages, c.messages) << c.what;
        EXPECT_EQ(dialog.favorites().size(), c.count) << c.what;
        EXPECT_EQ(dialog.isChanged(), c.count == 4) << c.what;
        EXPECT_EQ(dialog.table()->rowCount(), c.count) << c.what;
        if (c.count == 4) {
            EXPECT_EQ(answers.labels, QStringList({ "Enter bookmark name: ", "Enter URL: " }));
        }
    }
}

// The name prompt ended by the closing, or the dialog deleted while it is open: no box follows, and
// nothing of a gone dialog is touched (ASan).
TEST(BrowserFavoritesTest, ANamePromptEndedByTheClosingOrTheDialogsGoingShowsNoBox)
{
    for (const bool deleted : { false, true }) {
        QPointer<QBrowserFavoritesDialog> dialog = new QBrowserFavoritesDialog(threeBookmarks(), nullptr);
        QObject context;
        QStringList boxes;
        bool ended = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes << box->text();
                box->reject();
            } else if (qobject_cast<QInputDialog*>(modal) && !ended) {
                ended = true;
                if (deleted)
                    delete dialog.data();
                else
                    QModalLoops::endAll(&context, 5, nullptr);
            }
        });
        poll.start();
        dialog->addButton()->click();
        EXPECT_TRUE(ended) << deleted;
        EXPECT_TRUE(boxes.isEmpty()) << deleted << " " << boxes.join('|').toStdString();
        EXPECT_EQ(dialog.isNull(), deleted);
        delete dialog.data();
    }
}

TEST(BrowserFavoritesTest, AnEditAloneIsAChangeAndAnEmptiedCellRestoresTheTable)
{
    QBrowserFavoritesDialog dialog(threeBookmarks(), nullptr);
    QTableWidget* table = dialog.table();
    table->item(0, 1)->setText("http://other/");
    EXPECT_EQ(dialog.favorites().value("A").toString(), "http://other/");
    EXPECT_TRUE(dialog.isChanged()) << "an edit alone counts";

    // A renamed bookmark: the new name is added, the old one stays.
    table->item(1, 0)->setText("bb");
    EXPECT_TRUE(dialog.favorites().contains("bb"));
    EXPECT_TRUE(dialog.favorites().contains("b"));

    const QBrowserFavorites before = dialog.favorites();
    table->item(2, 0)->setText("");
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.favorites(), before);
    EXPECT_EQ(column(table, 0), QStringList(before.keys()));
}

TEST(BrowserFavoritesTest, TheMenuEntryHandsOnItsAddress)
{
    QBrowserFavoritesAction action("Name", "http://x/", QIcon(), nullptr);
    QSignalSpy spy(&action, qOverload<const QString&>(&QBrowserFavoritesAction::triggered));
    action.trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "http://x/");
    EXPECT_EQ(action.text(), "Name");
}

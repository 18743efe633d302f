#include "manager/qgeticondialog.h"
#include "manager/qscriptmanagerview.h"
#include "quillpadtestkit.h"
#include "ui_qgeticondialog.h"
#include "ui_qscriptmanagerview.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

namespace {

class ManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scripts.texts = { { QStringLiteral("alarm"), QStringLiteral("a();") },
            { QStringLiteral("Zone"), QStringLiteral("z();") },
            { QStringLiteral("door"), QStringLiteral("open();") }, { QStringLiteral("Beta"), QString() } };
        scripts.icons.insert(QStringLiteral("door"), QStringLiteral("door"));
        view = std::make_unique<QScriptManagerView>(&scripts, &icons);
    }
    QStringList listed() const
    {
        QStringList names;
        for (int row = 0; row < list()->count(); ++row)
            names << list()->item(row)->text();
        return names;
    }
    QListWidget* list() const { return view->form()->listWidget; }
    void select(const QString& name)
    {
        const auto items = list()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        list()->setCurrentItem(items.first());
    }
    QListWidgetItem* item(const QString& name) const
    {
        return list()->findItems(name, Qt::MatchExactly).value(0);
    }

    FakeScriptManager scripts;
    FakeIcons icons;
    std::unique_ptr<QScriptManagerView> view;
};

TEST_F(ManagerFixture, ListsUpperCaseBeforeLowerCaseWithTheStoredIcons)
{
    EXPECT_EQ(listed(), (QStringList { "Beta", "Zone", "alarm", "door" }));
    EXPECT_FALSE(item(QStringLiteral("door"))->icon().isNull());
    EXPECT_TRUE(item(QStringLiteral("alarm"))->icon().isNull());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Script manager"));
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    // A change to the store reaches the list through scriptListChanged.
    scripts.setScript(QStringLiteral("Alpha"), QString());
    EXPECT_EQ(listed().first(), QStringLiteral("Alpha"));
}

TEST_F(ManagerFixture, EveryActionWithoutASelectionWarnsAndChangesNothing)
{
    QSignalSpy edition(view.get(), &QScriptManagerView::editionRequested);
    const std::vector<std::pair<const char*, void (QScriptManagerView::*)()>> actions
        = { { "edit", &QScriptManagerView::editScript }, { "delete", &QScriptManagerView::delScript },
              { "rename", &QScriptManagerView::renameScript },
              { "icon", &QScriptManagerView::onIconButton } };
    for (const auto& [name, slot] : actions) {
        ModalAnswers answers;
        (view.get()->*slot)();
        EXPECT_EQ(answers.boxes, QStringList { QStringLiteral("Warning!: No script was selected!") }) << name;
    }
    EXPECT_EQ(edition.count(), 0);
    EXPECT_EQ(scripts.texts.size(), 4);
    EXPECT_TRUE(scripts.calls.filter(QRegularExpression(QStringLiteral("^(set|delete)"))).isEmpty());
}

TEST_F(ManagerFixture, AddStoresAnEmptyScriptAndAsksForItsEdition)
{
    QSignalSpy edition(view.get(), &QScriptManagerView::editionRequested);
    {
        ModalAnswers answers;
        answers.text(QString());
        view->form()->addButton->released();
        EXPECT_EQ(answers.prompts, QStringList { QStringLiteral("New script name:|") });
    }
    {
        ModalAnswers answers;
        answers.cancel();
        view->addScript();
    }
    EXPECT_EQ(edition.count(), 0);
    EXPECT_EQ(scripts.texts.size(), 4);
    ModalAnswers answers;
    answers.text(QStringLiteral("lights"));
    view->addScript();
    ASSERT_EQ(edition.count(), 1);
    EXPECT_EQ(edition.at(0).at(0).toString(), QStringLiteral("lights"));
    EXPECT_TRUE(scripts.texts.contains(QStringLiteral("lights")));
    EXPECT_TRUE(scripts.texts.value(QStringLiteral("lights")).isEmpty());
}

TEST_F(ManagerFixture, DeleteAsksAndWarnsWhenTheManagerRefuses)
{
    select(QStringLiteral("alarm"));
    {
        ModalAnswers answers;
        answers.button(QMessageBox::No);
        view->delScript();
        EXPECT_EQ(answers.boxes,
            QStringList { QStringLiteral("Delete script: Are you sure you want to delete script: alarm?") });
    }
    EXPECT_TRUE(scripts.texts.contains(QStringLiteral("alarm")));
    {
        ModalAnswers answers;
        answers.button(QMessageBox::Yes);
        view->form()->deleteButton->released();
    }
    EXPECT_FALSE(scripts.texts.contains(QStringLiteral("alarm")));
    EXPECT_EQ(listed(), (QStringList { "Beta", "Zone", "door" }));
    select(QStringLiteral("door"));
    scripts.failDelete = true;
    ModalAnswers answers;
    answers.button(QMessageBox::Yes);
    view->delScript();
    EXPECT_EQ(answers.boxes.value(1), QStringLiteral("Warning!: Unable to delete script!"));
    EXPECT_EQ(listed(), (QStringList { "Beta", "Zone", "door" }));
}

TEST_F(ManagerFixture, RenameKeepsTextAndIconUnderTheNewName)
{
    select(QStringLiteral("door"));
    ModalAnswers answers;
    answers.text(QStringLiteral("gate"));
    view->form()->renameButton->released();
    EXPECT_EQ(answers.prompts, QStringList { QStringLiteral("New script name:|door") });
    EXPECT_FALSE(scripts.texts.contains(QStringLiteral("door")));
    EXPECT_EQ(scripts.texts.value(QStringLiteral("gate")), QStringLiteral("open();"));
    EXPECT_EQ(scripts.icons.value(QStringLiteral("gate")), QStringLiteral("door"));
    EXPECT_EQ(listed(), (QStringList { "Beta", "Zone", "alarm", "gate" }));
}

TEST_F(ManagerFixture, RenameToItselfOrCancelledChangesNothing)
{
    for (int cancelled = 0; cancelled < 2; ++cancelled) {
        select(QStringLiteral("door"));
        scripts.calls.clear();
        ModalAnswers answers;
        if (cancelled)
            answers.cancel();
        else
            answers.text(QStringLiteral("door"));
        view->renameScript();
        EXPECT_EQ(scripts.calls.filter(QRegularExpression(QStringLiteral("^(set|delete)"))), QStringList())
            << cancelled;
        EXPECT_EQ(scripts.texts.value(QStringLiteral("door")), QStringLiteral("open();"));
    }
}

TEST_F(ManagerFixture, EditAndEditGlobalAskForTheirScripts)
{
    QSignalSpy edition(view.get(), &QScriptManagerView::editionRequested);
    select(QStringLiteral("Zone"));
    view->form()->editButton->released();
    view->form()->editGlobalButton->released();
    ASSERT_EQ(edition.count(), 2);
    EXPECT_EQ(edition.at(0).at(0).toString(), QStringLiteral("Zone"));
    EXPECT_EQ(edition.at(1).at(0).toString(), QStringLiteral("global"));
}

TEST_F(ManagerFixture, AChosenIconIsStoredAndACancelledChoiceLeavesTheOldOne)
{
    select(QStringLiteral("door"));
    const qint64 before = item(QStringLiteral("door"))->icon().cacheKey();
    {
        ModalAnswers answers;
        answers.cancel();
        view->form()->iconButton->released();
    }
    EXPECT_EQ(scripts.icons.value(QStringLiteral("door")), QStringLiteral("door"));
    EXPECT_EQ(item(QStringLiteral("door"))->icon().cacheKey(), before);
    ModalAnswers answers;
    answers.then([](QWidget* widget) {
        auto* dialog = qobject_cast<QGetIconDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        dialog->form()->comboBox->setCurrentText(QStringLiteral("alarm"));
        dialog->form()->okButton->pressed();
    });
    view->onIconButton();
    EXPECT_EQ(scripts.icons.value(QStringLiteral("door")), QStringLiteral("alarm"));
    EXPECT_FALSE(item(QStringLiteral("door"))->icon().isNull());
}

TEST(GetIconDialog, OffersEveryIconNameInOrder)
{
    FakeIcons icons;
    QGetIconDialog dialog(&icons);
    ASSERT_EQ(dialog.form()->comboBox->count(), icons.names.size());
    for (int i = 0; i < icons.names.size(); ++i)
        EXPECT_EQ(dialog.form()->comboBox->itemText(i), icons.names.at(i));
    dialog.form()->comboBox->setCurrentIndex(2);
    dialog.okPressed();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.chosenIconName, QStringLiteral("door"));
    EXPECT_FALSE(dialog.chosenIcon.isNull());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose icon"));
}

TEST_F(ManagerFixture, GlobalButtonsFollowTheGlobalScript)
{
    Ui::QScriptManagerViewClass* form = view->form();
    EXPECT_TRUE(form->startGlobalButton->isEnabled());
    EXPECT_FALSE(form->stopGlobalButton->isEnabled());
    form->startGlobalButton->pressed();
    EXPECT_TRUE(scripts.global);
    EXPECT_FALSE(form->startGlobalButton->isEnabled());
    EXPECT_TRUE(form->stopGlobalButton->isEnabled());
    scripts.failGlobal = true;
    {
        ModalAnswers answers;
        form->stopGlobalButton->pressed();
        EXPECT_EQ(answers.boxes, QStringList { QStringLiteral("Warning!: Unable to stop global script!") });
    }
    {
        ModalAnswers answers;
        view->startGlobalScript();
        EXPECT_EQ(answers.boxes, QStringList { QStringLiteral("Warning!: Unable to start global script!") });
    }
    scripts.failGlobal = false;
    form->stopGlobalButton->pressed();
    EXPECT_TRUE(form->startGlobalButton->isEnabled());
    // A manager whose global script runs already starts with the stop button.
    QScriptManagerView second(&scripts, &icons);
    scripts.startGlobal();
    QScriptManagerView third(&scripts, &icons);
    EXPECT_FALSE(third.form()->startGlobalButton->isEnabled());
    EXPECT_TRUE(third.form()->stopGlobalButton->isEnabled());
}

} // namespace

#include "edit/qfinddialog.h"
#include "edit/qscripttextedit.h"
#include "editor/qscripteditor.h"
#include "manager/qscriptmanagerview.h"
#include "quillpadtestkit.h"
#include "ui_qfinddialog.h"
#include "ui_qscripteditor.h"
#include "ui_qscriptmanagerview.h"

#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Every box, prompt and dialog of the plugin, each opened with the host's seam set: the host runs it
// and its end (a reject) ends it as cancelled; with the view deleted under it, nothing of the view
// is touched after the loop (ASan).
class HostLoopsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux.loopsService = &loops;
        scripts = hux.addScriptManager();
        scripts->texts.insert(QStringLiteral("door"), QStringLiteral("opened = true;"));
        makeEditor();
    }
    void makeEditor() { editor = new QScriptEditor(&hux, QString(), nullptr, nullptr, QContextData()); }
    QStringList writes() const
    {
        return scripts->calls.filter(QRegularExpression(QStringLiteral("^(set|delete)")));
    }
    void TearDown() override { delete editor.data(); }
    QScriptManagerView* manager() const { return editor->managerView(); }
    void select(const QString& name)
    {
        QListWidget* list = manager()->form()->listWidget;
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
    }

    struct Case
    {
        const char* name;
        std::function<void(HostLoopsFixture&)> open;
        QString record;
        // What reaches the store before the box (the loaded script is stored before it runs).
        QStringList writes;
    };
    static const std::vector<Case>& cases()
    {
        static const std::vector<Case> all = {
            { "manager warning", [](HostLoopsFixture& f) { f.manager()->editScript(); },
                QStringLiteral("Warning!: No script was selected!"), {} },
            { "delete question",
                [](HostLoopsFixture& f) {
                    f.select(QStringLiteral("door"));
                    f.manager()->delScript();
                },
                QStringLiteral("Delete script: Are you sure you want to delete script: door?"), {} },
            { "add prompt", [](HostLoopsFixture& f) { f.manager()->addScript(); },
                QStringLiteral("Add script: New script name:"), {} },
            { "rename prompt",
                [](HostLoopsFixture& f) {
                    f.select(QStringLiteral("door"));
                    f.manager()->renameScript();
                },
                QStringLiteral("Add script: New script name:"), {} },
            { "icon dialog",
                [](HostLoopsFixture& f) {
                    f.select(QStringLiteral("door"));
                    f.manager()->onIconButton();
                },
                QStringLiteral("Choose icon"), {} },
            // The run after the prompt would use the editor's engine.
            { "save prompt before a run", [](HostLoopsFixture& f) { f.editor->executeScript(); },
                QStringLiteral("Save script: Save as:"), {} },
            { "error box",
                [](HostLoopsFixture& f) {
                    f.editor->loadScript(QStringLiteral("door"));
                    f.editor->form()->scriptEdit->setPlainText(QStringLiteral("throw 7;"));
                    f.editor->executeScript();
                },
                QStringLiteral("Error!: 7 in line: 1"), { QStringLiteral("setScript door") } },
            { "not found box",
                [](HostLoopsFixture& f) {
                    QScriptTextEdit* edit = f.editor->form()->scriptEdit;
                    edit->findDialog()->form()->lineEdit->setText(QStringLiteral("nowhere"));
                    edit->findDialog()->accept();
                },
                QStringLiteral("Find: No text was find."), {} },
        };
        return all;
    }

    QuillpadHux hux;
    FakeModalLoops loops;
    FakeScriptManager* scripts = nullptr;
    QPointer<QScriptEditor> editor;
};

TEST_F(HostLoopsFixture, EveryBoxPromptAndDialogRunsThroughTheHostAndItsEndCancelsIt)
{
    for (const Case& c : cases()) {
        loops.dialogs.clear();
        scripts->calls.clear();
        c.open(*this);
        EXPECT_EQ(loops.dialogs, QStringList { c.record }) << c.name;
        // Ended is cancelled: nothing stored, renamed, deleted or given an icon.
        EXPECT_EQ(writes(), c.writes) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
        ASSERT_FALSE(editor.isNull()) << c.name;
    }
    EXPECT_EQ(scripts->texts.value(QStringLiteral("door")), QStringLiteral("throw 7;"));
    EXPECT_EQ(scripts->icons.value(QStringLiteral("door")), QString());
    EXPECT_EQ(loops.gone, 0);
}

TEST_F(HostLoopsFixture, AViewDeletedUnderItsOpenBoxIsNotTouchedAfterTheLoop)
{
    for (const Case& c : cases()) {
        if (!editor)
            makeEditor();
        scripts->calls.clear();
        loops.dialogs.clear();
        loops.gone = 0;
        loops.inLoop = [this] { delete editor.data(); };
        c.open(*this);
        loops.inLoop = nullptr;
        EXPECT_EQ(loops.dialogs, QStringList { c.record }) << c.name;
        EXPECT_TRUE(editor.isNull()) << c.name;
        EXPECT_EQ(loops.gone, 1) << c.name;
        EXPECT_EQ(writes(), c.writes) << c.name;
    }
}

// The edit's context menu, a loop too: run by the host, closed by its end with nothing chosen, and
// with the editor deleted under it nothing of the edit is touched afterwards (the menu has no parent).
TEST_F(HostLoopsFixture, TheContextMenuRunsThroughTheHostAndAnEditorDeletedUnderItIsNotTouched)
{
    const QString menu = QStringLiteral("menu: Undo|Redo|Cut|Copy|Paste|Select all|Find|Replace");
    for (const bool deleted : { false, true }) {
        if (!editor)
            makeEditor();
        loops.dialogs.clear();
        if (deleted)
            loops.inLoop = [this] { delete editor.data(); };
        QScriptTextEdit* edit = editor->form()->scriptEdit;
        edit->setPlainText(QStringLiteral("kept"));
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
        QApplication::sendEvent(edit->viewport(), &event);
        loops.inLoop = nullptr;
        EXPECT_EQ(loops.dialogs, QStringList { menu }) << deleted;
        EXPECT_EQ(editor.isNull(), deleted);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << deleted;
        if (!deleted)
            EXPECT_EQ(edit->toPlainText(), QStringLiteral("kept"));
    }
}

} // namespace

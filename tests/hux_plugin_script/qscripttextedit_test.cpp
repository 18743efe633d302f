#include "edit/qfinddialog.h"
#include "edit/qscripttextedit.h"
#include "qscriptengineprime.h"
#include "quillpadtestkit.h"
#include "ui_qfinddialog.h"
#include "ui_qreplacedialog.h"

#include <QtCore/QStringListModel>
#include <QtGui/QKeyEvent>
#include <QtScript/QScriptEngine>
#include <QtGui/QClipboard>
#include <QtGui/QTextBlock>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

// What a script sees as "gui" in these tests: slots with the parameter types the rewrite names.
class CompletionGui : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString state READ state)

public:
    QString state() const { return QStringLiteral("idle"); }

public slots:
    QString status() { return QString(); }
    void setList(const QStringList&) { }
    void setCount(int) { }
    void showLayout(const QString&, const QString&) { }
    void setFlag(bool) { }
    void print(const QString&) { }
    void stop() { }
};

namespace {

void press(QWidget* widget, int key, const QString& text = QString())
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &event);
}

void type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        const int key = c == QLatin1Char('.') ? int(Qt::Key_Period) : int(c.toUpper().unicode());
        press(widget, key, QString(c));
    }
}

class TextEditFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gui = new CompletionGui;
        child = new CompletionGui;
        child->setObjectName(QStringLiteral("child"));
        QScriptValue guiValue = engine.newQObject(gui, QScriptEngine::ScriptOwnership);
        guiValue.setProperty(
            QStringLiteral("child"), engine.newQObject(child, QScriptEngine::ScriptOwnership));
        engine.globalObject().setProperty(QStringLiteral("gui"), guiValue);
        edit.setEngine(&engine);
        edit.setIcons(&icons);
        edit.show();
    }
    QAbstractItemView* popup() { return edit.completer()->popup(); }
    QStringList offered() { return static_cast<QStringListModel*>(edit.completer()->model())->stringList(); }
    QStringList shown()
    {
        QStringList names;
        QAbstractItemModel* model = edit.completer()->completionModel();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }

    // Made before the engine: Qt Script's first engine keeps two blocks for the process's life.
    bool primed = (primeScriptEngines(), true);
    QScriptEngine engine;
    CompletionGui* gui = nullptr;
    CompletionGui* child = nullptr;
    FakeIcons icons;
    QScriptTextEdit edit;
};

TEST_F(TextEditFixture, PeriodOpensThePopupWithTheSortedMembersAndLettersNarrowIt)
{
    type(&edit, QStringLiteral("gui."));
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_EQ(popup()->objectName(), QStringLiteral("scriptCompleterPopup"));
    const QStringList names = offered();
    QStringList sorted = names;
    sorted.sort(Qt::CaseSensitive);
    EXPECT_EQ(names, sorted);
    for (const char* name : { "setList(Array)", "setCount(Number)", "showLayout(String,String)",
             "setFlag(Boolean)", "print(String)", "status()", "state", "child" })
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name << " in " << names.join(' ').toStdString();
    for (const QString& name : names) {
        EXPECT_FALSE(name.contains(QLatin1String("destroyed("))) << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1String("deleteLater()"))) << name.toStdString();
    }
    type(&edit, QStringLiteral("st"));
    EXPECT_TRUE(popup()->isVisible());
    EXPECT_EQ(edit.completer()->completionPrefix(), QStringLiteral("st"));
    const QStringList narrowed = shown();
    ASSERT_FALSE(narrowed.isEmpty());
    for (const QString& name : narrowed)
        EXPECT_TRUE(name.startsWith(QLatin1String("st"))) << name.toStdString();
    EXPECT_TRUE(narrowed.contains(QStringLiteral("status()")));
    EXPECT_FALSE(narrowed.contains(QStringLiteral("setList(Array)")));
}

TEST_F(TextEditFixture, EveryEndOfWordCharacterClosesThePopup)
{
    const QString endOfWord = QStringLiteral(" @\"~!#$%^&*()_+{}|:<>?,/;'[]\\-=");
    ASSERT_EQ(endOfWord.size(), 31);
    for (QChar c : endOfWord) {
        edit.clear();
        type(&edit, QStringLiteral("gui."));
        ASSERT_TRUE(popup()->isVisible()) << QString(c).toStdString();
        type(&edit, QString(c));
        EXPECT_FALSE(popup()->isVisible()) << "'" << QString(c).toStdString() << "'";
        EXPECT_TRUE(edit.toPlainText().endsWith(c));
    }
    // A letter that begins a member narrows the list instead.
    for (QChar c : QStringLiteral("sS")) {
        edit.clear();
        type(&edit, QStringLiteral("gui."));
        type(&edit, QString(c));
        EXPECT_EQ(popup()->isVisible(), c == QLatin1Char('s')) << QString(c).toStdString();
    }
}

TEST_F(TextEditFixture, ReturnWithThePopupNeverReachesTheText)
{
    type(&edit, QStringLiteral("gui."));
    ASSERT_TRUE(popup()->isVisible());
    for (int key : { int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Tab), int(Qt::Key_Escape) })
        press(&edit, key, key == Qt::Key_Tab ? QStringLiteral("\t") : QString());
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("gui."));
}

TEST_F(TextEditFixture, ReturnWithoutThePopupStartsALineAndForgetsTheChain)
{
    // The chain resolved for "gui." finds "child" inside gui...
    type(&edit, QStringLiteral("gui."));
    popup()->hide();
    type(&edit, QStringLiteral(" child."));
    EXPECT_TRUE(offered().contains(QStringLiteral("status()")));
    popup()->hide();
    // ...until a new line forgets it: "child" alone is no global name.
    press(&edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(edit.toPlainText().count(QLatin1Char('\n')), 1);
    type(&edit, QStringLiteral("child."));
    EXPECT_TRUE(offered().isEmpty());
    EXPECT_TRUE(popup()->isVisible());
}

TEST_F(TextEditFixture, ANewEngineDropsTheChainOfTheOldOne)
{
    type(&edit, QStringLiteral("gui."));
    popup()->hide();
    QScriptEngine other;
    edit.setEngine(&other);
    type(&edit, QStringLiteral(" child."));
    EXPECT_TRUE(offered().isEmpty());
    edit.setEngine(&engine);
}

TEST_F(TextEditFixture, AChosenCompletionInsertsOnlyTheMissingCharacters)
{
    type(&edit, QStringLiteral("gui.st"));
    ASSERT_EQ(edit.completer()->completionPrefix(), QStringLiteral("st"));
    edit.insertCompletion(QStringLiteral("status()"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("gui.status()"));
    EXPECT_EQ(edit.textCursor().position(), edit.toPlainText().size());
}

TEST_F(TextEditFixture, ANameThatResolvesToNothingOpensAnEmptyPopup)
{
    type(&edit, QStringLiteral("nothing."));
    EXPECT_TRUE(popup()->isVisible());
    EXPECT_TRUE(offered().isEmpty());
}

// A long script pasted, the cursor taken to a line's start (ctrl+Home, or further down), "core."
// typed in front of the line's first word: the popup lists core's members and opens just below the
// cursor, wherever the line is; a completion goes in at the cursor.
TEST_F(TextEditFixture, ThePopupListsAndStandsAtTheCursorAtAnyLineOfALongScript)
{
    auto* core = new CompletionGui;
    engine.globalObject().setProperty(
        QStringLiteral("core"), engine.newQObject(core, QScriptEngine::ScriptOwnership));
    const QStringList members
        = QScriptTextEdit::memberNames(engine.globalObject().property(QStringLiteral("core")));
    ASSERT_TRUE(members.contains(QStringLiteral("status()")));
    edit.resize(600, 400);
    QStringList lines;
    for (int n = 0; n < 5000; ++n)
        lines << QStringLiteral("var v%1 = \"text %1\"; core.log(v%1); // comment %1").arg(n);
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    edit.paste();
    ASSERT_EQ(edit.document()->blockCount(), 5000);
    QApplication::processEvents();

    const struct
    {
        const char* name;
        int line; // -1: ctrl+Home
    } cases[] = { { "the top, by ctrl+Home", -1 }, { "line 2500", 2500 }, { "the last line", 4999 },
        { "the top again", -1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        popup()->hide();
        if (c.line < 0) {
            QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
            QApplication::sendEvent(&edit, &home);
        } else {
            QTextCursor cursor(edit.document()->findBlockByNumber(c.line));
            edit.setTextCursor(cursor);
            edit.ensureCursorVisible();
        }
        QApplication::processEvents();
        const int line = edit.textCursor().blockNumber();
        type(&edit, QStringLiteral("core."));
        QApplication::processEvents();
        ASSERT_TRUE(popup()->isVisible());
        EXPECT_EQ(offered(), members) << offered().join(' ').toStdString();
        EXPECT_EQ(shown().size(), members.size());
        // Just below the cursor, where it stood before the period: the popup's place comes from the
        // cursor's own.
        const QRect cursor(
            edit.viewport()->mapToGlobal(edit.cursorRect().topLeft()), edit.cursorRect().size());
        const QRect place = popup()->geometry();
        EXPECT_NEAR(place.top(), cursor.bottom(), 3);
        EXPECT_NEAR(place.left(), cursor.left() - edit.fontMetrics().horizontalAdvance(QLatin1Char('.')), 3);
        EXPECT_TRUE(QRect(edit.mapToGlobal(QPoint(0, 0)), edit.size()).contains(cursor.center()));
        type(&edit, QStringLiteral("st"));
        EXPECT_EQ(edit.completer()->completionPrefix(), QStringLiteral("st"));
        EXPECT_TRUE(shown().contains(QStringLiteral("status()"))) << shown().join(' ').toStdString();
        edit.insertCompletion(QStringLiteral("status()"));
        popup()->hide();
        EXPECT_EQ(
            edit.document()->findBlockByNumber(line).text(), QStringLiteral("core.status()") + lines.at(line))
            << edit.document()->findBlockByNumber(line).text().toStdString();
        lines[line] = edit.document()->findBlockByNumber(line).text();
    }
}

// A name that resolves to nothing opens its empty popup below the cursor too, not where the last
// list stood.
TEST_F(TextEditFixture, AnEmptyPopupOpensAtTheCursor)
{
    edit.resize(600, 400);
    type(&edit, QStringLiteral("gui."));
    ASSERT_TRUE(popup()->isVisible());
    popup()->hide();
    for (int n = 0; n < 12; ++n)
        press(&edit, Qt::Key_Return, QStringLiteral("\r"));
    type(&edit, QStringLiteral("    nothing."));
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_TRUE(offered().isEmpty());
    const QRect cursor(edit.viewport()->mapToGlobal(edit.cursorRect().topLeft()), edit.cursorRect().size());
    EXPECT_NEAR(popup()->geometry().top(), cursor.bottom(), 3);
    EXPECT_NEAR(popup()->geometry().left(),
        cursor.left() - edit.fontMetrics().horizontalAdvance(QLatin1Char('.')), 3);
    EXPECT_GT(popup()->geometry().height(), 0);
}

TEST(ScriptSignature, RewritesWholeTypeNamesInsideTheParameterList)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "print(QString)", "print(String)" },
        { "setList(QStringList)", "setList(Array)" },
        { "setObjects(QObjectList)", "setObjects(Array)" },
        { "setIds(QList<int>)", "setIds(Array)" },
        { "setCount(int)", "setCount(Number)" },
        { "move(double,float,qreal)", "move(Number,Number,Number)" },
        { "attach(QObject*,QWidget*)", "attach(Object*,Object*)" },
        { "setDay(QDate)", "setDay(Date)" },
        { "match(QRegExp)", "match(RegExp)" },
        { "setFlag(bool)", "setFlag(Boolean)" },
        { "interval(integer,QStringer)", "interval(integer,QStringer)" },
        { "pointer(int,QString)", "pointer(Number,String)" },
        { "state", "state" },
        { "boolean()", "boolean()" },
    };
    for (const auto& [from, to] : cases)
        EXPECT_EQ(QScriptTextEdit::scriptSignature(QLatin1String(from)).toStdString(), std::string(to))
            << from;
}

QStringList menuTexts(QScriptTextEdit& edit)
{
    std::unique_ptr<QMenu> menu(edit.createContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST_F(TextEditFixture, TheContextMenuFollowsReadOnly)
{
    EXPECT_EQ(menuTexts(edit).join(QLatin1Char(',')),
        QStringLiteral("Undo,Redo,-,Cut,Copy,Paste,-,Select all,-,Find,Replace"));
    edit.setReadOnly(true);
    EXPECT_EQ(menuTexts(edit).join(QLatin1Char(',')), QStringLiteral("Copy,-,Select all,-,Find"));
    std::unique_ptr<QMenu> menu(edit.createContextMenu());
    EXPECT_FALSE(menu->actions().at(0)->icon().isNull());
    EXPECT_EQ(menu->actions().at(0)->shortcut(), QKeySequence(QKeySequence::Copy));
    // "select_all" is no icon the service knows: the entry is there without one.
    EXPECT_TRUE(menu->actions().at(2)->icon().isNull());
}

TEST(TextEdit, AContextMenuWithoutIconsStillWorks)
{
    QScriptTextEdit edit;
    EXPECT_EQ(menuTexts(edit).size(), 11);
}

class SearchFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.setPlainText(QStringLiteral("door opens; the doors close; Door"));
        edit.show();
    }
    void find(const QString& text, bool backward = false, bool caseSensitive = false, bool wholeWords = false)
    {
        Ui::QFindDialogClass* form = edit.findDialog()->form();
        form->lineEdit->setText(text);
        form->backwardBox->setChecked(backward);
        form->caseSensivityBox->setChecked(caseSensitive);
        form->wholeWordsBox->setChecked(wholeWords);
        form->okButton->pressed();
    }
    int selection() const { return edit.textCursor().selectionStart(); }

    QScriptTextEdit edit;
};

TEST_F(SearchFixture, TwoFindPressesFindTheFirstThenTheSecondMatchWithTheDialogOpen)
{
    edit.showFindDialog();
    find(QStringLiteral("door"));
    EXPECT_EQ(selection(), 0);
    EXPECT_TRUE(edit.findDialog()->isVisible());
    edit.findDialog()->form()->okButton->pressed();
    EXPECT_EQ(selection(), 16);
    EXPECT_TRUE(edit.findDialog()->isVisible());
    // With every box clear the search ignores case: "Door" is the third.
    edit.findDialog()->form()->okButton->pressed();
    EXPECT_EQ(selection(), 29);
}

TEST_F(SearchFixture, OptionsChangeWhatIsFound)
{
    struct Case
    {
        const char* name;
        int start;
        bool backward, caseSensitive, wholeWords;
        int expected;
    };
    const Case cases[] = {
        { "forward from the start", 0, false, false, false, 0 },
        { "backward from the end", 33, true, false, false, 29 },
        { "backward twice", 29, true, false, false, 16 },
        { "case sensitive skips Door", 17, false, true, false, -1 },
        { "whole words skips doors", 1, false, false, true, 29 },
        { "whole words case sensitive", 1, false, true, true, -1 },
    };
    for (const Case& c : cases) {
        ModalAnswers answers;
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(c.start);
        edit.setTextCursor(cursor);
        find(QStringLiteral("door"), c.backward, c.caseSensitive, c.wholeWords);
        if (c.expected < 0) {
            EXPECT_EQ(answers.boxes, QStringList { QStringLiteral("Find: No text was find.") }) << c.name;
        } else {
            EXPECT_EQ(selection(), c.expected) << c.name;
            EXPECT_TRUE(answers.boxes.isEmpty()) << c.name;
        }
    }
}

TEST_F(SearchFixture, TypingAloneChangesNothingAndAnEmptyTextDoesNothing)
{
    edit.findDialog()->form()->lineEdit->setText(QStringLiteral("opens"));
    EXPECT_FALSE(edit.textCursor().hasSelection());
    EXPECT_TRUE(edit.findDialog()->findString.isEmpty());
    ModalAnswers answers;
    find(QString());
    EXPECT_FALSE(edit.textCursor().hasSelection());
    EXPECT_TRUE(answers.boxes.isEmpty());
}

TEST_F(SearchFixture, EachReplacePressReplacesTheNextMatch)
{
    Ui::QReplaceDialogClass* form = edit.replaceDialog()->form();
    form->findEdit->setText(QStringLiteral("door"));
    form->replaceEdit->setText(QStringLiteral("gate"));
    edit.showReplaceDialog();
    form->replaceButton->pressed();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("gate opens; the doors close; Door"));
    EXPECT_EQ(edit.textCursor().position(), 4);
    form->replaceButton->pressed();
    form->replaceButton->pressed();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("gate opens; the gates close; gate"));
    EXPECT_TRUE(edit.replaceDialog()->isVisible());
    ModalAnswers answers;
    form->replaceButton->pressed();
    EXPECT_EQ(answers.boxes, QStringList { QStringLiteral("Find: No text was find.") });
    form->cancelButton->pressed();
    EXPECT_FALSE(edit.replaceDialog()->isVisible());
}

TEST(FindDialogs, FlagsFollowTheBoxes)
{
    QFindDialog find;
    EXPECT_EQ(int(find.findFlags()), 0);
    find.form()->backwardBox->setChecked(true);
    find.form()->wholeWordsBox->setChecked(true);
    EXPECT_EQ(find.findFlags(), QTextDocument::FindBackward | QTextDocument::FindWholeWords);
    QReplaceDialog replace;
    replace.form()->caseSensivityBox->setChecked(true);
    EXPECT_EQ(replace.findFlags(), QTextDocument::FindCaseSensitively);
    EXPECT_FALSE(find.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(find.windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(replace.windowTitle(), QStringLiteral("Find and Replace"));
}

} // namespace

#include "qscripttextedit_test.moc"

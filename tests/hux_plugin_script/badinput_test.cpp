// Hostile stored scripts through the editor, its manager dialog and the script actions: a script
// of 10 MB, 10^4 scripts, names holding "/", ".", quotes and newlines, an icon name the icon
// service does not know.
#include "actions/qscriptactionfactory.h"
#include "edit/qscripttextedit.h"
#include "editor/qscripteditor.h"
#include "manager/qscriptmanagerview.h"
#include "quillpadtestkit.h"
#include "ui_qscripteditor.h"
#include "ui_qscriptmanagerview.h"

#include <QtScript/QScriptEngine>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

const QStringList& awkwardNames()
{
    static const QStringList names { QStringLiteral("a/b"), QStringLiteral("v1.2.x"),
        QStringLiteral("say \"hi\""), QStringLiteral("it's"), QStringLiteral("two\nlines"),
        QStringLiteral("<item object=\"x\"/>") };
    return names;
}

TEST(BadInput, TenThousandScriptsAreListedSorted)
{
    FakeScriptManager scripts;
    for (int i = 9999; i >= 0; --i)
        scripts.texts.insert(QStringLiteral("s%1").arg(i, 5, 10, QLatin1Char('0')), QString());
    FakeIcons icons;
    QScriptManagerView view(&scripts, &icons);
    QListWidget* list = view.form()->listWidget;
    ASSERT_EQ(list->count(), 10000);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("s00000"));
    EXPECT_EQ(list->item(9999)->text(), QStringLiteral("s09999"));
}

TEST(BadInput, ATenMegabyteScriptIsEditedStoredAndRunWhole)
{
    QuillpadHux hux;
    FakeScriptManager* scripts = hux.addScriptManager();
    // 10 MB of statements, the last one telling that the whole text ran.
    const QString line = QStringLiteral("n = n + 1; // padding the script to ten megabytes\n");
    const int statements = 10 * 1024 * 1024 / line.size() + 1;
    const QString text
        = QStringLiteral("var n = 0;\n") + line.repeated(statements) + QStringLiteral("last = n;");
    scripts->texts.insert(QStringLiteral("big"), text);
    QScriptEditor editor(&hux, QString(), nullptr, nullptr, QContextData());
    editor.loadScript(QStringLiteral("big"));
    EXPECT_EQ(editor.form()->scriptEdit->toPlainText().size(), text.size());
    ModalAnswers answers;
    editor.executeScript();
    EXPECT_TRUE(answers.prompts.isEmpty());
    EXPECT_TRUE(answers.boxes.isEmpty()) << answers.boxes.join('|').left(300).toStdString();
    EXPECT_EQ(scripts->texts.value(QStringLiteral("big")), text);
    EXPECT_EQ(editor.engine()->globalObject().property(QStringLiteral("last")).toInt32(), statements);
}

TEST(BadInput, AwkwardNamesAreListedEditedAndRun)
{
    QuillpadHux hux;
    FakeScriptManager* scripts = hux.addScriptManager();
    for (const QString& name : awkwardNames()) {
        scripts->texts.insert(name, QStringLiteral("ran = %1;").arg(name.size()));
        scripts->icons.insert(name, QStringLiteral("no such icon ") + name);
    }
    QScriptEditor editor(&hux, QString(), nullptr, nullptr, QContextData());
    QScriptManagerView* manager = editor.managerView();
    QListWidget* list = manager->form()->listWidget;
    ASSERT_EQ(list->count(), awkwardNames().size());
    for (int row = 0; row < list->count(); ++row) {
        const QString name = list->item(row)->text();
        EXPECT_TRUE(awkwardNames().contains(name)) << name.toStdString();
        EXPECT_TRUE(list->item(row)->icon().isNull());
        list->setCurrentRow(row);
        manager->editScript();
        EXPECT_EQ(editor.scriptName(), name);
        ModalAnswers answers;
        editor.executeScript();
        EXPECT_TRUE(answers.prompts.isEmpty()) << name.toStdString();
        EXPECT_EQ(editor.engine()->globalObject().property(QStringLiteral("ran")).toInt32(), name.size());
    }
    // The toolbox items and the actions made from them name the same scripts.
    QScriptActionFactory factory(&hux, 2);
    QDomDocument document;
    QDomElement category = document.createElement(QStringLiteral("category"));
    document.appendChild(category);
    factory.appendGroupActions(category);
    QObject parent;
    QStringList run;
    for (QDomElement e = category.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Through the document's text, as the toolbox reads its tree.
        QDomDocument copy;
        ASSERT_TRUE(copy.setContent(document.toString()));
        QAction* action = factory.create(&parent, e.attribute(QStringLiteral("object")), QContextData());
        EXPECT_TRUE(action->icon().isNull());
        action->trigger();
    }
    EXPECT_EQ(scripts->runs, scripts->scriptList());
}

} // namespace

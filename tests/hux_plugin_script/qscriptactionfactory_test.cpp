#include "actions/qscriptactionfactory.h"
#include "quillpadtestkit.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

TEST(ScriptActionFactory, FlagsAcceptOnlyMasksInsideTwo)
{
    QuillpadHux hux;
    QScriptActionFactory factory(&hux, 2);
    const std::vector<std::pair<unsigned, bool>> masks
        = { { 0, true }, { 2, true }, { 1, false }, { 3, false }, { 4, false } };
    for (const auto& [mask, accepted] : masks)
        EXPECT_EQ(factory.hasFlags(mask), accepted) << mask;
    EXPECT_TRUE(factory.isGroup());
}

TEST(ScriptActionFactory, ListsOneItemPerScriptInTheManagersOrder)
{
    QuillpadHux hux;
    FakeScriptManager* scripts = hux.addScriptManager();
    scripts->order = QStringList { QStringLiteral("doors"), QStringLiteral("alarm") };
    scripts->texts = { { QStringLiteral("doors"), QString() }, { QStringLiteral("alarm"), QString() } };
    scripts->icons.insert(QStringLiteral("alarm"), QStringLiteral("alarm"));
    QScriptActionFactory factory(&hux, 2);
    QDomDocument document;
    QDomElement category = document.createElement(QStringLiteral("category"));
    document.appendChild(category);
    factory.appendGroupActions(category);
    QStringList items;
    for (QDomElement e = category.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        items << e.tagName() + QLatin1Char(' ') + e.attribute(QStringLiteral("object")) + QLatin1Char(' ')
                + e.attribute(QStringLiteral("icon")) + QLatin1Char(' ')
                + e.attribute(QStringLiteral("text"));
    EXPECT_EQ(items, (QStringList { "item scripts.doors  doors", "item scripts.alarm alarm alarm" }));
}

TEST(ScriptActionFactory, WithoutAManagerListsNothingAndActionsDoNothing)
{
    QuillpadHux hux;
    QScriptActionFactory factory(&hux, 2);
    QDomDocument document;
    QDomElement category = document.createElement(QStringLiteral("category"));
    factory.appendGroupActions(category);
    EXPECT_FALSE(category.hasChildNodes());
    std::unique_ptr<QAction> action(factory.create(nullptr, QStringLiteral("scripts.doors"), QContextData()));
    action->trigger();
}

TEST(ScriptAction, RunsItsScriptOncePerTrigger)
{
    QuillpadHux hux;
    FakeScriptManager* scripts = hux.addScriptManager();
    scripts->icons.insert(QStringLiteral("doors"), QStringLiteral("door"));
    scripts->icons.insert(QStringLiteral("ghost"), QStringLiteral("no_such_icon"));
    QScriptActionFactory factory(&hux, 2);
    QObject parent;
    QAction* doors = factory.create(&parent, QStringLiteral("scripts.doors"), QContextData());
    EXPECT_EQ(doors->parent(), &parent);
    EXPECT_EQ(doors->text(), QStringLiteral("doors"));
    EXPECT_FALSE(doors->icon().isNull());
    EXPECT_TRUE(doors->isEnabled());
    doors->trigger();
    doors->trigger();
    EXPECT_EQ(scripts->runs, (QStringList { "doors", "doors" }));
    // An icon name the icon service does not know: no icon.
    QAction* ghost = factory.create(&parent, QStringLiteral("scripts.ghost"), QContextData());
    EXPECT_TRUE(ghost->icon().isNull());
}

TEST(ScriptAction, RunsTheWholeNameAfterThePrefix)
{
    QuillpadHux hux;
    FakeScriptManager* scripts = hux.addScriptManager();
    QScriptActionFactory factory(&hux, 2);
    QObject parent;
    const std::vector<std::pair<const char*, const char*>> names
        = { { "scripts.a.b", "a.b" }, { "scripts.v1.2/x", "v1.2/x" }, { "scripts.", "" },
              { "plain", "plain" }, { "scripts.line\nbreak \"q\"", "line\nbreak \"q\"" } };
    for (const auto& [object, script] : names) {
        scripts->runs.clear();
        auto* action
            = static_cast<QScriptAction*>(factory.create(&parent, QString::fromUtf8(object), QContextData()));
        EXPECT_EQ(action->scriptName(), QString::fromUtf8(script));
        EXPECT_EQ(action->text(), QString::fromUtf8(script));
        action->trigger();
        EXPECT_EQ(scripts->runs, QStringList { QString::fromUtf8(script) }) << object;
    }
}

} // namespace

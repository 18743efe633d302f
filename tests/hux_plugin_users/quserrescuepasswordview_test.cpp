// The rescue password view against the fake users object: Cancel, an empty answer, a password
// with spaces, a missing object; the password reaches no log line.

#include "quserrescuepasswordview.h"

#include "userstestkit.h"

#include "interfaces/apploginterface.h"

#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <memory>

namespace {

class LineLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

ModalScript::Step answer(const QString& text, bool accept = true)
{
    return [text, accept](QWidget* m) {
        auto* input = qobject_cast<QInputDialog*>(m);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), "Set password");
        EXPECT_EQ(input->labelText(), "Enter password:");
        EXPECT_EQ(input->textEchoMode(), QLineEdit::PasswordEchoOnEdit);
        input->setTextValue(text);
        if (accept)
            input->accept();
        else
            input->reject();
    };
}

const QString Reset = QStringLiteral("Information: Password will be reset. No password will be required to access "
                                     "application configuration on this machine.");
const QString Set = QStringLiteral("Information: Password was set. This password will be required to access "
                                   "application configuration on this machine. When database is configured you will "
                                   "be able to add standard administration accounts.");

} // namespace

TEST(UserRescuePasswordView, CancelEmptyAndSpacedAnswers)
{
    UsersEngine engine;
    LineLog log;
    engine.hux.appLog = &log;
    ASSERT_TRUE(engine.bind());
    QUserRescuePasswordView view(&engine.hux, QStringLiteral("UserRescuePasswordView.") + UsersObject, nullptr,
        nullptr, QContextData(), nullptr);
    EXPECT_EQ(view.objectName(), UsersObject);
    EXPECT_EQ(view.passwordButton()->text(), "Set configuration protection password ...");

    ModalScript script;
    script.then(answer("ignored", false));
    view.passwordButton()->click();
    EXPECT_TRUE(script.boxes.isEmpty());
    EXPECT_TRUE(engine.users.received().isEmpty()) << "Cancel sends nothing";

    // An empty answer: the reset notice first, then the command, and no success notice.
    script.then(answer(QString()));
    view.passwordButton()->click();
    EXPECT_EQ(script.boxes, QStringList { Reset });
    EXPECT_EQ(engine.users.received(), QStringList { "UserSetRescuePassword" });
    EXPECT_FALSE(engine.users.hasRescuePassword());

    script.then(answer("  keep my spaces "));
    view.passwordButton()->click();
    EXPECT_EQ(script.boxes, (QStringList { Reset, Set }));
    EXPECT_EQ(engine.users.rescuePassword(), "  keep my spaces ");
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains("keep my spaces")) << line.toStdString();

    // A refused command: its failure box, no success notice.
    engine.users.failCommand("UserSetRescuePassword", 4);
    script.then(answer("another"));
    view.passwordButton()->click();
    EXPECT_TRUE(waitFor([&] { return script.boxes.size() == 3; }));
    EXPECT_TRUE(script.boxes.last().startsWith("UserSetRescuePassword: ")) << script.boxes.last().toStdString();
    EXPECT_FALSE(script.boxes.last().contains("another"));
    EXPECT_EQ(engine.users.rescuePassword(), "  keep my spaces ");
}

TEST(UserRescuePasswordView, AMissingObjectIsLookedUpAtEachUse)
{
    UsersEngine engine;
    LineLog log;
    engine.hux.appLog = &log;
    QUserRescuePasswordView view(&engine.hux, QStringLiteral("UserRescuePasswordView.nothing.absent"), nullptr, nullptr,
        QContextData(), nullptr);
    ModalScript script;
    script.then(answer("secret"));
    view.passwordButton()->click();
    EXPECT_TRUE(log.lines.contains("Can't create `nothing.absent`")) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines.contains("DEFAULT_MESSAGE"));
    EXPECT_TRUE(script.boxes.isEmpty()) << "no box but the reset notice of an empty answer";
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
}

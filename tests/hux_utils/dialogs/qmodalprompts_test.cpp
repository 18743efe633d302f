// The heap prompts of the loop seam: one ended by the closing, or whose parent goes while it is
// open, comes back cancelled (and under ASan nothing of the gone dialog is touched); one accepted
// gives its value.

#include "dialogs/qmodalloops.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>

#include <functional>

#include <gtest/gtest.h>

namespace {

// One prompt: ask opens it over parent and gives its answer as text (empty when cancelled) and ok;
// fill gives the open dialog the row's answer before it is accepted.
struct Prompt
{
    const char* name;
    std::function<QString(QWidget* parent, const QString& folder, bool* ok)> ask;
    std::function<void(QWidget* dialog, const QString& folder)> fill;
    // The answer accepted, with folder for "%1".
    QString accepted;
};

QString fileAnswer(const QString& name, bool* ok)
{
    *ok = !name.isEmpty();
    return name;
}

const Prompt Prompts[] = {
    { "openFileName",
        [](QWidget* parent, const QString& folder, bool* ok) {
            QString filter = "All (*)";
            const QString name = QModalPrompts::openFileName(
                parent, "Open", folder, "Text (*.txt);;All (*)", &filter, QFileDialog::DontUseNativeDialog);
            return fileAnswer(name.isEmpty() ? name : name + " " + filter, ok);
        },
        [](QWidget* dialog, const QString& folder) {
            // Typed: selectFile leaves the name field alone once the activated dialog gave it the focus.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder + "/old.txt");
        },
        "%1/old.txt All (*)" },
    { "saveFileName",
        [](QWidget* parent, const QString& folder, bool* ok) {
            return fileAnswer(QModalPrompts::saveFileName(parent, "Save", folder + "/new.txt", "Text (*.txt)"), ok);
        },
        [](QWidget*, const QString&) {}, "%1/new.txt" },
    { "existingDirectory",
        [](QWidget* parent, const QString& folder, bool* ok) {
            return fileAnswer(QModalPrompts::existingDirectory(parent, "Folder", folder + "/sub"), ok);
        },
        [](QWidget*, const QString&) {}, "%1/sub" },
    { "getText",
        [](QWidget* parent, const QString&, bool* ok) {
            return QModalPrompts::getText(parent, "Password", "Enter password:", QLineEdit::Password, "", ok);
        },
        [](QWidget* dialog, const QString&) { qobject_cast<QInputDialog*>(dialog)->setTextValue("secret"); },
        "secret" },
    { "getInt",
        [](QWidget* parent, const QString&, bool* ok) {
            const int n = QModalPrompts::getInt(parent, "Number", "Number:", 7, 0, 99, 1, ok);
            return *ok ? QString::number(n) : QString();
        },
        [](QWidget* dialog, const QString&) { qobject_cast<QInputDialog*>(dialog)->setIntValue(42); }, "42" },
    { "getItem",
        [](QWidget* parent, const QString&, bool* ok) {
            return QModalPrompts::getItem(parent, "Item", "Item:", { "one", "two" }, 0, false, ok);
        },
        [](QWidget* dialog, const QString&) { qobject_cast<QInputDialog*>(dialog)->setTextValue("two"); }, "two" },
};

// Calls act with the modal dialog once one is open, from the loop that runs it.
void whenOpen(std::function<void(QWidget*)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start();
}

class QModalPromptsTest : public ::testing::TestWithParam<Prompt>
{
protected:
    void SetUp() override
    {
        m_quits = QGuiApplication::quitOnLastWindowClosed();
        // The last window closed would end every loop at once, the prompt's too.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(m_dir.isValid());
        QFile file(folder() + "/old.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir(folder()).mkdir("sub"));
    }
    void TearDown() override { QGuiApplication::setQuitOnLastWindowClosed(m_quits); }
    QString folder() const { return QDir(m_dir.path()).canonicalPath(); }

private:
    bool m_quits = true;
    QTemporaryDir m_dir;
};

} // namespace

TEST_P(QModalPromptsTest, EndedByTheClosingIsCancelledAndTheClosingGoesOn)
{
    QObject context;
    QWidget parent;
    bool went = false;
    QEventLoop after;
    whenOpen([&](QWidget*) {
        QModalLoops::endAll(&context, 5, [&] {
            went = true;
            after.quit();
        });
    });
    bool ok = true;
    const QString answer = GetParam().ask(&parent, folder(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(answer.isEmpty()) << answer.toStdString();
    if (!went) {
        QTimer::singleShot(10000, &after, &QEventLoop::quit);
        after.exec();
    }
    EXPECT_TRUE(went) << "the closing did not go on after the prompt";
    EXPECT_FALSE(QModalLoops::running());
}

TEST_P(QModalPromptsTest, ParentDeletedWhileOpenIsCancelled)
{
    QPointer<QWidget> parent = new QWidget;
    QPointer<QWidget> prompt;
    whenOpen([&](QWidget* dialog) {
        prompt = dialog;
        delete parent.data();
    });
    bool ok = true;
    const QString answer = GetParam().ask(parent, folder(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(answer.isEmpty()) << answer.toStdString();
    EXPECT_TRUE(parent.isNull());
    EXPECT_TRUE(prompt.isNull()) << "the parent's deletion did not take the prompt";
    EXPECT_FALSE(QModalLoops::running());
}

TEST_P(QModalPromptsTest, AcceptedGivesItsValue)
{
    QWidget parent;
    const Prompt& row = GetParam();
    const QString dir = folder();
    QPointer<QWidget> prompt;
    whenOpen([&](QWidget* dialog) {
        prompt = dialog;
        row.fill(dialog, dir);
        qobject_cast<QDialog*>(dialog)->accept();
    });
    bool ok = false;
    const QString answer = row.ask(&parent, dir, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(answer, QString(row.accepted).replace("%1", dir));
    EXPECT_TRUE(prompt.isNull()) << "the prompt was left behind";
}

INSTANTIATE_TEST_SUITE_P(Prompts, QModalPromptsTest, ::testing::ValuesIn(Prompts),
    [](const ::testing::TestParamInfo<Prompt>& info) { return std::string(info.param.name); });

// The modal dialogs the scheduler's item dialogs open, driven as an operator would: the program's
// file dialog and the event parameter dialog come up modally, a handler fills and accepts (or
// cancels) them, and the item dialog shows what was chosen.

#include "app/qhuxfiledialog.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "schedulereditorfixture.h"

#include <QtCore/QDir>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeWidget>

#include <functional>

namespace {

// Waits, in the running event loops, for a visible modal dialog of the class T and hands it once to
// the handler. The answer must close it: one still open at the next turn, or a box it opened (the
// file dialog's "File not found"), is ended and reported, so that the test fails instead of standing
// in that loop.
template <class T> class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(T*)> handler)
        : m_handler(std::move(handler))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (m_found) {
                if (modal) {
                    auto* box = qobject_cast<QMessageBox*>(modal);
                    m_leftOpen << QString("%1 \"%2\" %3")
                                      .arg(modal->metaObject()->className(), modal->windowTitle(),
                                          box ? box->text() : QString());
                    if (auto* open = qobject_cast<QDialog*>(modal))
                        open->reject();
                    else
                        modal->close();
                }
                return;
            }
            auto* dialog = qobject_cast<T*>(modal);
            if (!dialog || !dialog->isVisible())
                return;
            m_found = true;
            m_handler(dialog);
        });
        m_timer.start();
    }
    // Whether the dialog came up and its answer closed it.
    testing::AssertionResult answered() const
    {
        if (!m_found)
            return testing::AssertionFailure() << "no dialog came up";
        if (!m_leftOpen.isEmpty())
            return testing::AssertionFailure() << "left open after the answer: " << qPrintable(m_leftOpen.join(" | "));
        return testing::AssertionSuccess();
    }

private:
    std::function<void(T*)> m_handler;
    QTimer m_timer;
    bool m_found = false;
    QStringList m_leftOpen;
};

// Double-clicks the row of the parameter, as the dialog's hint asks; the rows listed go to `rows`.
std::function<void(QSchedulerEventParamDialog*)> chooseParameter(const QString& name, QStringList* rows)
{
    return [name, rows](QSchedulerEventParamDialog* dialog) {
        QTreeWidget* tree = dialog->treeWidget();
        QTreeWidgetItem* chosen = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            *rows << item->text(0);
            if (item->text(0) == name)
                chosen = item;
        }
        if (chosen)
            emit tree->itemDoubleClicked(chosen, 2);
        else
            dialog->reject();
    };
}

std::function<void(QFileDialog*)> chooseFile(const QString& path, QString* caption, QStringList* filters)
{
    return [path, caption, filters](QFileDialog* dialog) {
        *caption = dialog->windowTitle();
        *filters = dialog->nameFilters();
        // Typed as the operator would: selectFile leaves the name field alone once it has the focus,
        // which it gets when the window system has activated the dialog (sooner or later than this
        // answer, as the machine's load goes), and "Open" then takes the old text.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path);
        // As the dialog's "Open" does.
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

} // namespace

TEST_F(SchedulerEditorTest, TheParameterDialogPutsTheChosenPlaceholderAtTheCursor)
{
    addTask("task_001", "Door", false);
    QSchedulerMessageActionConfigView message(
        owner.get(), "SchedulerMessageActionConfig", nullptr, nullptr, QContextData(), nullptr);
    bind(message, "task_001", "SchedulerMessageAction.001");
    message.messageEdit()->setPlainText("Door\nopened at ");
    message.messageEdit()->moveCursor(QTextCursor::End);
    QStringList rows;
    {
        ModalAnswer<QSchedulerEventParamDialog> answer(chooseParameter("Time", &rows));
        message.insertMessageParam();
        ASSERT_TRUE(answer.answered());
    }
    // A task without events offers what every run has.
    for (const char* listed : { "EventName", "Time", "Date", "Percent" })
        EXPECT_TRUE(rows.contains(listed)) << listed << " in " << qPrintable(rows.join(' '));
    EXPECT_EQ(message.messageEdit()->toPlainText(), "Door\nopened at %Time%");
    {
        // A cancelled choice inserts nothing.
        ModalAnswer<QSchedulerEventParamDialog> answer([](QSchedulerEventParamDialog* d) { d->reject(); });
        message.insertMessageParam();
        ASSERT_TRUE(answer.answered());
    }
    EXPECT_EQ(message.messageEdit()->toPlainText(), "Door\nopened at %Time%");

    QSchedulerStartProgramActionConfigView program(
        owner.get(), "SchedulerStartProgramActionConfig", nullptr, nullptr, QContextData(), nullptr);
    bind(program, "task_001", "SchedulerStartProgram.001");
    program.programEdit()->setText("/bin/echo XX end");
    program.programEdit()->setSelection(10, 2);
    {
        ModalAnswer<QSchedulerEventParamDialog> answer(chooseParameter("EventName", &rows));
        emit program.paramButton()->clicked();
        ASSERT_TRUE(answer.answered());
    }
    EXPECT_EQ(program.programEdit()->text(), "/bin/echo %EventName% end");
}

TEST_F(SchedulerEditorTest, TheFileDialogsPutTheChosenFileIntoTheSoundAndProgramDialogs)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString sound = files.filePath("door bell.wav");
    const QString tool = files.filePath("My Tool");
    for (const QString& path : { sound, tool }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString caption;
    QStringList filters;

    QSchedulerPlaySoundActionConfigView player(
        owner.get(), "SchedulerPlaySoundActionConfig", nullptr, nullptr, QContextData(), nullptr);
    bind(player, "task_001", "SchedulerPlaySoundAction.001");
    player.mediaSourceEdit()->setText("/old.wav");
    {
        ModalAnswer<QFileDialog> answer(chooseFile(sound, &caption, &filters));
        emit player.fileButton()->released();
        ASSERT_TRUE(answer.answered());
    }
    EXPECT_EQ(caption, "Play Sound");
    EXPECT_EQ(filters, QStringList { "Sound files (*.wav)" });
    EXPECT_EQ(player.mediaSourceEdit()->text(), sound);
    {
        ModalAnswer<QFileDialog> answer([](QFileDialog* d) { d->reject(); });
        emit player.fileButton()->released();
        ASSERT_TRUE(answer.answered());
    }
    EXPECT_EQ(player.mediaSourceEdit()->text(), sound) << "a cancelled dialog changes nothing";

    QSchedulerStartProgramActionConfigView program(
        owner.get(), "SchedulerStartProgramActionConfig", nullptr, nullptr, QContextData(), nullptr);
    bind(program, "task_001", "SchedulerStartProgram.001");
    program.programEdit()->setText("  /usr/bin/old   -v  ");
    {
        ModalAnswer<QFileDialog> answer(chooseFile(tool, &caption, &filters));
        emit program.chooseButton()->clicked();
        ASSERT_TRUE(answer.answered());
    }
    EXPECT_EQ(caption, "Program file:");
    // The chosen path takes the old program's place, quoted as the engine splits the line.
    EXPECT_EQ(program.programEdit()->text(), "\"" + tool + "\" -v");
    {
        ModalAnswer<QFileDialog> answer([](QFileDialog* d) { d->reject(); });
        emit program.chooseButton()->clicked();
        ASSERT_TRUE(answer.answered());
    }
    EXPECT_EQ(program.programEdit()->text(), "\"" + tool + "\" -v");
}

// The alarm status dialog and the handle action on the real manager and the fake alarm engine: the
// statuses offered, the initial selection, OK without a status, the event id read from the action's
// name, and the proposals shared by every handle action.

#include "handle/qdvralarmhandleaction.h"
#include "handle/qdvralarmstatusdialog.h"

#include "handlingkit.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>

using namespace HandlingKit;

namespace {

class HandleTest : public HandlingFixture
{
protected:
    void SetUp() override
    {
        HandlingFixture::SetUp();
        QDvrAlarmHandleAction::resetLastValues();
    }
    void TearDown() override
    {
        QDvrAlarmHandleAction::resetLastValues();
        HandlingFixture::TearDown();
    }
    static QStringList items(QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i) + QLatin1Char('=') + box->itemData(i).toString();
        return texts;
    }
};

} // namespace

TEST_F(HandleTest, StatusDialogOffersTheClosableStatusesAndRejectsWithoutOne)
{
    // Names chosen so that their alphabetical order is not their id order.
    engine->setStatusNames({ { 9, "Alpha" }, { 1, "Taken" }, { 3, "Zulu" }, { 5, "Mike" }, { 0, "New" } });
    manager->reload();
    const struct
    {
        int initial;
        int selected;
    } cases[] = { { 5, 1 }, { 3, 0 }, { 0, -1 }, { 1, -1 }, { 2, -1 }, { 7, -1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initial);
        QDvrAlarmStatusDialog dialog(manager.get(), QStringLiteral("note"), c.initial);
        EXPECT_EQ(items(dialog.statusBox()), (QStringList { "Zulu=3", "Mike=5", "Alpha=9" }));
        EXPECT_EQ(dialog.statusBox()->currentIndex(), c.selected);
        EXPECT_EQ(dialog.messageEdit()->toPlainText(), QStringLiteral("note"));
        dialog.messageEdit()->setPlainText(QStringLiteral("changed"));
        dialog.accept();
        if (c.selected < 0) {
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            EXPECT_EQ(dialog.status(), c.initial);
            EXPECT_EQ(dialog.comment(), QStringLiteral("note"));
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.status(), c.initial);
            EXPECT_EQ(dialog.comment(), QStringLiteral("changed"));
        }
    }
    QDvrAlarmStatusDialog without(nullptr, QString(), 3);
    EXPECT_EQ(without.statusBox()->count(), 0);
    without.accept();
    EXPECT_EQ(without.result(), QDialog::Rejected);
    EXPECT_EQ(without.windowTitle(), QStringLiteral("Alarm status"));
}

TEST_F(HandleTest, EventIdComesFromTheNameAfterTheFirstDot)
{
    const struct
    {
        const char* name;
        qint64 id;
    } cases[] = {
        { "DvrAlarmHandle.42", 42 },
        { "DvrAlarmHandle", 0 },
        { "DvrAlarmHandle.x", 0 },
        { "DvrAlarmHandle.0", 0 },
        { "DvrAlarmHandle.4.2", 0 },
        { "DvrAlarmHandle.-3", -3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDvrAlarmHandleAction action(manager.get(), &hux, QString::fromLatin1(c.name), nullptr);
        EXPECT_EQ(action.eventId(), c.id);
        EXPECT_TRUE(action.text().isEmpty());
        action.trigger();
        EXPECT_EQ(hooks.dialogCount, c.id > 0 ? 1 : 0) << "only a positive id opens the dialog";
        hooks.dialogCount = 0;
    }
    EXPECT_TRUE(engine->handles().isEmpty());
    EXPECT_TRUE(hux.named.asked.contains(QStringLiteral("confirm")));
}

TEST_F(HandleTest, ProposalsFollowTheLastAcceptedDialogOfAnyAction)
{
    struct Seen
    {
        int status;
        QString comment;
    };
    QList<Seen> seen;
    int answerStatus = -1;
    QString answerComment;
    hooks.dialogs = [&](QDialog* d) {
        auto* dialog = qobject_cast<QDvrAlarmStatusDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        seen << Seen { dialog->statusBox()->currentData().toInt(), dialog->messageEdit()->toPlainText() };
        if (answerStatus < 0)
            return int(QDialog::Rejected);
        dialog->statusBox()->setCurrentIndex(dialog->statusBox()->findData(answerStatus));
        dialog->messageEdit()->setPlainText(answerComment);
        dialog->accept();
        return dialog->result();
    };
    QDvrAlarmHandleAction first(manager.get(), &hux, QStringLiteral("DvrAlarmHandle.7"), nullptr);
    QDvrAlarmHandleAction second(manager.get(), &hux, QStringLiteral("DvrAlarmHandle.8"), nullptr);

    first.trigger(); // cancelled
    answerStatus = 5;
    answerComment = QStringLiteral("seen on camera");
    first.trigger();
    answerStatus = -1;
    second.trigger(); // cancelled: the proposals stay
    second.trigger();
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].status, 3);
    EXPECT_TRUE(seen[0].comment.isEmpty());
    EXPECT_EQ(seen[1].status, 3);
    EXPECT_EQ(seen[2].status, 5);
    EXPECT_EQ(seen[2].comment, QStringLiteral("seen on camera"));
    EXPECT_EQ(seen[3].status, 5);
    EXPECT_EQ(seen[3].comment, QStringLiteral("seen on camera"));
    ASSERT_EQ(engine->handles().size(), 1);
    EXPECT_EQ(engine->handles()[0].eventId, 7);
    EXPECT_EQ(engine->handles()[0].alarmStatus, 5);
    EXPECT_EQ(engine->handles()[0].comment, QStringLiteral("seen on camera"));
}

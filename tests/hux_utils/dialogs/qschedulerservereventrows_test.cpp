// The filter rows the server-event and the Bolid event dialogs share.

#include "dialogs/qscheduleritemconfigview.h"
#include "dialogs/qschedulerservereventrows.h"

#include "dvrevents/qdvreventsmessages.h"
#include "texts/qeventtexts.h"

#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace {

QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

QList<int> itemTypes(const QComboBox* box)
{
    QList<int> types;
    for (int i = 0; i < box->count(); ++i)
        types << box->itemData(i).toInt();
    return types;
}

QStringList messages;
void collect(QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; }

} // namespace

// Both dialogs make the same boxes under the same names, in the order of their tab chain.
TEST(SchedulerServerEventRows, BothDialogsGetTheSameNamedBoxesInTabOrder)
{
    for (const char* context : { "QDvrSchedulerEventConfigView", "QBolidSchedulerEventConfigView" }) {
        SCOPED_TRACE(context);
        QSchedulerItemConfigView dialog(nullptr, QString(), nullptr, nullptr, QContextData(), nullptr);
        QSchedulerServerEventRows rows;
        rows.makeFilter(&dialog, context);
        std::unique_ptr<QHBoxLayout> row(rows.makeServerRow(&dialog, context));
        QStringList names;
        for (const QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            names << child->objectName();
        EXPECT_EQ(names,
            (QStringList { "eventTypeComboBox", "severityComboBox", "sourceNumberSpinBox", "userLineEdit",
                "dvrComboBox", "remoteElementButton" }));
        EXPECT_EQ(
            itemTexts(rows.severity), (QStringList { "All", "Report", "Normal", "Warning", "Critical" }));
        EXPECT_EQ(rows.source->minimum(), 0);
        EXPECT_EQ(rows.source->maximum(), 99);
        EXPECT_EQ(rows.source->specialValueText(), QStringLiteral("All"));
        EXPECT_EQ(rows.remoteButton->text(), QStringLiteral("Add remote element..."));
        EXPECT_EQ(row->objectName(), QStringLiteral("horizontalLayout"));
        ASSERT_EQ(row->count(), 2);
        EXPECT_EQ(row->itemAt(0)->widget(), rows.server);
        EXPECT_EQ(row->itemAt(1)->widget(), rows.remoteButton);
    }
}

TEST(SchedulerServerEventRows, TypesLeaveOutTheAlarmAndWhatTheDialogDoesNotOffer)
{
    QSchedulerItemConfigView dialog(nullptr, QString(), nullptr, nullptr, QContextData(), nullptr);
    QSchedulerServerEventRows rows;
    rows.makeFilter(&dialog, "QDvrSchedulerEventConfigView");
    QList<int> all { 0 };
    QList<int> general { 0 };
    for (int type : dvrEventTypes()) {
        if (type == 100)
            continue;
        all << type;
        if (isGeneralEventType(type))
            general << type;
    }
    ASSERT_LT(general.size(), all.size());
    rows.fillTypes("QDvrSchedulerEventConfigView");
    EXPECT_EQ(itemTypes(rows.type), all);
    EXPECT_EQ(rows.type->itemText(0), QStringLiteral("All"));
    EXPECT_EQ(rows.type->itemText(1), dvrEventTypeName(all.at(1)));
    // Filled again, not added to.
    rows.fillTypes("QDvrSchedulerEventConfigView", isGeneralEventType);
    EXPECT_EQ(itemTypes(rows.type), general);
}

TEST(SchedulerServerEventRows, ChosenServerIsEmptyWithoutAChoice)
{
    QSchedulerItemConfigView dialog(nullptr, QString(), nullptr, nullptr, QContextData(), nullptr);
    QSchedulerServerEventRows rows;
    std::unique_ptr<QHBoxLayout> row(rows.makeServerRow(&dialog, "QBolidSchedulerEventConfigView"));
    EXPECT_TRUE(rows.chosenServer().isNull());
    rows.server->addItem(QStringLiteral("North"), QStringLiteral("dvr.1"));
    rows.server->addItem(QStringLiteral("South"), QStringLiteral("dvr.2"));
    rows.server->setCurrentIndex(1);
    EXPECT_EQ(rows.chosenServer(), QStringLiteral("dvr.2"));
    rows.server->setCurrentIndex(-1);
    EXPECT_TRUE(rows.chosenServer().isNull());
}

// Without an engine no command is made, and the log line the dialogs always wrote says so.
TEST(SchedulerServerEventRows, ACommandWithoutAnEngineIsNullAndLogged)
{
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    IfDvrGetSchedulerEvent* cmd = schedulerViewCommand<IfDvrGetSchedulerEvent>(nullptr);
    qInstallMessageHandler(previous);
    EXPECT_EQ(cmd, nullptr);
    EXPECT_EQ(messages, QStringList { "Q_VERIFY(m_app->core()->ioManager()->create(&cmd))" });
}

// The scheduler's item dialogs against the engine's own scheduler plugin inside a running engine:
// each dialog loads its item by Get, shows it in its controls and writes it back by Set; Cancel
// sends nothing.

#include "schedulereditorfixture.h"

TEST_F(SchedulerEditorTest, TheMessageAndSoundDialogsReadByGetAndWriteBySet)
{
    addTask("task_001", "Door", false);
    for (const char* type : { "SchedulerMessageAction", "SchedulerPlaySoundAction" }) {
        const auto add = make<IfSchedulerAddAction>();
        add->req().taskId = "task_001";
        add->req().factoryId = type;
        ASSERT_EQ(send(add.get()), 1) << type;
    }
    const auto getMessage = [&] {
        const auto get = make<IfSchedulerGetMessageAction>();
        get->req().taskId = "task_001";
        get->req().actionId = "SchedulerMessageAction.001";
        EXPECT_EQ(send(get.get()), 1);
        return get->res().message + "|" + get->res().action;
    };
    {
        QSchedulerMessageActionConfigView dialog(
            owner.get(), "SchedulerMessageActionConfig", nullptr, nullptr, QContextData(), nullptr);
        dialog.setTaskId("task_001");
        dialog.setItemId("SchedulerMessageAction.001");
        dialog.setSchedulerName("scheduler..hux");
        dialog.load();
        EXPECT_TRUE(dialog.messageEdit()->toPlainText().isEmpty());
        dialog.messageEdit()->setPlainText("Door open\nat %Time%");
        // Cancel sends nothing.
        dialog.reject();
        EXPECT_EQ(getMessage(), "|");
        dialog.configureAction();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(getMessage(), "Door open\nat %Time%|");
    {
        QSchedulerMessageActionConfigView dialog(
            owner.get(), "SchedulerMessageActionConfig", nullptr, nullptr, QContextData(), nullptr);
        dialog.setTaskId("task_001");
        dialog.setItemId("SchedulerMessageAction.001");
        dialog.setSchedulerName("scheduler..hux");
        dialog.load();
        EXPECT_EQ(dialog.messageEdit()->toPlainText(), "Door open\nat %Time%");
    }

    QSchedulerPlaySoundActionConfigView sound(
        owner.get(), "SchedulerPlaySoundActionConfig", nullptr, nullptr, QContextData(), nullptr);
    sound.setTaskId("task_001");
    sound.setItemId("SchedulerPlaySoundAction.001");
    sound.setSchedulerName("scheduler..hux");
    sound.load();
    sound.mediaSourceEdit()->setText("/tmp/door bell.wav");
    sound.configureAction();
    const auto get = make<IfSchedulerGetPlaySoundAction>();
    get->req().taskId = "task_001";
    get->req().actionId = "SchedulerPlaySoundAction.001";
    ASSERT_EQ(send(get.get()), 1);
    EXPECT_EQ(get->res().mediaSource, "/tmp/door bell.wav");

    // The editor's item list describes them from what was stored.
    open();
    auto* actions = view->tree(QSchedulerConfigView::Actions);
    ASSERT_TRUE(actions->findItem("SchedulerPlaySoundAction.001"));
    EXPECT_EQ(actions->findItem("SchedulerPlaySoundAction.001")->text(0), "Play sound: /tmp/door bell.wav");
    EXPECT_EQ(actions->findItem("SchedulerMessageAction.001")->text(0), "Show message");
}

TEST_F(SchedulerEditorTest, TheLayoutDialogShowsPermanentlyAtZeroAndSendsWhatIsChosen)
{
    addTask("task_001", "Door", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerLayoutAction";
    ASSERT_EQ(send(add.get()), 1);
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetLayoutAction>();
        get->req().taskId = "task_001";
        get->req().actionId = "SchedulerLayoutAction.001";
        EXPECT_EQ(send(get.get()), 1);
        return QStringLiteral("%1|%2|%3").arg(get->res().monitor, get->res().layout).arg(get->res().duration);
    };
    QSchedulerLayoutActionConfigView dialog(
        owner.get(), "SchedulerLayoutActionConfig", nullptr, nullptr, QContextData(), nullptr);
    dialog.setTaskId("task_001");
    dialog.setItemId("SchedulerLayoutAction.001");
    dialog.setSchedulerName("scheduler..hux");
    dialog.load();
    EXPECT_EQ(dialog.durationBox()->text(), "Permanently");
    EXPECT_EQ(dialog.durationBox()->maximum(), 999999999);
    // The root "Monitors" names no window.
    EXPECT_TRUE(dialog.monitorBox()->selectedObject().isEmpty());
    dialog.durationBox()->setValue(999999999);
    dialog.reject();
    EXPECT_EQ(stored(), "||0");
    dialog.configureAction();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(), "||999999999");
    dialog.durationBox()->setValue(0);
    dialog.configureAction();
    EXPECT_EQ(stored(), "||0");
}

TEST_F(SchedulerEditorTest, TheAudioDialogDropsChannelsThatNoLongerExist)
{
    addTask("task_001", "Door", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerAudioAction";
    ASSERT_EQ(send(add.get()), 1);
    const auto set = make<IfSchedulerSetAudioAction>();
    set->req().taskId = "task_001";
    set->req().actionId = "SchedulerAudioAction.001";
    set->req().audio = QStringList { "audio.gone" };
    ASSERT_EQ(send(set.get()), 1);

    QSchedulerAudioActionConfigView dialog(
        owner.get(), "SchedulerAudioActionConfig", nullptr, nullptr, QContextData(), nullptr);
    dialog.setTaskId("task_001");
    dialog.setItemId("SchedulerAudioAction.001");
    dialog.setSchedulerName("scheduler..hux");
    dialog.load();
    ASSERT_EQ(dialog.audioWidget()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.audioWidget()->topLevelItem(0)->text(0), "Audio channels");
    EXPECT_TRUE(dialog.checkedChannels().isEmpty());
    dialog.setAllChannels(true);
    EXPECT_TRUE(dialog.checkedChannels().isEmpty());
    dialog.configureAction();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto get = make<IfSchedulerGetAudioAction>();
    get->req().taskId = "task_001";
    get->req().actionId = "SchedulerAudioAction.001";
    ASSERT_EQ(send(get.get()), 1);
    EXPECT_TRUE(get->res().audio.isEmpty());
}

TEST(SchedulerTimeItemReaders, AWeekTableReadsOnlyTheBytesThereAre)
{
    bool week[QSchedulerWeekSlots + 8] = {};
    week[0] = week[5] = week[671] = week[675] = true;
    struct Case
    {
        int count;
        QList<int> set;
    };
    const Case cases[] = {
        { QSchedulerWeekSlots, { 0, 5, 671 } },
        // A short reply reads the missing quarter-hours as clear.
        { 6, { 0, 5 } },
        { 5, { 0 } },
        { 0, {} },
        { -3, {} },
        // Bytes past the week are ignored.
        { QSchedulerWeekSlots + 8, { 0, 5, 671 } },
    };
    for (const Case& c : cases) {
        const QBitArray table = schedulerWeekTable(week, c.count);
        ASSERT_EQ(table.size(), QSchedulerWeekSlots) << c.count;
        QList<int> set;
        for (int i = 0; i < table.size(); ++i)
            if (table.testBit(i))
                set << i;
        EXPECT_EQ(set, c.set) << c.count;
    }
    EXPECT_EQ(schedulerWeekTable(nullptr, 10).count(true), 0);
}

TEST(SchedulerTimeItemReaders, WeekdaysOutsideMondayToSundayAreSkipped)
{
    struct Case
    {
        QList<qint32> days;
        QVector<bool> checks;
        int skipped;
    };
    const Case cases[] = {
        { { 1, 5 }, { true, false, false, false, true, false, false }, 0 },
        { { 7, 7 }, { false, false, false, false, false, false, true }, 0 },
        { { 0, 8, -1, 2147483647 }, QVector<bool>(7, false), 4 },
        { { 8, 3 }, { false, false, true, false, false, false, false }, 1 },
        { {}, QVector<bool>(7, false), 0 },
    };
    for (const Case& c : cases) {
        int skipped = -1;
        EXPECT_EQ(schedulerWeekdayChecks(c.days, &skipped), c.checks);
        EXPECT_EQ(skipped, c.skipped);
    }
}

TEST_F(SchedulerEditorTest, TheActivationTimeDialogSendsTheTimeAndTheCheckedDays)
{
    addTask("task_001", "Opening", false);
    const auto add = make<IfSchedulerAddEvent>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerTimeEvent";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().eventId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetTimeEvent>();
        get->req().taskId = "task_001";
        get->req().eventId = id;
        EXPECT_EQ(send(get.get()), 1);
        QStringList days;
        for (qint32 d : get->res().weekdays)
            days << QString::number(d);
        return QStringLiteral("%1:%2:%3 [%4]")
            .arg(get->res().hour)
            .arg(get->res().minute)
            .arg(get->res().second)
            .arg(days.join(','));
    };
    {
        QSchedulerTimeEventConfigView dialog(owner.get(), "SchedulerTimeEventConfig", nullptr, nullptr,
            QContextData(), nullptr);
        bind(dialog, "task_001", id);
        ASSERT_EQ(dialog.dayOfWeekWidget()->count(), 7);
        EXPECT_EQ(dialog.dayOfWeekWidget()->item(0)->text(), QLocale().dayName(1));
        EXPECT_EQ(dialog.dayOfWeekWidget()->item(6)->text(), QLocale().dayName(7));
        dialog.load();
        dialog.timeEdit()->setTime(QTime(7, 30, 0));
        dialog.dayOfWeekWidget()->item(0)->setCheckState(Qt::Checked);
        dialog.dayOfWeekWidget()->item(4)->setCheckState(Qt::Checked);
        // Cancel sends nothing.
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // The engine keeps an unconfigured time as -1.
        EXPECT_EQ(stored().toStdString(), "-1:-1:-1 []");
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored().toStdString(), "7:30:0 [1,5]");
    {
        QSchedulerTimeEventConfigView dialog(owner.get(), "SchedulerTimeEventConfig", nullptr, nullptr,
            QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        EXPECT_EQ(dialog.timeEdit()->time(), QTime(7, 30, 0));
        QList<int> checked;
        for (int i = 0; i < 7; ++i)
            if (dialog.dayOfWeekWidget()->item(i)->checkState() == Qt::Checked)
                checked << i;
        EXPECT_EQ(checked, (QList<int> { 0, 4 }));
        dialog.setAllDays(true);
        dialog.configureEvent();
    }
    EXPECT_EQ(stored().toStdString(), "7:30:0 [1,2,3,4,5,6,7]");
    {
        QSchedulerTimeEventConfigView dialog(owner.get(), "SchedulerTimeEventConfig", nullptr, nullptr,
            QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        dialog.setAllDays(false);
        dialog.timeEdit()->setTime(QTime(23, 59, 58));
        // No day is sent as an empty list, which the engine refuses: the dialog stays open.
        dialog.configureEvent();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(failures, QStringList { "SchedulerSetTimeEvent: Invalid argument provided!" });
        failures.clear();
    }
    EXPECT_EQ(stored().toStdString(), "7:30:0 [1,2,3,4,5,6,7]");
}

TEST_F(SchedulerEditorTest, TheTimeTableDialogSendsOneByteAQuarterHour)
{
    addTask("task_001", "Night", false);
    const auto add = make<IfSchedulerAddEvent>();
    add->req().taskId = "task_001";
    add->req().factoryId = "TimeTableEvent";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().eventId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetTimeTable>();
        get->req().taskId = "task_001";
        get->req().eventId = id;
        EXPECT_EQ(send(get.get()), 1);
        QStringList set;
        for (int i = 0; i < QSchedulerWeekSlots; ++i)
            if (get->res().week[i])
                set << QString::number(i);
        return get->res().title + " [" + set.join(',') + "]";
    };
    {
        QSchedulerTimeTableEventConfigView dialog(
            owner.get(), "TimeTableEventConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        EXPECT_EQ(dialog.titleEdit()->text(), "Time table");
        EXPECT_EQ(dialog.drawWidget()->timeTable().count(true), 0);
        dialog.titleEdit()->setText("Edges");
        // Monday 00:00 to 00:15 and Sunday 23:45 to 24:00.
        QBitArray table(QTimeTableWidget::Cells);
        table.setBit(0);
        table.setBit(6 * 96 + 95);
        dialog.drawWidget()->setTimeTable(table);
        dialog.findChild<QPushButton*>("cancelButton")->pressed();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(stored().toStdString(), "Time table []");
        dialog.findChild<QPushButton*>("okButton")->pressed();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored().toStdString(), "Edges [0,671]");
    QSchedulerTimeTableEventConfigView dialog(
        owner.get(), "TimeTableEventConfig", nullptr, nullptr, QContextData(), nullptr);
    bind(dialog, "task_001", id);
    dialog.load();
    EXPECT_EQ(dialog.titleEdit()->text(), "Edges");
    const QBitArray shown = dialog.drawWidget()->timeTable();
    EXPECT_EQ(shown.count(true), 2);
    EXPECT_TRUE(shown.testBit(0));
    EXPECT_TRUE(shown.testBit(671));
}

TEST_F(SchedulerEditorTest, TheDateRangeDialogSendsWholeLocalDaysAcrossDaylightSaving)
{
    LocalZone berlin("Europe/Berlin");
    addTask("task_001", "Season", false);
    const auto add = make<IfSchedulerAddEvent>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerDatesEvent";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().eventId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetTaskDates>();
        get->req().taskId = "task_001";
        get->req().eventId = id;
        EXPECT_EQ(send(get.get()), 1);
        return qMakePair(get->res().begin, get->res().end);
    };
    const auto utc = [](int y, int m, int d, int h, int min, int s) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC).toMSecsSinceEpoch();
    };
    {
        // Never configured: both editors on today; the range is today's whole day.
        QSchedulerDatesEventConfigView dialog(
            owner.get(), "SchedulerDatesEventConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        const QDate today = QDate::currentDate();
        EXPECT_EQ(dialog.beginEdit()->date(), today);
        EXPECT_EQ(dialog.endEdit()->date(), today);
        dialog.findChild<QPushButton*>("cancelButton")->pressed();
        EXPECT_EQ(stored(), qMakePair(qint64(0), qint64(0)));
        dialog.configureEvent();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const auto range = stored();
        EXPECT_EQ(range.first, QDateTime(today, QTime(0, 0, 0)).toMSecsSinceEpoch());
        EXPECT_EQ(range.second, QDateTime(today, QTime(23, 59, 59)).toMSecsSinceEpoch());
    }
    struct Case
    {
        QDate begin;
        QDate end;
        qint64 beginMs;
        qint64 endMs;
    };
    // The two change-over days of 2024: winter time (+1) before 31 March and after 27 October.
    const Case cases[] = {
        { { 2024, 3, 31 }, { 2024, 3, 31 }, utc(2024, 3, 30, 23, 0, 0), utc(2024, 3, 31, 21, 59, 59) },
        { { 2024, 10, 27 }, { 2024, 10, 27 }, utc(2024, 10, 26, 22, 0, 0), utc(2024, 10, 27, 22, 59, 59) },
        { { 2024, 3, 31 }, { 2024, 10, 27 }, utc(2024, 3, 30, 23, 0, 0), utc(2024, 10, 27, 22, 59, 59) },
    };
    for (const Case& c : cases) {
        {
            QSchedulerDatesEventConfigView dialog(
                owner.get(), "SchedulerDatesEventConfig", nullptr, nullptr, QContextData(), nullptr);
            bind(dialog, "task_001", id);
            dialog.load();
            dialog.beginEdit()->setDate(c.begin);
            dialog.endEdit()->setDate(c.end);
            dialog.findChild<QPushButton*>("okButton")->pressed();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        EXPECT_EQ(stored(), qMakePair(c.beginMs, c.endMs)) << qPrintable(c.begin.toString());
        QSchedulerDatesEventConfigView dialog(
            owner.get(), "SchedulerDatesEventConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        EXPECT_EQ(dialog.beginEdit()->dateTime(), QDateTime(c.begin, QTime(0, 0, 0)));
        EXPECT_EQ(dialog.endEdit()->dateTime(), QDateTime(c.end, QTime(23, 59, 59)));
    }

    QSchedulerDatesEventConfigView dialog(
        owner.get(), "SchedulerDatesEventConfig", nullptr, nullptr, QContextData(), nullptr);
    bind(dialog, "task_001", id);
    // Nothing before the first of June 2012, in either editor.
    dialog.beginEdit()->setDate(QDate(2012, 5, 31));
    dialog.endEdit()->setDate(QDate(2000, 1, 1));
    EXPECT_EQ(dialog.beginEdit()->dateTime(), QDateTime(QDate(2012, 6, 1), QTime(0, 0, 0)));
    EXPECT_EQ(dialog.endEdit()->dateTime(), QDateTime(QDate(2012, 6, 1), QTime(23, 59, 59)));
    // A start after the end moves the end up to the start day, still at its last second.
    dialog.endEdit()->setDate(QDate(2020, 1, 10));
    dialog.beginEdit()->setDate(QDate(2020, 2, 1));
    EXPECT_EQ(dialog.endEdit()->dateTime(), QDateTime(QDate(2020, 2, 1), QTime(23, 59, 59)));
    dialog.endEdit()->setDate(QDate(2020, 1, 31));
    EXPECT_EQ(dialog.endEdit()->date(), QDate(2020, 2, 1));
}

TEST_F(SchedulerEditorTest, TheOutputAndInputDialogsSendTheChosenStateAndTime)
{
    addTask("task_001", "Gate", false);
    struct Case
    {
        const char* factory;
        int time;
        int state;
    };
    const Case cases[] = {
        { "SchedulerOutputEvent", 0, 0 },
        { "SchedulerOutputEvent", 9999, 1 },
        { "SchedulerInputEvent", 12, 0 },
        { "SchedulerInputCondition", 9999, 1 },
    };
    for (const Case& c : cases) {
        const bool output = QByteArray(c.factory).contains("Output");
        std::unique_ptr<QSchedulerDeviceEventConfigView> dialog;
        const auto makeDialog = [&] {
            if (output)
                dialog.reset(new QSchedulerOutputEventConfigView(owner.get(), "SchedulerOutputEventConfig",
                    nullptr, nullptr, QContextData(), nullptr));
            else
                dialog.reset(new QSchedulerInputEventConfigView(owner.get(), "SchedulerInputEventConfig",
                    nullptr, nullptr, QContextData(), nullptr));
        };
        const auto state = [&]() -> QComboBox* {
            return dialog->findChild<QComboBox*>(output ? "outputStateComboBox" : "inputStateComboBox");
        };
        const auto add = make<IfSchedulerAddEvent>();
        add->req().taskId = "task_001";
        add->req().factoryId = c.factory;
        ASSERT_EQ(send(add.get()), 1) << c.factory;
        const QString id = add->res().eventId;
        makeDialog();
        bind(*dialog, "task_001", id);
        dialog->load();
        ASSERT_TRUE(state());
        EXPECT_EQ(state()->count(), 2);
        EXPECT_EQ(state()->itemText(0), output ? "switched off" : "inactivated");
        EXPECT_EQ(state()->itemText(1), output ? "switched on" : "activated");
        // A new item fires on the active state.
        EXPECT_EQ(state()->currentIndex(), 1) << c.factory;
        EXPECT_EQ(dialog->spinBox()->maximum(), 9999);
        const QString object = output ? "output..live..0..hux..1" : "input..live..0..hux..1";
        // This engine has no devices, so its tree is empty: the test offers the engine's own output
        // or input as a device would list it. An unknown name leaves nothing chosen.
        dialog->chooser()->setContent(
            "<item text='Objects'><item text='One' object='" + object + "'/></item>", true, false);
        dialog->chooser()->setSelectedObject(object + "9");
        EXPECT_TRUE(dialog->chooser()->selectedObject().isEmpty());
        dialog->chooser()->setSelectedObject(object);
        EXPECT_EQ(dialog->chooser()->selectedObject(), object);
        dialog->spinBox()->setValue(c.time);
        state()->setCurrentIndex(c.state);
        dialog->buttonBox()->button(QDialogButtonBox::Cancel)->click();
        dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.factory;

        makeDialog();
        bind(*dialog, "task_001", id);
        dialog->load();
        EXPECT_EQ(dialog->spinBox()->value(), c.time) << c.factory;
        EXPECT_EQ(state()->currentIndex(), c.state) << c.factory;
        // The stored object is not in the (empty) tree: nothing is chosen.
        EXPECT_TRUE(dialog->chooser()->selectedObject().isEmpty());
        if (output) {
            const auto get = make<IfSchedulerGetOutputEvent>();
            get->req().taskId = "task_001";
            get->req().eventId = id;
            ASSERT_EQ(send(get.get()), 1);
            EXPECT_EQ(get->res().output, object);
        } else {
            const auto get = make<IfSchedulerGetInputEvent>();
            get->req().taskId = "task_001";
            get->req().eventId = id;
            ASSERT_EQ(send(get.get()), 1);
            EXPECT_EQ(get->res().input, object);
        }
    }
}

TEST_F(SchedulerEditorTest, TheMotionDialogShowsTheCamerasWindowsAndSendsTheirMask)
{
    const QIfPtr<FakeVideoChannel> four = FakeVideoChannel::create();
    four->setMotionWindowCount(4);
    const QIfPtr<FakeVideoChannel> many = FakeVideoChannel::create();
    many->setMotionWindowCount(40);
    ASSERT_TRUE(engine->objects()->registerObject("video.four", static_cast<IfVideoChannel*>(four.get())));
    ASSERT_TRUE(engine->objects()->registerObject("video.many", static_cast<IfVideoChannel*>(many.get())));

    QSchedulerVideoMotionConfigView dialog(owner.get(), "VideoMotionConfig", nullptr, nullptr, QContextData(), nullptr);
    ASSERT_EQ(dialog.windowBoxes().size(), 32);
    EXPECT_EQ(dialog.windowBoxes()[31]->text(), "Motion window 32");
    struct Case
    {
        const char* camera;
        int shown;
    };
    const Case cases[] = { { "video.four", 4 }, { "video.many", 32 }, { "video.none", 0 }, { "", 0 } };
    for (const Case& c : cases) {
        dialog.videoChannelChanged(c.camera);
        EXPECT_EQ(dialog.windowCount(), c.shown) << c.camera;
        int visible = 0;
        for (QCheckBox* box : dialog.windowBoxes())
            visible += box->isVisibleTo(&dialog) ? 1 : 0;
        EXPECT_EQ(visible, c.shown) << c.camera;
    }
    dialog.videoChannelChanged("video.four");
    dialog.windowBoxes()[0]->setChecked(true);
    dialog.windowBoxes()[2]->setChecked(true);
    // A box beyond the camera's windows never counts.
    dialog.windowBoxes()[10]->setChecked(true);
    EXPECT_EQ(dialog.windowMask(), 5);
    dialog.videoChannelChanged("video.none");
    EXPECT_EQ(dialog.windowMask(), 0);
    dialog.videoChannelChanged("video.many");
    EXPECT_EQ(dialog.windowMask(), 5 | 1 << 10);

    // Through the scheduler: the stored mask comes back and Set sends what is shown.
    addTask("task_001", "Hall", false);
    const auto add = make<IfSchedulerAddEvent>();
    add->req().taskId = "task_001";
    add->req().factoryId = "VideoMotionEvent";
    ASSERT_EQ(send(add.get()), 1);
    const QString eventId = add->res().eventId;
    const auto storedMask = [&] {
        const auto get = make<IfSchedulerGetVideoMotionEvent>();
        get->req().taskId = "task_001";
        get->req().eventId = eventId;
        EXPECT_EQ(send(get.get()), 1);
        return get->res().video + "|" + QString::number(get->res().activationTime) + "|"
            + QString::number(get->res().windowMask);
    };
    {
        QSchedulerVideoMotionConfigView stored(
            owner.get(), "VideoMotionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(stored, "task_001", eventId);
        stored.load();
        // This engine lists no devices: the test offers its fake camera as a device would.
        stored.chooser()->setContent(
            "<item text='Cameras'><item text='Four' object='video.four'/></item>", true, false);
        stored.chooser()->setSelectedObject("video.four");
        EXPECT_EQ(stored.windowCount(), 4);
        stored.windowBoxes()[0]->setChecked(true);
        stored.windowBoxes()[2]->setChecked(true);
        stored.spinBox()->setValue(3);
        stored.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(stored.result(), QDialog::Accepted);
    }
    EXPECT_EQ(storedMask().toStdString(), "video.four|3|5");
    // The stored camera is not in the (empty) tree: no window is shown and OK would send mask 0.
    QSchedulerVideoMotionConfigView again(owner.get(), "VideoMotionConfig", nullptr, nullptr, QContextData(), nullptr);
    bind(again, "task_001", eventId);
    again.load();
    EXPECT_EQ(again.spinBox()->value(), 3);
    EXPECT_EQ(again.windowCount(), 0);
    EXPECT_EQ(again.windowMask(), 0);
}

TEST_F(SchedulerEditorTest, TheNoSignalAndNoConnectionDialogsKeepTheirTime)
{
    const QIfPtr<FakeVideoChannel> four = FakeVideoChannel::create();
    ASSERT_TRUE(engine->objects()->registerObject("video.four", static_cast<IfVideoChannel*>(four.get())));
    addTask("task_001", "Watch", false);
    for (const char* factory : { "VideoNoSignalEvent", "NoDeviceCondition" }) {
        const bool video = QByteArray(factory).startsWith("Video");
        const auto add = make<IfSchedulerAddEvent>();
        add->req().taskId = "task_001";
        add->req().factoryId = factory;
        ASSERT_EQ(send(add.get()), 1) << factory;
        std::unique_ptr<QSchedulerDeviceEventConfigView> dialog;
        const auto open = [&] {
            if (video)
                dialog.reset(new QSchedulerVideoNoSignalConfigView(
                    owner.get(), "VideoNoSignalConfig", nullptr, nullptr, QContextData(), nullptr));
            else
                dialog.reset(new QSchedulerNoDeviceConfigView(
                    owner.get(), "SchedulerNoDeviceConfig", nullptr, nullptr, QContextData(), nullptr));
            bind(*dialog, "task_001", add->res().eventId);
            dialog->load();
            // This engine lists no devices: the test offers a camera, or the scheduler's own
            // object as the device, as a recorder would list them.
            const QString object = video ? "video.four" : "scheduler..hux";
            dialog->chooser()->setContent(
                "<item text='Objects'><item text='One' object='" + object + "'/></item>", true, false);
            dialog->chooser()->setSelectedObject(object);
        };
        int last = -1;
        for (int time : { 250, 0 }) {
            open();
            EXPECT_EQ(dialog->remoteElementButton()->text(), "Add remote element...");
            EXPECT_EQ(dialog->spinBox()->value(), last < 0 ? 0 : last) << factory;
            dialog->spinBox()->setValue(time);
            dialog->configureEvent();
            EXPECT_EQ(dialog->result(), QDialog::Accepted) << factory;
            last = time;
        }
        open();
        EXPECT_EQ(dialog->spinBox()->value(), 0) << factory;
    }
}

TEST_F(SchedulerEditorTest, TheOutputActionDialogSendsNoDelayForAPermanentChange)
{
    const QString object = "output..live..0..hux..1";
    addTask("task_001", "Light", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerOutputAction";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().actionId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetOutputAction>();
        get->req().taskId = "task_001";
        get->req().actionId = id;
        EXPECT_EQ(send(get.get()), 1);
        return QStringLiteral("%1|%2|%3|%4")
            .arg(get->res().output)
            .arg(get->res().activate)
            .arg(get->res().persistent)
            .arg(get->res().delayTime)
            .toStdString();
    };
    struct Case
    {
        int state;
        bool permanent;
        int delay;
        std::string sent;
    };
    const Case cases[] = {
        { 1, false, 30, "output..live..0..hux..1|1|0|30" },
        // "Change permanently" disables the delay, which is then sent as 0.
        { 0, true, 30, "output..live..0..hux..1|0|1|0" },
        { 0, false, 9999, "output..live..0..hux..1|0|0|9999" },
    };
    for (const Case& c : cases) {
        QSchedulerOutputActionConfigView dialog(
            owner.get(), "SchedulerOutputActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        // This engine lists no devices: the test offers its output as a device would.
        dialog.chooser()->setContent(
            "<item text='Outputs'><item text='One' object='" + object + "'/></item>", true, false);
        dialog.chooser()->setSelectedObject(object);
        dialog.stateBox()->setCurrentIndex(c.state);
        dialog.spinBox()->setValue(c.delay);
        dialog.permanentBox()->setChecked(c.permanent);
        EXPECT_EQ(dialog.spinBox()->isEnabled(), !c.permanent);
        EXPECT_EQ(dialog.durationLabel()->isEnabled(), !c.permanent);
        const std::string before = stored();
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(stored(), before);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(stored(), c.sent);

        QSchedulerOutputActionConfigView again(
            owner.get(), "SchedulerOutputActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(again, "task_001", id);
        again.load();
        EXPECT_EQ(again.stateBox()->currentIndex(), c.state);
        EXPECT_EQ(again.permanentBox()->isChecked(), c.permanent);
        // A stored permanent change opens with the delay row disabled.
        EXPECT_EQ(again.spinBox()->isEnabled(), !c.permanent);
    }
}

TEST_F(SchedulerEditorTest, ThePresetDialogSendsTheTypedPresetAsADecimal)
{
    const QIfPtr<FakeVideoChannel> camera = FakeVideoChannel::create();
    ASSERT_TRUE(engine->objects()->registerObject("video.dome", static_cast<IfVideoChannel*>(camera.get())));
    addTask("task_001", "Tour", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerPtzPreset";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().actionId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetPtzPreset>();
        get->req().taskId = "task_001";
        get->req().actionId = id;
        EXPECT_EQ(send(get.get()), 1);
        return QStringLiteral("%1|%2|%3").arg(get->res().videoId).arg(get->res().preset).arg(get->res().waitTime).toStdString();
    };
    struct Case
    {
        QString typed;
        int wait;
        std::string sent;
        QString shown;
    };
    const Case cases[] = {
        { "-5", 10, "video.dome|-5|10", "-5" },
        { "", 0, "video.dome|0|0", "0" },
        { "2147483647", 9999, "video.dome|2147483647|9999", "2147483647" },
    };
    for (const Case& c : cases) {
        QSchedulerPtzPresetActionConfigView dialog(
            owner.get(), "SchedulerPtzPresetActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        // This engine lists no devices: the test offers its fake camera as a device would.
        dialog.chooser()->setContent("<item text='Cameras'><item text='Dome' object='video.dome'/></item>", true, false);
        dialog.chooser()->setSelectedObject("video.dome");
        dialog.presetEdit()->setText(c.typed);
        dialog.spinBox()->setValue(c.wait);
        const std::string before = stored();
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(stored(), before);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << qPrintable(c.typed);
        EXPECT_EQ(stored(), c.sent);
        QSchedulerPtzPresetActionConfigView again(
            owner.get(), "SchedulerPtzPresetActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(again, "task_001", id);
        again.load();
        EXPECT_EQ(again.presetEdit()->text(), c.shown);
        EXPECT_EQ(again.spinBox()->value(), c.wait);
    }
    // The validator refuses what is not a 32-bit integer.
    QSchedulerPtzPresetActionConfigView dialog(
        owner.get(), "SchedulerPtzPresetActionConfig", nullptr, nullptr, QContextData(), nullptr);
    int position = 0;
    QString text = "12a";
    EXPECT_EQ(dialog.presetEdit()->validator()->validate(text, position), QValidator::Invalid);
    text = "99999999999";
    EXPECT_NE(dialog.presetEdit()->validator()->validate(text, position), QValidator::Acceptable);
}

TEST(SchedulerProgramLineTest, AChosenProgramIsQuotedAsTheEngineSplitsTheLine)
{
    struct Case
    {
        QString line;
        QString path;
        QString written;
        QStringList started;
    };
    const Case cases[] = {
        { "  /old/prog   -v  ", "/usr/bin/new", "/usr/bin/new -v", { "/usr/bin/new", "-v" } },
        { "", "/usr/bin/new", "/usr/bin/new", { "/usr/bin/new" } },
        // Unquoted, the blank would start "/opt/My" with "Tools/run" as its argument.
        { "/old -x", "/opt/My Tools/run", "\"/opt/My Tools/run\" -x", { "/opt/My Tools/run", "-x" } },
        { "/old", "/opt/a\"b", "\"/opt/a\"\"\"b\"", { "/opt/a\"b" } },
        { "/old", "/opt/end\"", "\"/opt/end\"\"\"\"", { "/opt/end\"" } },
        // The old program's own quoted blank is one word; the quoted argument is kept as written.
        { "\"/opt/Old Tools/run\" \"a b\"  -v", "/bin/x", "/bin/x \"a b\" -v", { "/bin/x", "a b", "-v" } },
        // A bare "" is no word to the engine: its program is the next word.
        { "\"\" -q", "/bin/x", "/bin/x", { "/bin/x" } },
    };
    for (const Case& c : cases) {
        const QString written = QSchedulerProgramLine::withProgram(c.line, c.path);
        EXPECT_EQ(written, c.written) << qPrintable(c.line);
        EXPECT_EQ(QSchedulerStartProgramAction::commandLine(written, {}, QEventParameters()), c.started)
            << qPrintable(written);
        EXPECT_EQ(QProcess::splitCommand(written), c.started);
    }
    // The words' values are the engine's split, raw parts included.
    for (const Case& c : cases) {
        QStringList values;
        for (const QSchedulerProgramWord& word : QSchedulerProgramLine::words(c.line))
            values << word.value;
        EXPECT_EQ(values, QProcess::splitCommand(c.line)) << qPrintable(c.line);
    }
}

TEST_F(SchedulerEditorTest, TheProgramDialogWritesOneLineThatStartsTheStoredProgram)
{
    addTask("task_001", "Run", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerStartProgram";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().actionId;
    const auto store = [&](const QString& name, const QStringList& args) {
        const auto set = make<IfSchedulerSetStartProgram>();
        set->req().taskId = "task_001";
        set->req().actionId = id;
        set->req().programName = name;
        set->req().programArgs = args;
        EXPECT_EQ(send(set.get()), 1);
    };
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetStartProgram>();
        get->req().taskId = "task_001";
        get->req().actionId = id;
        EXPECT_EQ(send(get.get()), 1);
        return std::make_pair(get->res().programName, get->res().programArgs);
    };
    struct Case
    {
        QString name;
        QStringList args;
        QString shown;
    };
    const Case cases[] = {
        { "/usr/bin/logger", { "-t", "%EventName%" }, "/usr/bin/logger -t %EventName%" },
        // Without arguments the stored text is shown untrimmed.
        { "  /usr/bin/logger  ", {}, "  /usr/bin/logger  " },
        // An argument with a blank stays one argument once it is part of the line.
        { "/usr/bin/logger", { "two words", "\"quoted\"", "a\"b" }, "/usr/bin/logger \"two words\" quoted \"a\"\"\"b\"" },
        { "\"/opt/My Tools/run\"", { "-x" }, "\"/opt/My Tools/run\" -x" },
    };
    for (const Case& c : cases) {
        store(c.name, c.args);
        const QStringList started = QSchedulerStartProgramAction::commandLine(c.name, c.args, QEventParameters());
        QSchedulerStartProgramActionConfigView dialog(
            owner.get(), "SchedulerStartProgramActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        EXPECT_FALSE(dialog.chooseButton()->isHidden());
        EXPECT_EQ(dialog.programEdit()->text(), c.shown);
        emit dialog.findChild<QPushButton*>("cancelButton")->pressed();
        EXPECT_EQ(stored(), std::make_pair(c.name, c.args));
        emit dialog.okButton()->pressed();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(stored(), std::make_pair(c.shown, QStringList()));
        EXPECT_EQ(QSchedulerStartProgramAction::commandLine(c.shown, {}, QEventParameters()), started)
            << qPrintable(c.shown);
    }
    // A parameter goes in at the cursor, over a selected part.
    QSchedulerStartProgramActionConfigView dialog(
        owner.get(), "SchedulerStartProgramActionConfig", nullptr, nullptr, QContextData(), nullptr);
    dialog.programEdit()->setText("/bin/echo XX end");
    dialog.programEdit()->setSelection(10, 2);
    dialog.insertParam("%Time%");
    EXPECT_EQ(dialog.programEdit()->text(), "/bin/echo %Time% end");
    dialog.setChosenProgram(QString());
    EXPECT_EQ(dialog.programEdit()->text(), "/bin/echo %Time% end");
    dialog.setChosenProgram("/opt/My Echo");
    EXPECT_EQ(dialog.programEdit()->text(), "\"/opt/My Echo\" %Time% end");
}

TEST_F(SchedulerEditorTest, ThePresetPairDialogSendsBothPresetsAndTheWait)
{
    const QIfPtr<FakeVideoChannel> camera = FakeVideoChannel::create();
    ASSERT_TRUE(engine->objects()->registerObject("video.dome", static_cast<IfVideoChannel*>(camera.get())));
    addTask("task_001", "Tour", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerPtzPresets";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().actionId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetPtzPresets>();
        get->req().taskId = "task_001";
        get->req().actionId = id;
        EXPECT_EQ(send(get.get()), 1);
        return QStringLiteral("%1|%2|%3|%4")
            .arg(get->res().videoId)
            .arg(get->res().preset1)
            .arg(get->res().preset2)
            .arg(get->res().waitTime)
            .toStdString();
    };
    struct Case
    {
        QString first;
        QString second;
        int wait;
        std::string sent;
        QString shownFirst;
        QString shownSecond;
    };
    const Case cases[] = {
        { "12", "-5", 30, "video.dome|12|-5|30", "12", "-5" },
        // Empty fields send 0; the two fields are not swapped or shared.
        { "", "7", 0, "video.dome|0|7|0", "0", "7" },
        { "-2147483648", "", 9999, "video.dome|-2147483648|0|9999", "-2147483648", "0" },
    };
    for (const Case& c : cases) {
        QSchedulerPtzPresetsActionConfigView dialog(
            owner.get(), "SchedulerPtzPresetsActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        // This engine lists no devices: the test offers its fake camera as a device would.
        dialog.chooser()->setContent("<item text='Cameras'><item text='Dome' object='video.dome'/></item>", true, false);
        dialog.chooser()->setSelectedObject("video.dome");
        dialog.preset1Edit()->setText(c.first);
        dialog.preset2Edit()->setText(c.second);
        dialog.spinBox()->setValue(c.wait);
        const std::string before = stored();
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(stored(), before);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(stored(), c.sent);
        QSchedulerPtzPresetsActionConfigView again(
            owner.get(), "SchedulerPtzPresetsActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(again, "task_001", id);
        again.load();
        EXPECT_EQ(again.preset1Edit()->text(), c.shownFirst);
        EXPECT_EQ(again.preset2Edit()->text(), c.shownSecond);
        EXPECT_EQ(again.spinBox()->value(), c.wait);
    }
    QSchedulerPtzPresetsActionConfigView dialog(
        owner.get(), "SchedulerPtzPresetsActionConfig", nullptr, nullptr, QContextData(), nullptr);
    for (QLineEdit* edit : { dialog.preset1Edit(), dialog.preset2Edit() }) {
        int position = 0;
        QString text = "3x";
        EXPECT_EQ(edit->validator()->validate(text, position), QValidator::Invalid);
    }
}

TEST_F(SchedulerEditorTest, TheBackChannelDialogListsTheChosenChannelsSounds)
{
    QFakeThreadQueue queue;
    std::vector<std::unique_ptr<FakeIoProvider>> channels;
    const auto provide = [&](const QString& name, const QStringList& sounds, int status) {
        auto provider = std::make_unique<FakeIoProvider>(&queue, QStringLiteral("cam"));
        provider->setReply([sounds, status](IfMsgBase* message) {
            if (auto* get = dynamic_cast<IfAudioBackGetSounds*>(message)) {
                get->res().sounds = sounds;
                get->setError(status);
            }
        });
        provider->setAnswer(IfCmdBase::Success);
        EXPECT_TRUE(provider->bind(engine->objects(), name));
        channels.push_back(std::move(provider));
    };
    provide("audioback.a", { "bell", "Door" }, IfCmdBase::Success);
    provide("audioback.b", { "siren" }, IfCmdBase::Success);
    provide("audioback.broken", { "never" }, IfCmdBase::Failed);
    addTask("task_001", "Speak", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerBackChannelAction";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().actionId;
    const auto store = [&](const QString& channel, const QString& sound) {
        const auto set = make<IfSchedulerSetBackChannelAction>();
        set->req().taskId = "task_001";
        set->req().actionId = id;
        set->req().backChannelId = channel;
        set->req().soundName = sound;
        EXPECT_EQ(send(set.get()), 1);
    };
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetBackChannelAction>();
        get->req().taskId = "task_001";
        get->req().actionId = id;
        EXPECT_EQ(send(get.get()), 1);
        return (get->res().backChannelId + "|" + get->res().soundName).toStdString();
    };
    const QString tree = "<item text='Cameras'><item text='A' object='audioback.a'/>"
                         "<item text='B' object='audioback.b'/><item text='Broken' object='audioback.broken'/></item>";
    struct Case
    {
        QString storedSound;
        QString choose; // another channel chosen after loading; empty: none
        QStringList listed;
        int current;
        std::string sent;
    };
    const Case cases[] = {
        { "Door", "", { "bell", "Door" }, 1, "audioback.a|Door" },
        // The match is exact: a sound the channel no longer holds (or in another case) is not chosen.
        { "door", "", { "bell", "Door" }, -1, "audioback.a|" },
        { "bell", "audioback.b", { "siren" }, 0, "audioback.b|siren" },
        // A refused list keeps the one shown; a group names no channel and changes nothing.
        { "bell", "audioback.broken", { "bell", "Door" }, 0, "audioback.broken|bell" },
        { "bell", "Cameras", { "bell", "Door" }, 0, "audioback.a|bell" },
    };
    for (const Case& c : cases) {
        store("audioback.a", c.storedSound);
        QSchedulerBackChannelActionConfig dialog(
            owner.get(), "SchedulerBackChannelActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        // This engine lists no devices: the test offers its channels as a camera's tree would.
        {
            const QSignalBlocker quiet(dialog.chooser());
            dialog.chooser()->setContent(tree, true, false);
            dialog.chooser()->setSelectedObject(c.choose.isEmpty() || c.choose == "Cameras" ? "audioback.a" : c.choose);
        }
        // As the operator's choice of a channel (or of the group above them) reports it.
        if (!c.choose.isEmpty())
            emit dialog.chooser()->currentItemChanged(c.choose == "Cameras" ? QString() : c.choose);
        QStringList listed;
        for (int i = 0; i < dialog.soundBox()->count(); ++i)
            listed << dialog.soundBox()->itemText(i);
        EXPECT_EQ(listed, c.listed) << qPrintable(c.storedSound + " " + c.choose);
        EXPECT_EQ(dialog.soundBox()->currentIndex(), c.current) << qPrintable(c.storedSound + " " + c.choose);
        const std::string before = stored();
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(stored(), before);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(stored(), c.sent) << qPrintable(c.storedSound + " " + c.choose);
        // Only the refused list shows its box.
        EXPECT_EQ(failures.size(), c.choose == "audioback.broken" ? 1 : 0) << qPrintable(failures.join("\n"));
        failures.clear();
    }
    for (const auto& provider : channels)
        provider->unbind();
}

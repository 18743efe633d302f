// The camera dialog's settings tabs: the object classes (defaults, the 20-class limit, ids after a
// removal, tenths of a square metre), the calibration in whole centimetres shared live through the
// controller, the tilt box beyond its slider, the scene-change modes, the advanced switches that the
// zone editor follows at once, and what Apply reads into the record.

#include "cameradialogkit.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace {

QStringList classNames(const QList<QVcaUdpClass>& classes)
{
    QStringList out;
    for (const QVcaUdpClass& c : classes)
        out << QStringLiteral("%1:%2").arg(c.id).arg(c.name);
    return out;
}

struct ClassBoxes
{
    explicit ClassBoxes(QWidget* dialog)
        : combo(child<QComboBox>(dialog, "classesComboBox"))
        , minArea(child<QDoubleSpinBox>(dialog, "minAreaSpinBox"))
        , maxArea(child<QDoubleSpinBox>(dialog, "maxAreaSpinBox"))
        , minSpeed(child<QSpinBox>(dialog, "minSpeedSpinBox"))
        , maxSpeed(child<QSpinBox>(dialog, "maxSpeedSpinBox"))
    {
    }
    QString shown() const
    {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(combo->currentText())
            .arg(minArea->value(), 0, 'f', 2)
            .arg(maxArea->value(), 0, 'f', 2)
            .arg(minSpeed->value())
            .arg(maxSpeed->value());
    }
    QComboBox* combo;
    QDoubleSpinBox* minArea;
    QDoubleSpinBox* maxArea;
    QSpinBox* minSpeed;
    QSpinBox* maxSpeed;
};

QList<QVcaUdpClass> manyClasses(int count)
{
    QList<QVcaUdpClass> out;
    for (int i = 0; i < count; ++i) {
        QVcaUdpClass c;
        c.id = i;
        c.name = QStringLiteral("C%1").arg(i);
        out << c;
    }
    return out;
}

} // namespace

TEST_F(CameraDialogTest, RestoreDefaultsGivesTheFourClasses)
{
    info.classes.clear();
    serve();
    auto dialog = makeDialog();
    ClassBoxes boxes(dialog.get());
    EXPECT_EQ(boxes.combo->count(), 0);
    EXPECT_EQ(boxes.shown(), " 0.00 0.00 0 0");
    child<QPushButton>(dialog.get(), "defaultClassesButton")->click();
    EXPECT_EQ(classNames(dialog->classes()),
        (QStringList { "0:Person", "1:Vehicle", "2:Clutter", "3:Group of People" }));
    EXPECT_EQ(boxes.shown(), "Person 0.50 2.00 0 20");
    const char* shown[] = { "Person 0.50 2.00 0 20", "Vehicle 4.00 100.00 0 200", "Clutter 0.00 0.40 0 50",
        "Group of People 2.10 3.90 0 20" };
    for (int i = 0; i < 4; ++i) {
        boxes.combo->setCurrentIndex(i);
        EXPECT_EQ(boxes.shown(), shown[i]);
    }
}

TEST_F(CameraDialogTest, TwentyClassesAtMostAndIdsFollowPositions)
{
    info.classes = manyClasses(20);
    serve();
    auto dialog = makeDialog();
    ClassBoxes boxes(dialog.get());
    auto* add = child<QToolButton>(dialog.get(), "addButton");
    EXPECT_EQ(add->toolTip(), "Add classifier");
    answers.texts = QStringList { "Bike" };
    add->click();
    EXPECT_EQ(answers.seen, QStringList { "VCA: Maximum number of supported VCA classes is used." });
    EXPECT_EQ(dialog->classes().size(), 20);

    boxes.combo->setCurrentIndex(19);
    child<QToolButton>(dialog.get(), "removeButton")->click();
    EXPECT_EQ(boxes.combo->currentIndex(), 0);
    answers.seen.clear();
    add->click();
    EXPECT_EQ(answers.seen, QStringList { "Add object: Name:" });
    ASSERT_EQ(dialog->classes().size(), 20);
    const QVcaUdpClass made = dialog->classes().last();
    EXPECT_EQ(made.id, 19);
    EXPECT_EQ(made.name, "Bike");
    EXPECT_EQ(boxes.combo->currentIndex(), 19);
    EXPECT_EQ(boxes.shown(), "Bike 0.00 20.00 0 200");
}

TEST_F(CameraDialogTest, AddingAndRemovingClasses)
{
    struct Case
    {
        const char* what;
        QStringList answers; // texts typed; none = Cancel
        int removeAt; // -1: add instead
        QStringList after;
    };
    const Case cases[] = {
        { "removing position 1 of four renumbers the last two", {}, 1,
            { "0:Person", "1:Clutter", "2:Group of People" } },
        { "an empty name adds nothing", { "" }, -1,
            { "0:Person", "1:Vehicle", "2:Clutter", "3:Group of People" } },
        { "Cancel adds nothing", {}, -1, { "0:Person", "1:Vehicle", "2:Clutter", "3:Group of People" } },
        { "a name adds a class at the end", { "Dog" }, -1,
            { "0:Person", "1:Vehicle", "2:Clutter", "3:Group of People", "4:Dog" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve();
        auto dialog = makeDialog();
        ClassBoxes boxes(dialog.get());
        answers.texts = c.answers;
        if (c.removeAt >= 0) {
            boxes.combo->setCurrentIndex(c.removeAt);
            dialog->removeClass();
        } else {
            dialog->addClass();
        }
        EXPECT_EQ(classNames(dialog->classes()), c.after);
        QStringList comboTexts;
        for (int i = 0; i < boxes.combo->count(); ++i)
            comboTexts << QStringLiteral("%1:%2").arg(i).arg(boxes.combo->itemText(i));
        EXPECT_EQ(comboTexts, c.after);
    }
}

TEST_F(CameraDialogTest, ClassAreasAreStoredInTenthsAndSpeedsAsTyped)
{
    struct Case
    {
        double typed;
        int stored;
        const char* reshown;
    };
    const Case cases[] = {
        { 12.34, 123, "12.30" },
        { 0.57, 5, "0.50" },
        { 4.1, 41, "4.10" },
        { 9999.99, 99999, "9999.90" },
        { 0, 0, "0.00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        serve();
        auto dialog = makeDialog();
        ClassBoxes boxes(dialog.get());
        boxes.combo->setCurrentIndex(1);
        boxes.minArea->setValue(c.typed);
        boxes.maxArea->setValue(c.typed);
        boxes.maxSpeed->setValue(321);
        EXPECT_EQ(dialog->classes().at(1).minArea, c.stored);
        EXPECT_EQ(dialog->classes().at(1).maxArea, c.stored);
        EXPECT_EQ(dialog->classes().at(1).maxSpeed, 321);
        // The box keeps what was typed until the class is selected again; limits are not compared.
        EXPECT_DOUBLE_EQ(boxes.minArea->value(), c.typed);
        boxes.combo->setCurrentIndex(0);
        boxes.combo->setCurrentIndex(1);
        EXPECT_EQ(QString::number(boxes.minArea->value(), 'f', 2), c.reshown);
        EXPECT_EQ(dialog->classes().at(0).minArea, 5);
    }
}

TEST_F(CameraDialogTest, HeightIsStoredInWholeCentimetresAndSharedThroughTheController)
{
    struct Case
    {
        double typed;
        int stored;
        double reshown;
    };
    const Case cases[] = {
        { 1.23, 123, 1.23 },
        { 0.57, 57, 0.57 },
        { 10, 1000, 10 },
        { 0.01, 1, 0.01 },
        { 1000, 100000, 1000 },
    };
    serve();
    auto dialog = makeDialog();
    auto* height = child<QDoubleSpinBox>(dialog.get(), "heightSpinBox");
    EXPECT_DOUBLE_EQ(height->value(), 10);
    EXPECT_EQ(height->buttonSymbols(), QAbstractSpinBox::NoButtons);
    ControllerSignals emitted(controller.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        height->setValue(c.typed);
        EXPECT_EQ(controller->calibration(channel).height, c.stored);
        EXPECT_EQ(dialog->workingCalibration().height, c.stored);
        EXPECT_DOUBLE_EQ(height->value(), c.reshown);
    }
    EXPECT_EQ(emitted.lines.count("calibration " + channel), 5);
}

TEST_F(CameraDialogTest, TiltAndFovBeyondTheirSlidersAndTheSlidersThemselves)
{
    struct Case
    {
        const char* what;
        const char* box;
        const char* slider;
        int typed;
        int sliderShows;
        int moved;
        int QVcaUdpCalibration::*field;
    };
    const Case cases[] = {
        { "tilt 200 against the slider's 120", "tiltAngleSpinBox", "tiltSlider", 200, 120, 50,
            &QVcaUdpCalibration::tilt },
        { "fov 300 against the slider's 150", "fieldOfViewSpinBox", "fovSlider", 300, 150, 5,
            &QVcaUdpCalibration::fov },
        { "fov 2 against the slider's 5", "fieldOfViewSpinBox", "fovSlider", 2, 5, 90,
            &QVcaUdpCalibration::fov },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve();
        auto dialog = makeDialog();
        auto* box = child<QSpinBox>(dialog.get(), c.box);
        auto* slider = child<QSlider>(dialog.get(), c.slider);
        box->setValue(c.typed);
        EXPECT_EQ(controller->calibration(channel).*c.field, c.typed);
        EXPECT_EQ(box->value(), c.typed);
        EXPECT_EQ(slider->value(), c.sliderShows);
        slider->setValue(c.moved);
        EXPECT_EQ(controller->calibration(channel).*c.field, c.moved);
        EXPECT_EQ(box->value(), c.moved);
    }
}

TEST_F(CameraDialogTest, ACalibrationChangeFromTheLayerReloadsTheWidgetsOfItsChannelOnly)
{
    serve();
    auto dialog = makeDialog();
    QVcaUdpCalibration moved;
    moved.height = 725;
    moved.tilt = 45;
    moved.fov = 60;
    controller->setCalibration(vcaChannel(4), moved);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog.get(), "heightSpinBox")->value(), 10);
    controller->setCalibration(channel, moved);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog.get(), "heightSpinBox")->value(), 7.25);
    EXPECT_EQ(child<QSpinBox>(dialog.get(), "tiltAngleSpinBox")->value(), 45);
    EXPECT_EQ(child<QSlider>(dialog.get(), "tiltSlider")->value(), 45);
    EXPECT_EQ(child<QSpinBox>(dialog.get(), "fieldOfViewSpinBox")->value(), 60);
    EXPECT_EQ(dialog->workingCalibration().height, 725);
    // Reloading sends nothing back.
    EXPECT_EQ(controller->calibration(channel).height, 725);
}

TEST_F(CameraDialogTest, SceneChangeModesSelectTheirButtonAndBoxes)
{
    struct Case
    {
        const char* what;
        int mode;
        const char* selected; // null: none
        bool manualEnabled;
        bool irEnabled;
    };
    const Case cases[] = {
        { "disabled", 0, "disabledModeButton", false, false },
        { "automatic", 1, "automaticModeButton", false, true },
        { "manual", 2, "manualModeButton", true, true },
        { "a mode without a button", 7, nullptr, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info.sceneChangeInfo.mode = c.mode;
        serve();
        auto dialog = makeDialog();
        for (const char* name : { "disabledModeButton", "automaticModeButton", "manualModeButton" })
            EXPECT_EQ(child<QRadioButton>(dialog.get(), name)->isChecked(),
                c.selected && QByteArray(name) == c.selected)
                << name;
        EXPECT_EQ(child<QGroupBox>(dialog.get(), "sceneChangeManualBox")->isEnabled(), c.manualEnabled);
        EXPECT_EQ(child<QGroupBox>(dialog.get(), "sceneChangeIRCutFilterBox")->isEnabled(), c.irEnabled);
        // Apply keeps a mode it has no button for.
        dialog->applySettings();
        EXPECT_EQ(info.sceneChangeInfo.mode, c.mode);
    }
}

TEST_F(CameraDialogTest, AutomaticAfterManualKeepsTheManualValuesAndDisabledDisablesBothBoxes)
{
    info.sceneChangeInfo.mode = 2;
    info.sceneChangeInfo.manualChangedTime = 7;
    info.sceneChangeInfo.manualChangedArea = 30;
    serve();
    auto dialog = makeDialog();
    child<QSpinBox>(dialog.get(), "changedTimeSpinBox")->setValue(99);
    child<QRadioButton>(dialog.get(), "automaticModeButton")->click();
    EXPECT_FALSE(child<QGroupBox>(dialog.get(), "sceneChangeManualBox")->isEnabled());
    EXPECT_TRUE(child<QGroupBox>(dialog.get(), "sceneChangeIRCutFilterBox")->isEnabled());
    dialog->applySettings();
    EXPECT_EQ(info.sceneChangeInfo.mode, 1);
    EXPECT_EQ(info.sceneChangeInfo.manualChangedTime, 7);
    EXPECT_EQ(info.sceneChangeInfo.manualChangedArea, 30);

    child<QRadioButton>(dialog.get(), "manualModeButton")->click();
    EXPECT_TRUE(child<QGroupBox>(dialog.get(), "sceneChangeManualBox")->isEnabled());
    dialog->applySettings();
    EXPECT_EQ(info.sceneChangeInfo.mode, 2);
    EXPECT_EQ(info.sceneChangeInfo.manualChangedTime, 99);

    child<QRadioButton>(dialog.get(), "disabledModeButton")->click();
    EXPECT_FALSE(child<QGroupBox>(dialog.get(), "sceneChangeManualBox")->isEnabled());
    EXPECT_FALSE(child<QGroupBox>(dialog.get(), "sceneChangeIRCutFilterBox")->isEnabled());
    dialog->applySettings();
    EXPECT_EQ(info.sceneChangeInfo.mode, 0);
}

TEST_F(CameraDialogTest, TheFeatureSwitchesReachTheZoneEditorAtOnce)
{
    struct Case
    {
        const char* what;
        const char* box;
        QList<int> rows;
    };
    const Case cases[] = {
        { "People tracking: colour filter", "peopleTrackingCheckBox",
            { QVcaZoneEditDialog::ColorFilterRow } },
        { "Abandoned/removed objects", "abandonedObjectDetectionCheckBox",
            { QVcaZoneEditDialog::AbandonedRow } },
        { "Counting line", "countingLineCheckBox", { QVcaZoneEditDialog::CountingLineRow } },
        { "Smoke and fire", "smokeAndFireDetectionCheckBox",
            { QVcaZoneEditDialog::SmokeRow, QVcaZoneEditDialog::FireRow } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info.advancedInfo.advTraEnabled = true;
        info.advancedInfo.abObjEnabled = true;
        info.advancedInfo.cntLineEnabled = true;
        info.advancedInfo.smokeFireEnabled = true;
        controller->clearSettings();
        serve({ vcaZone(0, "Door", { { 0, 0 }, { 1, 0 }, { 1, 1 } }) });
        auto dialog = makeDialog();
        controller->setCurrentZone(channel, 0, -1);
        QTreeWidget* tree = dialog->zoneEditor()->rulesTree();
        auto* box = child<QCheckBox>(dialog.get(), c.box);
        ASSERT_TRUE(box->isChecked());
        for (int row : c.rows)
            EXPECT_TRUE(tree->topLevelItem(row)->flags() & Qt::ItemIsEnabled) << row;
        box->setChecked(false);
        for (int row : c.rows)
            EXPECT_FALSE(tree->topLevelItem(row)->flags() & Qt::ItemIsEnabled) << row;
        // The next zone loaded gets the switches again.
        controller->setCurrentZone(channel, -1, -1);
        controller->setCurrentZone(channel, 0, -1);
        for (int row : c.rows)
            EXPECT_FALSE(tree->topLevelItem(row)->flags() & Qt::ItemIsEnabled) << row;
        box->setChecked(true);
        for (int row : c.rows)
            EXPECT_TRUE(tree->topLevelItem(row)->flags() & Qt::ItemIsEnabled) << row;
        EXPECT_TRUE(manager->updates().isEmpty());
    }
}

TEST_F(CameraDialogTest, ApplyReadsEveryTabIntoTheRecord)
{
    info.calibration.metric = false;
    info.advancedInfo.detectionPoint = 3;
    info.imageROI.x1 = 11;
    serve();
    auto dialog = makeDialog();
    auto spin = [&](const char* name, int value) { child<QSpinBox>(dialog.get(), name)->setValue(value); };
    auto tick = [&](const char* name, bool on) { child<QCheckBox>(dialog.get(), name)->setChecked(on); };
    child<QDoubleSpinBox>(dialog.get(), "heightSpinBox")->setValue(3.5);
    spin("tiltAngleSpinBox", 33);
    spin("fieldOfViewSpinBox", 44);
    child<QGroupBox>(dialog.get(), "tamperGroupBox")->setChecked(true);
    spin("tamperedDurationUntilAlarmSpinBox", 12);
    spin("tamperedScreenAreaSpinBox", 55);
    tick("supressAlarmOnLightsOnOffCheckBox", true);
    tick("peopleTrackingCheckBox", true);
    tick("abandonedObjectDetectionCheckBox", false);
    tick("countingLineCheckBox", false);
    tick("smokeAndFireDetectionCheckBox", true);
    tick("cameraShakeCancellationCheckBox", true);
    tick("heatmapCheckBox", false);
    spin("minimumTrackedObjectSizeSpinBox", 123456789);
    spin("stationaryObjectHoldOnTimeSpinBox", 90);
    spin("alarmRetriggerTimeSpinBox", 15);
    tick("grayscaleTransitionCheckBox", true);
    tick("filterRimCheckBox", true);
    dialog->applySettings();

    const QVcaUdpChannelInfo sent = manager->updates().value(0).channelInfo;
    for (const QVcaUdpChannelInfo& r : { info, sent }) {
        EXPECT_EQ(r.calibration.height, 350);
        EXPECT_EQ(r.calibration.tilt, 33);
        EXPECT_EQ(r.calibration.fov, 44);
        EXPECT_TRUE(r.calibration.metric);
        EXPECT_TRUE(r.tamperInfo.enabled);
        EXPECT_EQ(r.tamperInfo.alarmTimeout, 12);
        EXPECT_EQ(r.tamperInfo.areaThreshold, 55);
        EXPECT_TRUE(r.tamperInfo.lowLightEnabled);
        EXPECT_TRUE(r.advancedInfo.advTraEnabled);
        EXPECT_FALSE(r.advancedInfo.abObjEnabled);
        EXPECT_FALSE(r.advancedInfo.cntLineEnabled);
        EXPECT_TRUE(r.advancedInfo.smokeFireEnabled);
        EXPECT_TRUE(r.advancedInfo.cameraShakeCancellation);
        EXPECT_FALSE(r.advancedInfo.heatmapsEnabled);
        EXPECT_EQ(r.advancedInfo.minObjAreaPixels, 123456789);
        EXPECT_EQ(r.advancedInfo.secsToHoldOn, 90);
        EXPECT_EQ(r.advancedInfo.retriggerTime, 15);
        EXPECT_EQ(r.advancedInfo.detectionPoint, 3);
        EXPECT_TRUE(r.sceneChangeInfo.grayscaleTransitionDetection);
        EXPECT_TRUE(r.sceneChangeInfo.filterRimDetection);
        EXPECT_EQ(r.imageROI.x1, 11);
        EXPECT_EQ(r.videoChannel, 3);
        EXPECT_EQ(classNames(r.classes).size(), 4);
    }
}

TEST_F(CameraDialogTest, KeyboardFocusRunsThroughTheTabsInTheirOrder)
{
    serve();
    auto dialog = makeDialog();
    const QStringList order = { "tabWidget", "addZoneButton", "addLineButton", "removeZoneButton",
        "removeAllButton", "heightSpinBox", "tiltSlider", "tiltAngleSpinBox", "fovSlider",
        "fieldOfViewSpinBox", "classesComboBox", "addButton", "removeButton", "minAreaSpinBox",
        "maxAreaSpinBox", "minSpeedSpinBox", "maxSpeedSpinBox", "defaultClassesButton", "tamperGroupBox",
        "tamperedDurationUntilAlarmSpinBox", "tamperedScreenAreaSpinBox", "supressAlarmOnLightsOnOffCheckBox",
        "peopleTrackingCheckBox", "abandonedObjectDetectionCheckBox", "countingLineCheckBox",
        "smokeAndFireDetectionCheckBox", "cameraShakeCancellationCheckBox", "heatmapCheckBox",
        "minimumTrackedObjectSizeSpinBox", "stationaryObjectHoldOnTimeSpinBox", "alarmRetriggerTimeSpinBox",
        "automaticModeButton", "manualModeButton", "disabledModeButton", "changedTimeSpinBox",
        "changedImageAreaSpinBox", "grayscaleTransitionCheckBox", "filterRimCheckBox" };
    // The named widgets as the focus chain meets them, their inner widgets (spin box editors) skipped.
    QStringList met;
    QWidget* start = child<QWidget>(dialog.get(), "tabWidget");
    ASSERT_NE(start, nullptr);
    QWidget* w = start;
    do {
        if (order.contains(w->objectName()) && !met.contains(w->objectName()))
            met << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != start && met.size() < order.size());
    EXPECT_EQ(met, order);
}

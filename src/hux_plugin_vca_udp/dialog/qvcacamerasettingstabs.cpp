// The camera dialog's settings tabs: calibration, classification, tamper, advanced and scene change,
// their widgets, the slots behind them and their mapping to the channel record.

#include "dialog/qvcacameraconfigurationdialog.h"
#include "qhuxutils.h"

#include "editors/qvcazoneeditdialog.h"
#include "qvcaudpchannelcontroller.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// A box's decimal value times the unit's scale, truncated toward zero. The boxes show at most two
// decimals, so a nudge far below their resolution keeps binary error from dropping a unit (1.23 m
// times 100 is 122.99999... in binary and truncated to 122 cm).
qint32 truncateScaled(double value, int scale)
{
    const double scaled = value * scale;
    const double nudged = std::trunc(scaled + (scaled < 0 ? -1e-6 : 1e-6));
    if (!(nudged == nudged))
        return 0;
    if (nudged >= std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (nudged <= std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(nudged);
}

QSpinBox* spinBox(
    QWidget* parent, const char* name, int minimum, int maximum, const QString& suffix, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QCheckBox* checkBox(QWidget* parent, const char* name, bool checked, const QString& text = QString())
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

QFormLayout* growingForm(const char* name)
{
    auto* form = new QFormLayout;
    form->setObjectName(QString::fromLatin1(name));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

} // namespace

QList<QVcaUdpClass> QVcaCameraConfigurationDialog::defaultClasses()
{
    struct Row
    {
        const char* name;
        int minArea, maxArea, minSpeed, maxSpeed;
    };
    static const Row rows[] = {
        { QT_TR_NOOP("Person"), 5, 20, 0, 20 },
        { QT_TR_NOOP("Vehicle"), 40, 1000, 0, 200 },
        { QT_TR_NOOP("Clutter"), 0, 4, 0, 50 },
        { QT_TR_NOOP("Group of People"), 21, 39, 0, 20 },
    };
    QList<QVcaUdpClass> classes;
    for (const Row& row : rows) {
        QVcaUdpClass c;
        c.id = classes.size();
        c.name = tr(row.name);
        c.minArea = row.minArea;
        c.maxArea = row.maxArea;
        c.minSpeed = row.minSpeed;
        c.maxSpeed = row.maxSpeed;
        classes << c;
    }
    return classes;
}

void QVcaCameraConfigurationDialog::buildCalibrationTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("calibrationTab"));
    auto* layout = new QGridLayout(tab);
    layout->setObjectName(QStringLiteral("calibrationLayout"));

    m_calibrationView = makeVideoView(tab, QStringLiteral("vcaConfigWindow2"), 10001);
    if (m_calibrationView) {
        m_calibrationView->setMinimumSize(352, 288);
        layout->addWidget(m_calibrationView, 1, 0, 3, 1);
    }
    auto* picture = new QLabel(tab);
    picture->setObjectName(QStringLiteral("calibrationPictureLabel"));
    picture->setPixmap(QPixmap(QStringLiteral(":/images/camera_calibration.bmp")));
    picture->setMaximumWidth(310);
    layout->addWidget(picture, 1, 1);

    auto* widget = new QWidget(tab);
    widget->setObjectName(QStringLiteral("calibrationWidget"));
    auto* grid = new QGridLayout(widget);
    grid->setObjectName(QStringLiteral("gridLayout_5"));
    grid->setContentsMargins(1, 1, 1, 1);
    m_heightSpinBox = new QDoubleSpinBox(widget);
    m_heightSpinBox->setObjectName(QStringLiteral("heightSpinBox"));
    m_heightSpinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_heightSpinBox->setAccelerated(false);
    m_heightSpinBox->setDecimals(2);
    m_heightSpinBox->setRange(0.01, 1000);
    m_heightSpinBox->setSingleStep(0.25);
    m_heightSpinBox->setSuffix(QStringLiteral(" m"));
    m_heightSpinBox->setValue(10);
    grid->addWidget(label(widget, "heightLabel", tr("Height:")), 0, 0);
    grid->addWidget(m_heightSpinBox, 0, 1, 1, 2);

    auto slider = [widget](const char* name, int minimum, int maximum) {
        auto* s = new QSlider(Qt::Horizontal, widget);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(minimum, maximum);
        return s;
    };
    auto angleBox = [widget](const char* name, int value) {
        QSpinBox* box = spinBox(widget, name, 1, 360, QStringLiteral("º"), value);
        box->setWrapping(true);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        return box;
    };
    m_tiltSlider = slider("tiltSlider", 1, 120);
    m_tiltAngleSpinBox = angleBox("tiltAngleSpinBox", 30);
    grid->addWidget(label(widget, "tiltAngleLabel", tr("Tilt Angle:")), 1, 0);
    grid->addWidget(m_tiltSlider, 1, 1);
    grid->addWidget(m_tiltAngleSpinBox, 1, 2);
    m_fovSlider = slider("fovSlider", 5, 150);
    m_fieldOfViewSpinBox = angleBox("fieldOfViewSpinBox", 40);
    grid->addWidget(label(widget, "fieldOfViewLabel", tr("Field of View:")), 2, 0);
    grid->addWidget(m_fovSlider, 2, 1);
    grid->addWidget(m_fieldOfViewSpinBox, 2, 2);
    layout->addWidget(widget, 2, 1);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 1);

    m_tabWidget->addTab(tab, tr("Calibration"));
}

void QVcaCameraConfigurationDialog::buildClassificationTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("classificationTab"));
    auto* layout = new QGridLayout(tab);
    layout->setObjectName(QStringLiteral("classificationLayout"));

    auto* addRemove = new QWidget(tab);
    addRemove->setObjectName(QStringLiteral("addRemoveClassWidget"));
    auto* row = new QHBoxLayout(addRemove);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_classesComboBox = new QComboBox(addRemove);
    m_classesComboBox->setObjectName(QStringLiteral("classesComboBox"));
    m_classesComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    row->addWidget(m_classesComboBox);
    auto tool = [addRemove, row](const char* name, const QString& text, const char* icon) {
        auto* b = new QToolButton(addRemove);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(QIcon(QString::fromLatin1(icon)));
        b->setText(text);
        b->setToolTip(text);
        row->addWidget(b);
        return b;
    };
    m_addButton = tool("addButton", tr("Add classifier"), ":/icons/add.png");
    m_removeButton = tool("removeButton", tr("Remove classifier"), ":/icons/delete.png");
    layout->addWidget(addRemove, 1, 0);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);

    auto* params = new QWidget(tab);
    params->setObjectName(QStringLiteral("classParamsWidget"));
    QFormLayout* form = growingForm("formLayout_4");
    params->setLayout(form);
    auto area = [params](const char* name) {
        auto* box = new QDoubleSpinBox(params);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, 9999.99);
        box->setDecimals(2);
        box->setSingleStep(1);
        box->setSuffix(QStringLiteral(" m²"));
        return box;
    };
    m_minAreaSpinBox = area("minAreaSpinBox");
    m_maxAreaSpinBox = area("maxAreaSpinBox");
    m_minSpeedSpinBox = spinBox(params, "minSpeedSpinBox", 0, 9999, QStringLiteral(" km/h"), 0);
    m_maxSpeedSpinBox = spinBox(params, "maxSpeedSpinBox", 0, 9999, QStringLiteral(" km/h"), 0);
    form->addRow(label(params, "minAreaLabel", tr("Minimum area:")), m_minAreaSpinBox);
    form->addRow(label(params, "maxAreaLabel", tr("Maximum area:")), m_maxAreaSpinBox);
    form->addRow(label(params, "minSpeedLabel", tr("Minimum speed:")), m_minSpeedSpinBox);
    form->addRow(label(params, "maxSpeedLabel", tr("Maximum speed:")), m_maxSpeedSpinBox);
    layout->addWidget(params, 2, 0);

    m_defaultClassesButton = new QPushButton(tr("Restore defaults"), tab);
    m_defaultClassesButton->setObjectName(QStringLiteral("defaultClassesButton"));
    layout->addWidget(m_defaultClassesButton, 3, 0);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);

    m_tabWidget->addTab(tab, tr("Classification"));
}

void QVcaCameraConfigurationDialog::buildTamperTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tamperTab"));
    auto* layout = new QGridLayout(tab);
    layout->setObjectName(QStringLiteral("gridLayout_2"));
    m_tamperGroupBox = new QGroupBox(tr("Enable tamper detection"), tab);
    m_tamperGroupBox->setObjectName(QStringLiteral("tamperGroupBox"));
    m_tamperGroupBox->setCheckable(true);
    m_tamperGroupBox->setChecked(false);
    QFormLayout* form = growingForm("tamperGroupBoxLayout");
    m_tamperGroupBox->setLayout(form);
    QWidget* box = m_tamperGroupBox;
    m_tamperedDurationSpinBox
        = spinBox(box, "tamperedDurationUntilAlarmSpinBox", 0, 9999, QStringLiteral(" s"), 20);
    m_tamperedAreaSpinBox = spinBox(box, "tamperedScreenAreaSpinBox", 0, 100, QStringLiteral(" %"), 40);
    m_supressAlarmCheckBox = checkBox(box, "supressAlarmOnLightsOnOffCheckBox", false);
    form->addRow(label(box, "tamperedDurationUntilAlarmLabel", tr("Tampered duration until alarm:")),
        m_tamperedDurationSpinBox);
    form->addRow(label(box, "tamperedScreenAreaLabel", tr("Tampered screen area:")), m_tamperedAreaSpinBox);
    form->addRow(label(box, "supressAlarmOnLightsOnOffLabel", tr("Supress alarm on lights on/off")),
        m_supressAlarmCheckBox);
    layout->addWidget(m_tamperGroupBox, 0, 0);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    m_tabWidget->addTab(tab, tr("Tamper detection"));
}

void QVcaCameraConfigurationDialog::buildAdvancedTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("advancedTab"));
    auto* layout = new QGridLayout(tab);
    layout->setObjectName(QStringLiteral("gridLayout_3"));
    QFormLayout* form = growingForm("formLayout_2");
    m_peopleTrackingCheckBox = checkBox(tab, "peopleTrackingCheckBox", false);
    m_abandonedObjectCheckBox = checkBox(tab, "abandonedObjectDetectionCheckBox", true);
    m_countingLineCheckBox = checkBox(tab, "countingLineCheckBox", true);
    m_smokeAndFireCheckBox = checkBox(tab, "smokeAndFireDetectionCheckBox", false);
    m_cameraShakeCheckBox = checkBox(tab, "cameraShakeCancellationCheckBox", false);
    m_heatmapCheckBox = checkBox(tab, "heatmapCheckBox", false);
    const int big = 999999999;
    m_minimumObjectSizeSpinBox
        = spinBox(tab, "minimumTrackedObjectSizeSpinBox", 0, big, QStringLiteral(" pixels"), 10);
    m_holdOnTimeSpinBox = spinBox(tab, "stationaryObjectHoldOnTimeSpinBox", 0, big, QStringLiteral(" s"), 60);
    m_retriggerTimeSpinBox = spinBox(tab, "alarmRetriggerTimeSpinBox", 0, big, QStringLiteral(" s"), 0);
    form->addRow(label(tab, "peopleTrackingLabel", tr("People tracking")), m_peopleTrackingCheckBox);
    form->addRow(label(tab, "abandonedObjectDetectionLabel", tr("Abandoned/removed object detection")),
        m_abandonedObjectCheckBox);
    form->addRow(label(tab, "countingLineLabel", tr("Counting line")), m_countingLineCheckBox);
    form->addRow(
        label(tab, "smokeAndFireDetectionLabel", tr("Smoke and fire detection")), m_smokeAndFireCheckBox);
    form->addRow(
        label(tab, "cameraShakeCancellationLabel", tr("Camera shake cancellation")), m_cameraShakeCheckBox);
    form->addRow(label(tab, "label", tr("Generate motion heatmaps")), m_heatmapCheckBox);
    form->addRow(label(tab, "minimumTrackedObjectSizeLabel", tr("Minimum tracked object size:")),
        m_minimumObjectSizeSpinBox);
    form->addRow(label(tab, "stationaryObjectHoldOnTimeLabel", tr("Stationary object hold on time:")),
        m_holdOnTimeSpinBox);
    form->addRow(label(tab, "alarmRetriggerTimeLabel", tr("Alarm retrigger time:")), m_retriggerTimeSpinBox);
    layout->addLayout(form, 0, 0);
    layout->addItem(new QSpacerItem(561, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    layout->addItem(new QSpacerItem(20, 424, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    m_tabWidget->addTab(tab, tr("Advanced"));
}

void QVcaCameraConfigurationDialog::buildSceneChangeTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("sceneChangeTab"));
    auto* layout = new QGridLayout(tab);
    layout->setObjectName(QStringLiteral("gridLayout_4"));

    auto* modeBox = new QGroupBox(tr("Mode"), tab);
    modeBox->setObjectName(QStringLiteral("sceneChangeModeBox"));
    auto* modes = new QHBoxLayout(modeBox);
    modes->setObjectName(QStringLiteral("sceneChangeModelLayout"));
    auto radio = [modeBox, modes](const char* name, const QString& text) {
        auto* b = new QRadioButton(text, modeBox);
        b->setObjectName(QString::fromLatin1(name));
        modes->addWidget(b);
        return b;
    };
    m_automaticModeButton = radio("automaticModeButton", tr("Automatic"));
    m_manualModeButton = radio("manualModeButton", tr("Manual"));
    m_disabledModeButton = radio("disabledModeButton", tr("Disabled"));
    m_automaticModeButton->setChecked(true);
    m_sceneChangeModeGroup = new QButtonGroup(this);
    m_sceneChangeModeGroup->setObjectName(QStringLiteral("sceneChangeModeButtonGroup"));
    m_sceneChangeModeGroup->setExclusive(true);
    m_sceneChangeModeGroup->addButton(m_automaticModeButton);
    m_sceneChangeModeGroup->addButton(m_manualModeButton);
    m_sceneChangeModeGroup->addButton(m_disabledModeButton);
    layout->addWidget(modeBox, 0, 0);
    layout->addItem(new QSpacerItem(618, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);

    m_sceneChangeManualBox = new QGroupBox(tr("Manual mode settings"), tab);
    m_sceneChangeManualBox->setObjectName(QStringLiteral("sceneChangeManualBox"));
    auto* manual = new QFormLayout;
    manual->setObjectName(QStringLiteral("manualModeSettingsLayout"));
    m_sceneChangeManualBox->setLayout(manual);
    QWidget* mbox = m_sceneChangeManualBox;
    m_changedTimeSpinBox = spinBox(mbox, "changedTimeSpinBox", 0, 999999999, QStringLiteral(" s"), 1);
    m_changedAreaSpinBox = spinBox(mbox, "changedImageAreaSpinBox", 0, 100, QStringLiteral(" %"), 50);
    manual->addRow(label(mbox, "changedTimeLabel", tr("Changed time:")), m_changedTimeSpinBox);
    manual->addRow(label(mbox, "changedImageAreaLabel", tr("Changed image area:")), m_changedAreaSpinBox);
    layout->addWidget(m_sceneChangeManualBox, 1, 0);

    m_irCutFilterBox = new QGroupBox(tr("IR cut filter detection"), tab);
    m_irCutFilterBox->setObjectName(QStringLiteral("sceneChangeIRCutFilterBox"));
    auto* ir = new QVBoxLayout(m_irCutFilterBox);
    ir->setObjectName(QStringLiteral("iRCutFilterLayout"));
    m_grayscaleCheckBox = checkBox(
        m_irCutFilterBox, "grayscaleTransitionCheckBox", false, tr("Enable grayscale transition detection"));
    m_filterRimCheckBox
        = checkBox(m_irCutFilterBox, "filterRimCheckBox", false, tr("Enable filter rim detection"));
    ir->addWidget(m_grayscaleCheckBox);
    ir->addWidget(m_filterRimCheckBox);
    layout->addWidget(m_irCutFilterBox, 2, 0);
    layout->addItem(new QSpacerItem(20, 252, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

    m_tabWidget->addTab(tab, tr("Scene change detection"));
}

void QVcaCameraConfigurationDialog::setFocusOrder()
{
    const QList<QWidget*> order = { m_tabWidget, m_addZoneButton, m_addLineButton, m_removeZoneButton,
        m_removeAllButton, m_heightSpinBox, m_tiltSlider, m_tiltAngleSpinBox, m_fovSlider,
        m_fieldOfViewSpinBox, m_classesComboBox, m_addButton, m_removeButton, m_minAreaSpinBox,
        m_maxAreaSpinBox, m_minSpeedSpinBox, m_maxSpeedSpinBox, m_defaultClassesButton, m_tamperGroupBox,
        m_tamperedDurationSpinBox, m_tamperedAreaSpinBox, m_supressAlarmCheckBox, m_peopleTrackingCheckBox,
        m_abandonedObjectCheckBox, m_countingLineCheckBox, m_smokeAndFireCheckBox, m_cameraShakeCheckBox,
        m_heatmapCheckBox, m_minimumObjectSizeSpinBox, m_holdOnTimeSpinBox, m_retriggerTimeSpinBox,
        m_automaticModeButton, m_manualModeButton, m_disabledModeButton, m_changedTimeSpinBox,
        m_changedAreaSpinBox, m_grayscaleCheckBox, m_filterRimCheckBox };
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void QVcaCameraConfigurationDialog::connectSettingsWidgets()
{
    using D = QVcaCameraConfigurationDialog;
    connect(m_addButton, &QToolButton::clicked, this, &D::addClass);
    connect(m_removeButton, &QToolButton::clicked, this, &D::removeClass);
    connect(
        m_classesComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &D::classIndexChanged);
    connect(m_minAreaSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &D::minAreaChanged);
    connect(m_maxAreaSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &D::maxAreaChanged);
    connect(m_minSpeedSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &D::minSpeedChanged);
    connect(m_maxSpeedSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &D::maxSpeedChanged);
    connect(m_defaultClassesButton, &QPushButton::clicked, this, &D::restoreDefaultClasses);
    connect(m_heightSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
        &D::calibrationHeightChanged);
    connect(
        m_tiltAngleSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &D::calibrationTiltChanged);
    connect(m_tiltSlider, &QSlider::valueChanged, this, &D::calibrationTiltChanged);
    connect(
        m_fieldOfViewSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &D::calibrationFovChanged);
    connect(m_fovSlider, &QSlider::valueChanged, this, &D::calibrationFovChanged);
    connect(m_peopleTrackingCheckBox, &QCheckBox::toggled, m_zoneEditWidget,
        &QVcaZoneEditDialog::setColorFilterEnabled);
    connect(m_abandonedObjectCheckBox, &QCheckBox::toggled, m_zoneEditWidget,
        &QVcaZoneEditDialog::setAbandonedObjectEnabled);
    connect(m_countingLineCheckBox, &QCheckBox::toggled, m_zoneEditWidget,
        &QVcaZoneEditDialog::setCountingLineEnabled);
    connect(m_smokeAndFireCheckBox, &QCheckBox::toggled, m_zoneEditWidget,
        &QVcaZoneEditDialog::setSmokeFireEnabled);
}

void QVcaCameraConfigurationDialog::loadSettingsWidgets()
{
    updateCalibrationWidgets();
    updateClassesComboBox();
    m_tamperGroupBox->setChecked(m_tamper.enabled);
    m_tamperedDurationSpinBox->setValue(m_tamper.alarmTimeout);
    m_tamperedAreaSpinBox->setValue(m_tamper.areaThreshold);
    m_supressAlarmCheckBox->setChecked(m_tamper.lowLightEnabled);
    loadAdvancedSettings();
    loadSceneChangeSettings();
}

void QVcaCameraConfigurationDialog::updateCalibrationWidgets()
{
    const QSignalBlocker b1(m_heightSpinBox), b2(m_tiltAngleSpinBox), b3(m_tiltSlider),
        b4(m_fieldOfViewSpinBox), b5(m_fovSlider);
    m_heightSpinBox->setValue(m_calibration.height / 100.0);
    m_tiltAngleSpinBox->setValue(m_calibration.tilt);
    m_tiltSlider->setValue(m_calibration.tilt);
    m_fieldOfViewSpinBox->setValue(m_calibration.fov);
    m_fovSlider->setValue(m_calibration.fov);
}

void QVcaCameraConfigurationDialog::updateClassesComboBox()
{
    m_classesComboBox->clear();
    for (const QVcaUdpClass& c : m_classes)
        m_classesComboBox->addItem(c.name);
    // An empty list reports no index change after clear(): show the zeros explicitly.
    if (m_classes.isEmpty())
        classIndexChanged(-1);
}

void QVcaCameraConfigurationDialog::loadAdvancedSettings()
{
    m_peopleTrackingCheckBox->setChecked(m_advanced.advTraEnabled);
    m_abandonedObjectCheckBox->setChecked(m_advanced.abObjEnabled);
    m_countingLineCheckBox->setChecked(m_advanced.cntLineEnabled);
    m_smokeAndFireCheckBox->setChecked(m_advanced.smokeFireEnabled);
    m_cameraShakeCheckBox->setChecked(m_advanced.cameraShakeCancellation);
    m_heatmapCheckBox->setChecked(m_advanced.heatmapsEnabled);
    m_minimumObjectSizeSpinBox->setValue(m_advanced.minObjAreaPixels);
    m_holdOnTimeSpinBox->setValue(m_advanced.secsToHoldOn);
    m_retriggerTimeSpinBox->setValue(m_advanced.retriggerTime);
}

void QVcaCameraConfigurationDialog::loadSceneChangeSettings()
{
    m_sceneChangeModeGroup->setId(m_disabledModeButton, 0);
    m_sceneChangeModeGroup->setId(m_automaticModeButton, 1);
    m_sceneChangeModeGroup->setId(m_manualModeButton, 2);
    if (QAbstractButton* button = m_sceneChangeModeGroup->button(m_sceneChange.mode)) {
        button->setChecked(true);
    } else {
        // A mode without a button selects none; Apply then keeps that mode.
        m_sceneChangeModeGroup->setExclusive(false);
        for (QAbstractButton* b : m_sceneChangeModeGroup->buttons())
            b->setChecked(false);
        m_sceneChangeModeGroup->setExclusive(true);
    }
    m_changedTimeSpinBox->setValue(m_sceneChange.manualChangedTime);
    m_changedAreaSpinBox->setValue(m_sceneChange.manualChangedArea);
    m_grayscaleCheckBox->setChecked(m_sceneChange.grayscaleTransitionDetection);
    m_filterRimCheckBox->setChecked(m_sceneChange.filterRimDetection);
    sceneChangeButtonClicked(m_sceneChange.mode);
}

void QVcaCameraConfigurationDialog::sceneChangeButtonClicked(int id)
{
    m_sceneChangeManualBox->setEnabled(id == 2);
    m_irCutFilterBox->setEnabled(id != 0);
}

void QVcaCameraConfigurationDialog::calibrationHeightChanged(double value)
{
    m_calibration.height = truncateScaled(value, 100);
    if (m_controller)
        m_controller->setCalibration(m_videoChannel, m_calibration);
}

void QVcaCameraConfigurationDialog::calibrationTiltChanged(int value)
{
    m_calibration.tilt = value;
    if (m_controller)
        m_controller->setCalibration(m_videoChannel, m_calibration);
    const QSignalBlocker b1(m_tiltAngleSpinBox), b2(m_tiltSlider);
    m_tiltAngleSpinBox->setValue(m_calibration.tilt);
    m_tiltSlider->setValue(m_calibration.tilt);
}

void QVcaCameraConfigurationDialog::calibrationFovChanged(int value)
{
    m_calibration.fov = value;
    if (m_controller)
        m_controller->setCalibration(m_videoChannel, m_calibration);
    const QSignalBlocker b1(m_fieldOfViewSpinBox), b2(m_fovSlider);
    m_fieldOfViewSpinBox->setValue(m_calibration.fov);
    m_fovSlider->setValue(m_calibration.fov);
}

void QVcaCameraConfigurationDialog::calibrationChanged(const QString& videoChannel)
{
    if (videoChannel != m_videoChannel || !m_controller)
        return;
    m_calibration = m_controller->calibration(m_videoChannel);
    updateCalibrationWidgets();
}

void QVcaCameraConfigurationDialog::classIndexChanged(int index)
{
    const bool valid = index >= 0 && index < m_classes.size();
    const QSignalBlocker b1(m_minAreaSpinBox), b2(m_maxAreaSpinBox), b3(m_minSpeedSpinBox),
        b4(m_maxSpeedSpinBox);
    m_minAreaSpinBox->setValue(valid ? m_classes.at(index).minArea / 10.0 : 0);
    m_maxAreaSpinBox->setValue(valid ? m_classes.at(index).maxArea / 10.0 : 0);
    m_minSpeedSpinBox->setValue(valid ? m_classes.at(index).minSpeed : 0);
    m_maxSpeedSpinBox->setValue(valid ? m_classes.at(index).maxSpeed : 0);
}

void QVcaCameraConfigurationDialog::minAreaChanged(double value)
{
    const int index = m_classesComboBox->currentIndex();
    if (index >= 0 && index < m_classes.size())
        m_classes[index].minArea = truncateScaled(value, 10);
}

void QVcaCameraConfigurationDialog::maxAreaChanged(double value)
{
    const int index = m_classesComboBox->currentIndex();
    if (index >= 0 && index < m_classes.size())
        m_classes[index].maxArea = truncateScaled(value, 10);
}

void QVcaCameraConfigurationDialog::minSpeedChanged(int value)
{
    const int index = m_classesComboBox->currentIndex();
    if (index >= 0 && index < m_classes.size())
        m_classes[index].minSpeed = value;
}

void QVcaCameraConfigurationDialog::maxSpeedChanged(int value)
{
    const int index = m_classesComboBox->currentIndex();
    if (index >= 0 && index < m_classes.size())
        m_classes[index].maxSpeed = value;
}

void QVcaCameraConfigurationDialog::addClass()
{
    if (m_classes.size() >= MaxClasses) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("VCA"),
            tr("Maximum number of supported VCA classes is used."), QMessageBox::Ok);
        return;
    }
    const QString name = QModalPrompts::getText(this, tr("Add object"), tr("Name:"));
    if (name.isEmpty())
        return;
    QVcaUdpClass c;
    c.id = m_classes.size();
    c.name = name;
    c.minArea = 0;
    c.maxArea = 200;
    c.minSpeed = 0;
    c.maxSpeed = 200;
    m_classes << c;
    updateClassesComboBox();
    m_classesComboBox->setCurrentIndex(m_classes.size() - 1);
}

void QVcaCameraConfigurationDialog::removeClass()
{
    const int index = m_classesComboBox->currentIndex();
    if (index < 0 || index >= m_classes.size())
        return;
    m_classes.removeAt(index);
    for (int i = 0; i < m_classes.size(); ++i)
        m_classes[i].id = i;
    updateClassesComboBox();
}

void QVcaCameraConfigurationDialog::restoreDefaultClasses()
{
    m_classes = defaultClasses();
    updateClassesComboBox();
}

void QVcaCameraConfigurationDialog::readSettingsWidgets()
{
    m_calibration.height = truncateScaled(m_heightSpinBox->value(), 100);
    m_calibration.tilt = m_tiltAngleSpinBox->value();
    m_calibration.fov = m_fieldOfViewSpinBox->value();
    m_calibration.metric = true;

    m_tamper.enabled = m_tamperGroupBox->isChecked();
    m_tamper.alarmTimeout = m_tamperedDurationSpinBox->value();
    m_tamper.areaThreshold = m_tamperedAreaSpinBox->value();
    m_tamper.lowLightEnabled = m_supressAlarmCheckBox->isChecked();

    m_advanced.advTraEnabled = m_peopleTrackingCheckBox->isChecked();
    m_advanced.abObjEnabled = m_abandonedObjectCheckBox->isChecked();
    m_advanced.cntLineEnabled = m_countingLineCheckBox->isChecked();
    m_advanced.smokeFireEnabled = m_smokeAndFireCheckBox->isChecked();
    m_advanced.cameraShakeCancellation = m_cameraShakeCheckBox->isChecked();
    m_advanced.heatmapsEnabled = m_heatmapCheckBox->isChecked();
    m_advanced.minObjAreaPixels = m_minimumObjectSizeSpinBox->value();
    m_advanced.secsToHoldOn = m_holdOnTimeSpinBox->value();
    m_advanced.retriggerTime = m_retriggerTimeSpinBox->value();

    if (m_disabledModeButton->isChecked()) {
        m_sceneChange.mode = 0;
    } else if (m_manualModeButton->isChecked()) {
        m_sceneChange.mode = 2;
        m_sceneChange.manualChangedTime = m_changedTimeSpinBox->value();
        m_sceneChange.manualChangedArea = m_changedAreaSpinBox->value();
    } else if (m_automaticModeButton->isChecked()) {
        m_sceneChange.mode = 1;
    }
    m_sceneChange.grayscaleTransitionDetection = m_grayscaleCheckBox->isChecked();
    m_sceneChange.filterRimDetection = m_filterRimCheckBox->isChecked();
}

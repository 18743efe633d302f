#pragma once

#include "vca/qvcachannelmessages.h"

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

class HuxInterface;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QVcaUdpChannelController;
class QVcaZoneEditDialog;

// The modal configuration of one UDP analytics camera channel: zones and lines drawn on the live
// picture with their rules, calibration, object classes, tamper, advanced switches and scene change.
// Zones and rules live in the channel controller's copy (the zone layer edits the same copy); the
// rest in the dialog's own copies, written into the caller's record by Apply or OK. While it exists
// the dialog takes the input context, the channel's zoom and the aspect-ratio flag over, and gives
// them back when destroyed.
class QVcaCameraConfigurationDialog : public QDialog
{
    Q_OBJECT

public:
    static const int MaxZones = 40;
    static const int MaxClasses = 20;

    QVcaCameraConfigurationDialog(QVcaUdpChannelController* controller, HuxInterface* app,
        const QString& videoChannel, QVcaUdpChannelInfo* channelInfo, QWidget* parent = nullptr);
    ~QVcaCameraConfigurationDialog() override;

    // Runs the dialog over the record; true when it ended accepted (the view's configurator).
    static bool configure(QVcaUdpChannelController* controller, HuxInterface* app,
        const QString& videoChannel, QVcaUdpChannelInfo& info, QWidget* parent);

    // The four classes a channel starts with and "Restore defaults" gives back.
    static QList<QVcaUdpClass> defaultClasses();

    QString videoChannel() const { return m_videoChannel; }
    QList<QVcaUdpClass> classes() const { return m_classes; }
    QVcaUdpCalibration workingCalibration() const { return m_calibration; }
    QVcaZoneEditDialog* zoneEditor() const { return m_zoneEditWidget; }
    QWidget* zonesView() const { return m_zonesView; }
    QWidget* calibrationView() const { return m_calibrationView; }
    // Whether the last Apply reached the analytics manager.
    bool lastSaveSucceeded() const { return m_lastSaveSucceeded; }

    // The zone menu of showZoneMenu, filled but not run; the caller owns it.
    QMenu* makeZoneMenu();
    // What choosing an entry of that menu does (null: nothing chosen).
    void zoneMenuChosen(QAction* action);

public slots:
    void accept() override;
    void saveEditedZoneChanges();
    void restoreDefaultClasses();
    void addClass();
    void removeClass();
    void classIndexChanged(int index);
    void minAreaChanged(double value);
    void maxAreaChanged(double value);
    void minSpeedChanged(int value);
    void maxSpeedChanged(int value);
    void calibrationHeightChanged(double value);
    void calibrationTiltChanged(int value);
    void calibrationFovChanged(int value);
    void currentZoneChanged(const QString& videoChannel, int zoneId);
    void calibrationChanged(const QString& videoChannel);
    void addZone();
    void addLine();
    void removeZone();
    void removeAll();
    void sceneChangeButtonClicked(int id);
    void applySettings();
    void showZoneMenu(const QPoint& pos);
    void removeVertex();

private:
    void buildForm();
    void buildZonesTab();
    void buildCalibrationTab();
    void buildClassificationTab();
    void buildTamperTab();
    void buildAdvancedTab();
    void buildSceneChangeTab();
    void setFocusOrder();
    // A grid layout view "WindowMainView" of the channel in a window state of its own.
    QWidget* makeVideoView(QWidget* parent, const QString& window, int editingLayer);
    void connectSettingsWidgets();
    void loadSettingsWidgets();
    void updateCalibrationWidgets();
    void updateClassesComboBox();
    void loadAdvancedSettings();
    void loadSceneChangeSettings();
    void readSettingsWidgets();
    void addShape(bool polygon);

    QVcaUdpChannelController* m_controller = nullptr;
    HuxInterface* m_app = nullptr;
    QString m_videoChannel;
    QVcaUdpChannelInfo* m_channelInfo = nullptr;

    QVcaUdpCalibration m_calibration;
    QList<QVcaUdpClass> m_classes;
    QVcaUdpTamperInfo m_tamper;
    QVcaUdpAdvancedInfo m_advanced;
    QVcaUdpSceneChangeInfo m_sceneChange;

    // Display state given back by the destructor.
    int m_savedInputContext = 0;
    bool m_savedKeepAspectRatio = false;
    bool m_hadVideoFactory = false;
    QRect m_savedZoom;
    bool m_lastSaveSucceeded = true;

    QTabWidget* m_tabWidget = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    QWidget* m_zonesView = nullptr;
    QWidget* m_calibrationView = nullptr;
    QVcaZoneEditDialog* m_zoneEditWidget = nullptr;
    QPushButton* m_addZoneButton = nullptr;
    QPushButton* m_addLineButton = nullptr;
    QPushButton* m_removeZoneButton = nullptr;
    QPushButton* m_removeAllButton = nullptr;

    QDoubleSpinBox* m_heightSpinBox = nullptr;
    QSlider* m_tiltSlider = nullptr;
    QSpinBox* m_tiltAngleSpinBox = nullptr;
    QSlider* m_fovSlider = nullptr;
    QSpinBox* m_fieldOfViewSpinBox = nullptr;

    QComboBox* m_classesComboBox = nullptr;
    QToolButton* m_addButton = nullptr;
    QToolButton* m_removeButton = nullptr;
    QDoubleSpinBox* m_minAreaSpinBox = nullptr;
    QDoubleSpinBox* m_maxAreaSpinBox = nullptr;
    QSpinBox* m_minSpeedSpinBox = nullptr;
    QSpinBox* m_maxSpeedSpinBox = nullptr;
    QPushButton* m_defaultClassesButton = nullptr;

    QGroupBox* m_tamperGroupBox = nullptr;
    QSpinBox* m_tamperedDurationSpinBox = nullptr;
    QSpinBox* m_tamperedAreaSpinBox = nullptr;
    QCheckBox* m_supressAlarmCheckBox = nullptr;

    QCheckBox* m_peopleTrackingCheckBox = nullptr;
    QCheckBox* m_abandonedObjectCheckBox = nullptr;
    QCheckBox* m_countingLineCheckBox = nullptr;
    QCheckBox* m_smokeAndFireCheckBox = nullptr;
    QCheckBox* m_cameraShakeCheckBox = nullptr;
    QCheckBox* m_heatmapCheckBox = nullptr;
    QSpinBox* m_minimumObjectSizeSpinBox = nullptr;
    QSpinBox* m_holdOnTimeSpinBox = nullptr;
    QSpinBox* m_retriggerTimeSpinBox = nullptr;

    QButtonGroup* m_sceneChangeModeGroup = nullptr;
    QRadioButton* m_automaticModeButton = nullptr;
    QRadioButton* m_manualModeButton = nullptr;
    QRadioButton* m_disabledModeButton = nullptr;
    QGroupBox* m_sceneChangeManualBox = nullptr;
    QSpinBox* m_changedTimeSpinBox = nullptr;
    QSpinBox* m_changedAreaSpinBox = nullptr;
    QGroupBox* m_irCutFilterBox = nullptr;
    QCheckBox* m_grayscaleCheckBox = nullptr;
    QCheckBox* m_filterRimCheckBox = nullptr;
};

#pragma once

#include "qcontextdata.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class JoystickInterface;
class JoystickManagerInterface;
class LocalSettingsInterface;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

// "Joysticks & controllers": one of the joystick manager's devices, its axes and buttons live, and
// the actions bound to the X/Y stick, each axis and each button. Everything is stored by the
// manager; a cell shows what the manager holds after an edit, so a refused action keeps the old one.
class QJoystickConfigView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int AxisRows = 6;
    static constexpr int ButtonRows = 32;
    // Modal dialogs are run through this (tests answer them); the default runs exec().
    using DialogRunner = int (*)(QDialog* dialog);
    static void setDialogRunner(DialogRunner runner);

    QJoystickConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData& context, QWidget* parent = nullptr);
    ~QJoystickConfigView() override;

    QComboBox* joystickComboBox() const { return m_combo; }
    QPushButton* systemConfigButton() const { return m_systemButton; }
    QTableWidget* axisTable() const { return m_axisTable; }
    QTableWidget* buttonTable() const { return m_buttonTable; }
    QFrame* testArea() const { return m_testArea; }
    QLabel* testPoint() const { return m_testPoint; }
    QString currentId() const { return m_currentId; }
    // The control-panel program and its arguments ("joystick.controlPanel"); empty when not on PATH.
    QString controlPanel() const { return m_controlPanel; }
    QStringList controlPanelArguments() const { return m_controlPanelArguments; }

public slots:
    void updateJoystickList();
    void setCurrentJoystick(int index);
    void setCurrentJoystick(const QString& id);
    void xyPositionChanged(const QString& id, int x, int y);
    void axisPositionChanged(const QString& id, int axis, int position);
    void buttonStateChanged(const QString& id, int button, bool pressed);
    void systemConfiguration();
    void editAxis(int row, int column);
    void editButton(int row);

private:
    JoystickInterface* device() const;
    void fillAxisAction(int axis);
    void fillXyAction();
    void fillButtonAction(int button);
    void placePointer(int x, int y);

    HuxInterface* m_app = nullptr;
    JoystickManagerInterface* m_manager = nullptr;
    QString m_currentId;
    QPointer<QObject> m_connected;
    QComboBox* m_combo = nullptr;
    QPushButton* m_systemButton = nullptr;
    QTableWidget* m_axisTable = nullptr;
    QTableWidget* m_buttonTable = nullptr;
    QFrame* m_testArea = nullptr;
    QLabel* m_testPoint = nullptr;
    QString m_controlPanel;
    QStringList m_controlPanelArguments;
};

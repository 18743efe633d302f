#pragma once

#include <QtWidgets/QDialog>

class QCheckBox;
class QLineEdit;
class QSlider;

// The settings of one joystick axis: scale (tenths, 0..20), dead zone (percent, 0..20), resolution
// (0..30) and inversion. The view reads the sliders and the box once the dialog is accepted; a
// stored value beyond a slider's range shows (and is stored back) as the slider's end.
class QJoystickAxisConfigDialog : public QDialog
{
    Q_OBJECT

public:
    QJoystickAxisConfigDialog(QWidget* parent, int scale, int deadZone, int resolution, bool invert);

    int scale() const;
    int deadZone() const;
    int resolution() const;
    bool invert() const;

    QSlider* scaleSlider() const { return m_scaleSlider; }
    QSlider* deadZoneSlider() const { return m_deadZoneSlider; }
    QSlider* resolutionSlider() const { return m_resolutionSlider; }
    QLineEdit* scaleLabel() const { return m_scaleLabel; }
    QLineEdit* deadZoneLabel() const { return m_deadZoneLabel; }
    QLineEdit* resolutionLabel() const { return m_resolutionLabel; }
    QCheckBox* invertCheckBox() const { return m_invertCheckBox; }

public slots:
    void scaleChanged(int value);
    void deadZoneChanged(int value);
    void resolutionChanged(int value);

private:
    QSlider* m_scaleSlider = nullptr;
    QSlider* m_deadZoneSlider = nullptr;
    QSlider* m_resolutionSlider = nullptr;
    QLineEdit* m_scaleLabel = nullptr;
    QLineEdit* m_deadZoneLabel = nullptr;
    QLineEdit* m_resolutionLabel = nullptr;
    QCheckBox* m_invertCheckBox = nullptr;
};

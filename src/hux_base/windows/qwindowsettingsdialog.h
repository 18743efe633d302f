#pragma once

#include "windows/qwindowsettings.h"

#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The properties of one start-up window: its title, and whether it is locked full screen on a
// chosen monitor.
class QWindowSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    QWindowSettingsDialog(const QWindowSettings& settings, QWidget* parent = nullptr);

    // The entry with the dialog's title, lock flag and monitor.
    QWindowSettings windowSettings() const;

    // Where a monitor's number is shown: the centre of its screen.
    static QPoint monitorPosition(int monitor);

public slots:
    void showMonitor(int monitor);
    void showCurrentMonitor();

private:
    QWindowSettings m_settings;
    QLineEdit* m_title = nullptr;
    QCheckBox* m_lock = nullptr;
    QComboBox* m_monitor = nullptr;
};

class HuxInterface;
class QLabel;

// The product's branding, the program version and the architecture.
class QAboutDialog : public QDialog
{
    Q_OBJECT

public:
    QAboutDialog(HuxInterface* app, QWidget* parent = nullptr);

    QLabel* infoLabel() const { return m_info; }
    QLabel* versionLabel() const { return m_version; }

    // The link goes through the file dialog functions, which refuse it in system shell mode.
    static bool openLink(const QString& link);

private:
    QLabel* m_info = nullptr;
    QLabel* m_version = nullptr;
};

#pragma once

#include "qrawinput.h"

#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QWidget>

#include <memory>

class QMenu;
namespace Ui {
class QTillsetupWidget;
}

// The tray program's one window: edits the scanner settings, learns the scanner's device from a
// sample scan, and keeps Tillgrab running with the stored settings while the window is closed.
class QTillsetupWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QTillsetupWidget(QWidget* parent = nullptr);
    // source: the raw input, not owned; capturePath: the program to keep running (its file name is
    // also the name of the processes ended at start).
    QTillsetupWidget(QRawInputSource* source, const QString& capturePath, QWidget* parent = nullptr);
    ~QTillsetupWidget() override;

    Ui::QTillsetupWidget* form() const { return m_form.get(); }
    QString learnedDeviceName() const { return m_deviceName; }
    QProcess* captureProcess() { return &m_capture; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QMenu* trayMenu() const { return m_trayMenu; }

public slots:
    void deviceFilterEnabled(bool on);
    void saveSettings();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void showConfiguration();
    void quitApplet();
    // One raw keyboard input; only while the sample field has the focus does it teach the device.
    void rawKeyEvent(const QRawKeyEvent& event);

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void loadSettings();
    void startCapture();
    void createTrayMenu();
    void createTrayIcon();
    QString rawInputDeviceName(QRawDeviceHandle device) const;
    void showWarning(bool visible);

    std::unique_ptr<Ui::QTillsetupWidget> m_form;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    QSettings m_settings;
    QString m_deviceName;
    QProcess m_capture;
    QRawInputSource* m_source = nullptr;
    QString m_capturePath;
    bool m_registered = false;
};

#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// A file replayed as a port: "VirtualFileSerialPortConfigView.<object>"; "add" adds a new port. The
// interval is shown in seconds and travels in milliseconds.
class QVirtualFileSerialPortConfigView : public QWidget
{
    Q_OBJECT

public:
    QVirtualFileSerialPortConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    ~QVirtualFileSerialPortConfigView() override;

    QLineEdit* fileNameEdit() const { return m_fileName; }
    QDoubleSpinBox* intervalSpinBox() const { return m_interval; }
    QPushButton* terminalButton() const { return m_terminal; }
    // The spin box's seconds as milliseconds, rounded.
    qint64 intervalMs() const;

public slots:
    void applyChanges();

private slots:
    void showTerminal();
    void getFilePath();

private:
    void loadConfig();

    HuxInterface* m_app = nullptr;
    QString m_proxyObject;
    IfObjectProxy* m_proxy = nullptr;
    bool m_add = false;
    QLineEdit* m_fileName = nullptr;
    QToolButton* m_fileButton = nullptr;
    QDoubleSpinBox* m_interval = nullptr;
    QPushButton* m_terminal = nullptr;
};

#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// A folder or a file read as a port: "VirtualDirSerialPortConfigView.<object>". There is no add
// command: in add mode too the settings are set on the named object.
class QVirtualDirSerialPortConfigView : public QWidget
{
    Q_OBJECT

public:
    QVirtualDirSerialPortConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    ~QVirtualDirSerialPortConfigView() override;

    QLineEdit* pathEdit() const { return m_path; }
    QCheckBox* eofCheckBox() const { return m_eof; }
    QPushButton* terminalButton() const { return m_terminal; }

public slots:
    void applyChanges();

private slots:
    void showTerminal();
    void getFilePath();
    void getDirPath();

private:
    void loadConfig();

    HuxInterface* m_app = nullptr;
    QString m_proxyObject;
    IfObjectProxy* m_proxy = nullptr;
    QLineEdit* m_path = nullptr;
    QCheckBox* m_eof = nullptr;
    QPushButton* m_terminal = nullptr;
};

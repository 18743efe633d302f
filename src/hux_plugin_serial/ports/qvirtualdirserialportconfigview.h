#pragma once

#include "qserialportpage.h"

class QCheckBox;
class QLineEdit;

// A folder or a file read as a port: "VirtualDirSerialPortConfigView.<object>". There is no add
// command: in add mode too the settings are set on the named object.
class QVirtualDirSerialPortConfigView : public QSerialPortPage
{
    Q_OBJECT

public:
    QVirtualDirSerialPortConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);

    QLineEdit* pathEdit() const { return m_path; }
    QCheckBox* eofCheckBox() const { return m_eof; }

public slots:
    void applyChanges() override;

protected:
    void loadConfig() override;

private slots:
    void getFilePath();
    void getDirPath();

private:
    QLineEdit* m_path = nullptr;
    QCheckBox* m_eof = nullptr;
};

#pragma once

#include "qserialportpage.h"

class QDoubleSpinBox;
class QLineEdit;
class QToolButton;

// A file replayed as a port: "VirtualFileSerialPortConfigView.<object>"; "add" adds a new port. The
// interval is shown in seconds and travels in milliseconds.
class QVirtualFileSerialPortConfigView : public QSerialPortPage
{
    Q_OBJECT

public:
    QVirtualFileSerialPortConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);

    QLineEdit* fileNameEdit() const { return m_fileName; }
    QDoubleSpinBox* intervalSpinBox() const { return m_interval; }
    // The spin box's seconds as milliseconds, rounded.
    qint64 intervalMs() const;

public slots:
    void applyChanges() override;

protected:
    void loadConfig() override;

private slots:
    void getFilePath();

private:
    QLineEdit* m_fileName = nullptr;
    QToolButton* m_fileButton = nullptr;
    QDoubleSpinBox* m_interval = nullptr;
};

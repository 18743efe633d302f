#pragma once

#include "lpr/qlprmessages.h"
#include "qcontextdata.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

// "NumberOkConfigView.<object>..<device>": the device's link to the external plate-recognition
// program NumberOK (on or off, the address and port of its TCP server, the cameras it serves in
// order), read once and written by the host's Apply. Where NumberOK is installed on this computer
// and the device is the local recorder "kols", buttons start and stop its service and run its own
// configuration program.
class QNumberOkConfigView : public QWidget
{
    Q_OBJECT

public:
    QNumberOkConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QNumberOkConfigView() override;

    // The form from a Get answer, as the read at construction fills it.
    void showConfiguration(const QLprGetNumberOkConfigRes& res);
    // What Apply sends for the form as it stands.
    QLprSetNumberOkConfigReq request() const;

    QString programFolder() const { return m_folder; }
    int maxChannelCount() const { return m_maxChannelCount; }

    QCheckBox* enabledCheckBox() const { return m_enabled; }
    QLineEdit* addressEdit() const { return m_address; }
    QSpinBox* portSpinBox() const { return m_port; }
    QListWidget* channelsWidget() const { return m_list; }
    QComboBox* availableChannelsBox() const { return m_available; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* removeButton() const { return m_remove; }
    QWidget* commandsWidget() const { return m_commands; }
    QLabel* commandsLabel() const { return m_commandsLabel; }
    QPushButton* startServiceButton() const { return m_start; }
    QPushButton* stopServiceButton() const { return m_stop; }
    QPushButton* numberOkButton() const { return m_run; }

public slots:
    void applyChanges();
    void addCamera();
    void removeCamera();
    void enableConfiguration(bool enabled);
    void startNumberOK();
    void startService();
    void stopService();

private:
    void buildForm();
    void readConfiguration();
    void appendCamera(int number);
    void refreshAvailable();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QMap<int, QString> m_names;
    QSet<int> m_selected;
    int m_maxChannelCount = 0;
    QString m_folder;
    QCheckBox* m_enabled = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_portLabel = nullptr;
    QSpinBox* m_port = nullptr;
    QLabel* m_channelsLabel = nullptr;
    QListWidget* m_list = nullptr;
    QComboBox* m_available = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_remove = nullptr;
    QLabel* m_commandsLabel = nullptr;
    QWidget* m_commands = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_run = nullptr;
};

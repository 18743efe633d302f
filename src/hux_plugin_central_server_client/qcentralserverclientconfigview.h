#pragma once

#include "qcontextdata.h"
#include "servermanagerclient/qservermanagerclientrecords.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// A recording server's settings for reporting to the central server ("CsClientConfigView.<object>"):
// its unique id, the report interval, the binary connection and the HTTP notifications, applied
// with the host's apply button; "Send report now" asks for a report at once. A part is sent only when
// it differs from what was read, and values the form cannot show or the user left alone go back as
// read (the binary server's login and URL, an interval of no whole minute, the passwords).
class QCentralServerClientConfigView : public QWidget
{
    Q_OBJECT

public:
    QCentralServerClientConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    ~QCentralServerClientConfigView() override;

    const QCsClientConfig& storedConfig() const { return m_stored; }
    QString storedDvrId() const { return m_storedDvrId; }
    // The form's values over the stored configuration, as an apply would send them.
    QCsClientConfig formConfig() const;

public slots:
    void generateReport();
    void saveConfiguration();

private:
    void buildForm();
    void loadConfiguration();
    void showConfig(const QCsClientConfig& config);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QCsClientConfig m_stored;
    bool m_storedRead = false;
    QString m_storedDvrId;
    // The interval the spin box showed after reading, to tell a user's change from the rounding.
    int m_shownMinutes = -1;

    QTabWidget* m_tabWidget = nullptr;
    QLineEdit* m_dvrIdLineEdit = nullptr;
    QSpinBox* m_reportIntervalSpinBox = nullptr;
    QPushButton* m_generateButton = nullptr;
    QCheckBox* m_binEnabledCheckBox = nullptr;
    QLineEdit* m_addressLineEdit = nullptr;
    QSpinBox* m_portSpinBoxBin = nullptr;
    QLineEdit* m_passwordLineEditBin = nullptr;
    QCheckBox* m_binSslCheckBox = nullptr;
    QCheckBox* m_httpEnabledCheckBox = nullptr;
    QLineEdit* m_hostLineEdit = nullptr;
    QSpinBox* m_portSpinBoxHttp = nullptr;
    QLineEdit* m_urlLineEdit = nullptr;
    QLineEdit* m_loginLineEditHttp = nullptr;
    QLineEdit* m_passwordLineEditHttp = nullptr;
    QCheckBox* m_httpSslCheckBox = nullptr;
};

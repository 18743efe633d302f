#pragma once

#include "lpr/qlprmessages.h"
#include "qcontextdata.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QLprConfigurationCountryDialog;
class QPushButton;

// "LprConfigView.<object>..<device>": the plate-recognition configuration of one recording server
// (cameras that run recognition, main and additional countries, snapshot folder, engine), read once
// when the page is built and written back by the host's Apply. Checking a camera opens its settings
// dialog; the channel limit the server reports disables the unchecked cameras once it is reached.
class QLprConfigurationView : public QWidget
{
    Q_OBJECT

public:
    QLprConfigurationView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QLprConfigurationView() override;

    QString deviceId() const { return m_deviceId; }
    int maxChannelCount() const { return m_maxChannelCount; }
    // The record kept for a channel number; the default record when none is kept.
    QLprChannelConfig channelConfiguration(int number) const { return m_configs.value(number, defaultConfig(number)); }
    bool hasChannelConfiguration(int number) const { return m_configs.contains(number); }
    // What a channel without a stored record starts with.
    static QLprChannelConfig defaultConfig(int number);
    // The form from a Get answer, as the read at construction fills it.
    void showConfiguration(const QGetLprConfigRes& res);
    // What Apply sends for the form as it stands (a checked camera without a record gets the default).
    QSetLprConfigReq request();

    QComboBox* countryBox() const { return m_country; }
    QPushButton* additionalCountriesButton() const { return m_additional; }
    QListWidget* channelList() const { return m_channels; }
    QLabel* channelLabel() const { return m_channelLabel; }
    QLineEdit* pathEdit() const { return m_path; }
    QComboBox* engineBox() const { return m_engine; }
    QLprConfigurationCountryDialog* countriesDialog() const { return m_countries; }

public slots:
    void applyChanges();
    void channelChanged(QListWidgetItem* item);
    void channelConfig(QListWidgetItem* item);
    void editAdditionalCountries();
    void engineChanged();

private:
    void buildForm();
    void readConfiguration();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_deviceId;
    int m_maxChannelCount = 0;
    int m_readEngine = 0;
    QList<QLprChannelInfo> m_availableChannels;
    QList<QLprChannelInfo> m_availableGates;
    QList<QLprChannelInfo> m_availableInputs;
    QHash<int, QLprChannelConfig> m_configs;
    QLprConfigurationCountryDialog* m_countries = nullptr;
    QComboBox* m_country = nullptr;
    QPushButton* m_additional = nullptr;
    QLabel* m_channelLabel = nullptr;
    QListWidget* m_channels = nullptr;
    QLineEdit* m_path = nullptr;
    QComboBox* m_engine = nullptr;
};

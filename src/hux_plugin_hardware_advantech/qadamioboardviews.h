#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The ADAM modules the discovery found, to tick and add: "AdamIoBoardAddView.<hardware manager
// object>". An empty list at opening starts one discovery and asks once more.
class QAdamIoBoardAddView : public QWidget
{
    Q_OBJECT

public:
    QAdamIoBoardAddView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QAdamIoBoardAddView() override;

    QTreeWidget* moduleList() const { return m_list; }
    QPushButton* addOtherButton() const { return m_addOther; }
    QPushButton* refreshButton() const { return m_refresh; }

public slots:
    void applyChanges();
    void refreshList();
    void addOtherAddress();

private:
    void loadList();
    // False when the module was not added (its box said why).
    bool sendAdd(const QStringList& ips);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_addOther = nullptr;
    QPushButton* m_refresh = nullptr;
};

// One module's name and network settings: "AdamIoBoardConfigView.<hardware manager object>" with
// the parameter "hardwareId". A change is sent only after a confirmation.
class QAdamIoBoardConfigView : public QWidget
{
    Q_OBJECT

public:
    QAdamIoBoardConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QAdamIoBoardConfigView() override;

    QLabel* titleLabel() const { return m_title; }
    QLineEdit* ipEdit() const { return m_ipEdit; }
    QLineEdit* subnetEdit() const { return m_subnetEdit; }
    QLineEdit* gatewayEdit() const { return m_gatewayEdit; }
    QString hardwareId() const { return m_hardwareId; }

public slots:
    void applyChanges();

private:
    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_hardwareId;
    QString m_name;
    QString m_ip;
    QString m_gateway;
    QString m_subnet;
    QLabel* m_title = nullptr;
    QLineEdit* m_ipEdit = nullptr;
    QLineEdit* m_subnetEdit = nullptr;
    QLineEdit* m_gatewayEdit = nullptr;
};

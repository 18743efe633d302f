#pragma once

#include "channels/qchannelinfo.h"
#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class QComboBox;
class QFormLayout;

class GlobalSettingsInterface;
class HuxInterface;
class IfCmd;
class IfIoManager;
class IfObjectProxy;
class LocalSettingsInterface;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// What the channel configuration pages share: opened as "<page>.<channel object>", applied by their
// host, they read their values once and send them on each apply, all through the channel object.
class QHardwareChannelPage : public QWidget
{
    Q_OBJECT

public:
    ~QHardwareChannelPage() override;

    const QChannelInfo& channelInfo() const { return m_channelInfo; }
    QLabel* banner() const { return m_banner; }

public slots:
    virtual void applyChanges() = 0;

protected:
    QHardwareChannelPage(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, QWidget* parent, int bannerMargin);

    // The channel object as a generic proxy; the sensor page asks for its own interface instead.
    void lookUpProxy();
    void setProxy(IfObjectProxy* proxy) { m_proxy = proxy; }
    IfIoManager* messages() const;
    // Sends the command through the channel object and waits for it; true on success. The command
    // stays the caller's.
    bool run(IfCmd* cmd);
    // " - <manufacturer> <model> <address>" of the channel's device; empty when the query fails.
    QString deviceSuffix();
    void loadName(QLineEdit* edit);
    void applyName(QLineEdit* edit);
    // The channel object's GUI action as the button's default action; the old one is deleted.
    void renewAction(QToolButton* button);

    // The "nameEdit" row of the form.
    QLineEdit* addNameRow(QFormLayout* form, const QString& label);
    // The "actionButton" row: the channel's action, a large icon over its text.
    QToolButton* addActionRow(QFormLayout* form);
    // The "normalStateComboBox" row ("Normally open" and closedText) with its label.
    QComboBox* addNormalStateRow(QFormLayout* form, const QString& closedText, QLabel** label);
    static void showNormalState(QComboBox* combo, QLabel* label, bool normallyClosed, bool available);
    // The banner: text, followed by the channel's device when it is known (then untranslated).
    void showBanner(const QString& text, const QString& untranslated);

    HuxInterface* m_app = nullptr;
    QChannelInfo m_channelInfo;
    QString m_objectName;
    IfObjectProxy* m_proxy = nullptr;
    QLabel* m_banner = nullptr;
    QVBoxLayout* m_layout = nullptr;
};

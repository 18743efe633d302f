#pragma once

#include "interfaces/ifobjectproxy.h"
#include "qcontextdata.h"

#include <QtCore/QList>
#include <QtWidgets/QAction>
#include <QtWidgets/QWidgetAction>

#include <memory>

class HuxInterface;
class IfAudioChannel;
class QCallback;
class QCoreCallback;
class QXmlComboBox;

// "audio.<channel>": plays or stops one audio channel; the icon shows whether the player plays it.
class QAudioAction : public QAction
{
    Q_OBJECT
public:
    QAudioAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    ~QAudioAction() override;

    QString channelName() const { return m_channelName; }
    // The live channel of an archive channel name (same device and number); any other id unchanged.
    static QString liveChannelName(const QString& id);

public slots:
    void onAudioChannelsChanged();
    void onTriggered();
    void onIconChanged(const QString& name);

private:
    void onConnectionChanged();

    HuxInterface* m_app = nullptr;
    QString m_channelName;
    QIfPtr<IfAudioChannel> m_channel;
    std::unique_ptr<QCoreCallback> m_callbacks;
};

// "audioGroup": a combo box of every audio channel, refilled when the devices change.
class QAudioGroupAction : public QWidgetAction
{
    Q_OBJECT
public:
    QAudioGroupAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    ~QAudioGroupAction() override;

    // The combo boxes made so far that still exist.
    QList<QXmlComboBox*> comboBoxes() const;

public slots:
    void onDevicesChanged();
    void onTriggered() { }

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    void fill(QXmlComboBox* combo);

    HuxInterface* m_app = nullptr;
    QCallback* m_callback = nullptr;
};

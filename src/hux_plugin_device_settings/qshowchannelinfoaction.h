#pragma once

#include "channels/qchannelinfo.h"
#include "interfaces/actionfactoryinterface.h"
#include "qitemcontext.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAction>

#include <memory>

class HuxInterface;
class IfObjectProxy;
class QCoreCallback;
class QDeviceChannelInfoView;

// "ShowChannelInfo.<object>": the "Show information" action of a channel, a layout or a named
// view. Only one information window is open at a time; a new request replaces it.
class QShowChannelInfoActionFactory : public ActionFactoryInterface
{
public:
    QShowChannelInfoActionFactory(HuxInterface* app, int flags);
    ~QShowChannelInfoActionFactory() override;

    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    QAction* create(QObject* parent, const QString& name, const QContextData& context) override;
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override { }

    void showInfo(const QString& objectName, const QContextData& context);
    QDeviceChannelInfoView* window() const { return m_window; }

private:
    HuxInterface* m_app = nullptr;
    QPointer<QDeviceChannelInfoView> m_window;
    int m_flags = 0;
};

// Enabled for a channel while its object is connected, for a layout or a known view always.
class QShowChannelInfoAction : public QAction
{
    Q_OBJECT

public:
    QShowChannelInfoAction(HuxInterface* app, QShowChannelInfoActionFactory* factory, const QString& objectName,
        const QContextData& context, QObject* parent);
    ~QShowChannelInfoAction() override;

    QString channelObject() const { return m_channelObject; }

public slots:
    void showInfo();

private:
    void onProxyState();

    HuxInterface* m_app = nullptr;
    QShowChannelInfoActionFactory* m_factory = nullptr;
    QString m_channelObject;
    QItemContext m_context;
    std::unique_ptr<QCoreCallback> m_callback;
    QChannelInfo m_channel;
    IfObjectProxy* m_proxy = nullptr;
};

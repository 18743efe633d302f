#pragma once

#include "qcontextdata.h"
#include "interfaces/scheduleritemconfiginterface.h"

#include <QtCore/QSet>
#include <QtWidgets/QDialog>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;

// The base of the scheduler's item dialogs: the item's identity, the scheduler's proxy and the
// dialog of the remote servers whose elements the item may use. Subclasses read the item in load()
// and write it from their accept slot.
class QSchedulerItemConfigView : public QDialog, public SchedulerItemConfigInterface
{
    Q_OBJECT
    Q_INTERFACES(SchedulerItemConfigInterface)

public:
    QSchedulerItemConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QSchedulerItemConfigView() override;

    void load() override { }
    void setTaskId(const QString& taskId) override { m_taskId = taskId; }
    void setItemId(const QString& itemId) override { m_itemId = itemId; }
    void setSchedulerName(const QString& name) override;

    QString taskId() const { return m_taskId; }
    QString itemId() const { return m_itemId; }
    QString schedulerName() const { return m_schedulerName; }
    IfObjectProxy* proxy() const { return m_proxy; }

    // The scheduler runs in this program, not on a recording server.
    bool isLocalItem() const;

    // How the remote-server dialog is run; tests replace it to act in the dialog without a modal loop.
    using DialogRunner = void (*)(QDialog* dialog);
    static void setDialogRunner(DialogRunner runner);

public slots:
    void addRemoteElements();

protected:
    HuxInterface* m_app = nullptr;
    QString m_taskId;
    QString m_itemId;
    QString m_schedulerName;
    IfObjectProxy* m_proxy = nullptr;

private:
    QSet<QString> remoteElements();
};

#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The built-in GUI plugin of the server list ("Dvrs"): the server-list messages, the server tree
// view ("DvrTreeView", also "DvrListView") and its editor ("DvrTreeEditView"), and the server-tree
// controller of the layout tree editor.
class QHuxPluginDvrs : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginDvrs(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};

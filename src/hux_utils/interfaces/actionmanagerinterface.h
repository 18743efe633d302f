#pragma once

#include "interfaces/actionfactoryinterface.h"

#include <QtCore/QObject>

class QDomNode;

// The registry of action factories and the catalogue of action categories. createAction and
// hasFactory use the part of the name before the first "."; the other calls use the name as given.
class ActionManagerInterface
{
public:
    virtual ~ActionManagerInterface() = default;
    virtual bool listCategories(QDomNode& parent) = 0;
    virtual bool addCategory(const QString& name, const QString& text, const QString& icon) = 0;
    virtual bool removeCategory(const QString& name) = 0;
    virtual bool listActions(QDomNode& parent, const QString& category, unsigned mask) = 0;
    virtual bool listActions(QDomNode& parent) = 0;
    // The manager takes the factory only when it answers true.
    virtual bool addFactory(const QString& name, const QString& category, const QString& text, const QString& icon,
        ActionFactoryInterface* factory)
        = 0;
    virtual bool removeFactory(const QString& name) = 0;
    virtual bool hasFactory(const QString& name) = 0;
    virtual QAction* createAction(QObject* parent, const QString& name, const QContextData& context) = 0;
    virtual QString actionText(const QString& name) = 0;
    virtual QString actionIcon(const QString& name) = 0;
    // Creates, triggers and deletes the action; false when none was made.
    virtual bool invokeAction(const QString& name) = 0;
};

#define ActionManagerInterface_iid "com.vesko.Hux.ActionManagerInterface/1.0"
Q_DECLARE_INTERFACE(ActionManagerInterface, ActionManagerInterface_iid)

#pragma once

#include "qcontextdata.h"

#include <QtCore/QString>

class GlobalSettingsInterface;
class LocalSettingsInterface;
class QDomNode;
class QWidget;

// Makes the views of one view name (and of every instance name "name.suffix").
class ViewFactoryInterface
{
public:
    virtual ~ViewFactoryInterface() = default;
    // Every bit of the mask is set in the factory's flags; 0 is always satisfied.
    virtual bool hasFlags(unsigned mask) const = 0;
    // A new view that owns both settings objects, or null.
    virtual QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context)
        = 0;
};

// The registry of view factories and the catalogue of view categories. A lookup by view name uses
// the part before the first "."; registering and removing use the name as given.
class ViewManagerInterface
{
public:
    virtual ~ViewManagerInterface() = default;
    // Appends a copy of every category element (without its entries); false when there is none.
    virtual bool listCategories(QDomNode& parent) = 0;
    virtual bool addCategory(const QString& name, const QString& text, const QString& icon) = 0;
    virtual bool removeCategory(const QString& name) = 0;
    // Categories (every one for an empty name) with the entries whose factory accepts the mask;
    // a category without such entries is left out.
    virtual bool listViews(QDomNode& parent, const QString& category, unsigned mask) = 0;
    virtual bool listViews(QDomNode& parent) = 0;
    // The manager takes the factory only when it answers true.
    virtual bool addFactory(const QString& name, const QString& category, const QString& text, const QString& icon,
        ViewFactoryInterface* factory, const QString& description = QString())
        = 0;
    // Hands the factory back to the caller.
    virtual bool removeFactory(const QString& name) = 0;
    virtual bool hasFactory(const QString& name) = 0;
    virtual bool hasFlags(const QString& name, unsigned mask) = 0;
    // Takes both settings objects in every case: they go with the view, or are deleted.
    virtual QWidget* createView(QWidget* parent, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context)
        = 0;
    virtual QString viewText(const QString& name) = 0;
    virtual QString viewIcon(const QString& name) = 0;
};

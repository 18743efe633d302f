#pragma once

// A view manager that knows no categories and registers nothing: a test derives from it and
// answers only what its views ask (createView, and where it matters hasFactory, hasFlags or
// viewText).

#include "interfaces/viewmanagerinterface.h"

class StubViewManager : public ViewManagerInterface
{
public:
    bool listCategories(QDomNode&) override { return false; }
    bool addCategory(const QString&, const QString&, const QString&) override { return false; }
    bool removeCategory(const QString&) override { return false; }
    bool listViews(QDomNode&, const QString&, unsigned) override { return false; }
    bool listViews(QDomNode&) override { return false; }
    bool addFactory(const QString&, const QString&, const QString&, const QString&, ViewFactoryInterface*,
        const QString&) override
    {
        return false;
    }
    bool removeFactory(const QString&) override { return false; }
    bool hasFactory(const QString&) override { return false; }
    bool hasFlags(const QString&, unsigned) override { return false; }
    QWidget* createView(QWidget*, const QString&, LocalSettingsInterface*, GlobalSettingsInterface*,
        const QContextData&) override
    {
        return nullptr;
    }
    QString viewText(const QString&) override { return {}; }
    QString viewIcon(const QString&) override { return {}; }
};

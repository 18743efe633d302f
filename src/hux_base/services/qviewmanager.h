#pragma once

#include "services/qitemcatalogue.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPair>

// The registry of the GUI's view factories and the catalogue of view categories that menus, the
// toolbox and configuration screens read. It owns the factories it holds.
class QViewManager : public ViewManagerInterface
{
    Q_DECLARE_TR_FUNCTIONS(QViewManager)

public:
    QViewManager() = default;
    ~QViewManager() override;
    QViewManager(const QViewManager&) = delete;
    QViewManager& operator=(const QViewManager&) = delete;

    // Names the root and adds the default categories.
    void init();

    bool listCategories(QDomNode& parent) override;
    bool addCategory(const QString& name, const QString& text, const QString& icon) override;
    bool removeCategory(const QString& name) override;
    bool listViews(QDomNode& parent, const QString& category, unsigned mask) override;
    bool listViews(QDomNode& parent) override;
    bool addFactory(const QString& name, const QString& category, const QString& text, const QString& icon,
        ViewFactoryInterface* factory, const QString& description = QString()) override;
    bool removeFactory(const QString& name) override;
    bool hasFactory(const QString& name) override;
    // The registered factory (null when none); removeFactory hands it back to the caller.
    ViewFactoryInterface* factory(const QString& name) const { return m_factories.value(name); }
    bool hasFlags(const QString& name, unsigned mask) override;
    QWidget* createView(QWidget* parent, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context) override;
    QString viewText(const QString& name) override;
    QString viewIcon(const QString& name) override;

private:
    void listCategory(QDomNode& parent, const QDomElement& category, unsigned mask) const;

    QItemCatalogue m_catalogue;
    QHash<QString, ViewFactoryInterface*> m_factories;
    QHash<QString, QPair<QString, QString>> m_texts;
};

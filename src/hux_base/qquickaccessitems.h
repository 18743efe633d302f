#pragma once

#include "quickaccessinterface.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

class HuxInterface;
class QDomElement;

// The main windows: a minimised one is brought back, any other minimised.
class QQuickAccessItemMonitors : public QuickAccessItemInterface
{
public:
    explicit QQuickAccessItemMonitors(HuxInterface* app);
    QString text() override;
    QString icon() override { return QStringLiteral("monitor"); }
    bool isServerBound() override { return false; }
    void writeEntries(QDomNode& parent) override;
    bool execute(int index) override;

protected:
    HuxInterface* m_app = nullptr;
};

// The main windows: the chosen one becomes the current window.
class QQuickAccessItemCurrentWindow : public QQuickAccessItemMonitors
{
public:
    using QQuickAccessItemMonitors::QQuickAccessItemMonitors;
    QString text() override;
    bool execute(int index) override;
};

// The tabs of the current window.
class QQuickAccessItemCurrentTab : public QuickAccessItemInterface
{
public:
    explicit QQuickAccessItemCurrentTab(HuxInterface* app);
    QString text() override;
    QString icon() override { return QStringLiteral("tab"); }
    bool isServerBound() override { return false; }
    void writeEntries(QDomNode& parent) override;
    bool execute(int index) override;

private:
    HuxInterface* m_app = nullptr;
};

// The layouts of the current device's group in the layout tree, listed flat.
class QQuickAccessItemLayouts : public QuickAccessItemInterface
{
public:
    explicit QQuickAccessItemLayouts(HuxInterface* app);
    QString text() override;
    QString icon() override { return QStringLiteral("layout"); }
    bool isServerBound() override { return true; }
    void writeEntries(QDomNode& parent) override;
    bool execute(int index) override;

    // Every item below the device's group, each once and without its children, in document order;
    // answers their "object" values in the same order.
    static QStringList writeGroup(const QDomElement& tree, const QString& device, QDomNode& parent);

private:
    HuxInterface* m_app = nullptr;
    QHash<int, QString> m_layouts;
};

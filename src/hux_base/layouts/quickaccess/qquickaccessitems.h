#pragma once

#include "interfaces/quickaccessinterface.h"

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

    // Every item below the device's group, each once, in document order, as an entry of its
    // "object", "text" and "icon" (no children); answers their "object" values in the same order.
    static QStringList writeGroup(const QDomElement& tree, const QString& device, QDomNode& parent);

private:
    HuxInterface* m_app = nullptr;
    QHash<int, QString> m_layouts;
};

// The channels of one type of the current device; the kept list holds their object names.
class QQuickAccessItemChannels : public QuickAccessItemInterface
{
public:
    QQuickAccessItemChannels(HuxInterface* app, const QString& type);
    bool isServerBound() override { return true; }
    void writeEntries(QDomNode& parent) override;

protected:
    // The kept name at the index; empty outside the list.
    QString channelAt(int index) const;

    HuxInterface* m_app = nullptr;
    QString m_type;
    QStringList m_channels;
};

// Shows the camera in the current window and makes it the current camera.
class QQuickAccessItemCameras : public QQuickAccessItemChannels
{
public:
    explicit QQuickAccessItemCameras(HuxInterface* app) : QQuickAccessItemChannels(app, QStringLiteral("video")) { }
    QString text() override;
    QString icon() override { return QStringLiteral("video"); }
    bool execute(int index) override;
};

class QQuickAccessItemCurrentCamera : public QQuickAccessItemChannels
{
public:
    explicit QQuickAccessItemCurrentCamera(HuxInterface* app) : QQuickAccessItemChannels(app, QStringLiteral("video")) { }
    QString text() override;
    QString icon() override { return QStringLiteral("video"); }
    bool execute(int index) override;
};

// Plays only the chosen audio channel.
class QQuickAccessItemCurrentAudio : public QQuickAccessItemChannels
{
public:
    explicit QQuickAccessItemCurrentAudio(HuxInterface* app) : QQuickAccessItemChannels(app, QStringLiteral("audio")) { }
    QString text() override;
    QString icon() override { return QStringLiteral("audio"); }
    bool execute(int index) override;
};

#pragma once

#include "layouts/quickaccess/qquickaccessitems.h"

#include <QtCore/QStringList>
#include <QtCore/QVector>

class HuxInterface;
class IfDeviceManager;
class QDomNode;

// Every device the engine knows; the chosen one becomes the current device.
class QQuickAccessItemCurrentDevice : public QuickAccessItemInterface
{
public:
    explicit QQuickAccessItemCurrentDevice(HuxInterface* app);
    QString text() override;
    QString icon() override { return QStringLiteral("server"); }
    bool isServerBound() override { return false; }
    void writeEntries(QDomNode& parent) override;
    bool execute(int index) override;

private:
    HuxInterface* m_app = nullptr;
    QStringList m_devices;
};

// The cameras of every recording server of the server controller's tree.
class QQuickAccessItemShowCamera : public QuickAccessItemInterface
{
public:
    explicit QQuickAccessItemShowCamera(HuxInterface* app);
    QString text() override;
    QString icon() override { return QStringLiteral("video"); }
    bool isServerBound() override { return false; }
    void writeEntries(QDomNode& parent) override;
    bool execute(int index) override;

    // The live cameras of each "kols." device the tree text names, "<server> - <camera>", below the
    // parent; answers their object names in the same order. Nothing for a text that is not XML.
    static QStringList writeCameras(const QString& tree, IfDeviceManager* devices, QDomNode& parent);

private:
    HuxInterface* m_app = nullptr;
    QStringList m_channels;
};

// The PTZ presets of the current camera as it reports them, or the first "presets" numbers.
class QQuickAccessItemPresets : public QuickAccessItemInterface
{
public:
    QQuickAccessItemPresets(HuxInterface* app, bool save);
    QString text() override;
    QString icon() override;
    bool isServerBound() override { return true; }
    void writeEntries(QDomNode& parent) override;
    bool execute(int index) override;

    int presetCount() const { return m_count; }

private:
    HuxInterface* m_app = nullptr;
    bool m_save = false;
    int m_count = 10;
    QVector<int> m_presets;
};

class QQuickAccessItemRecallPreset : public QQuickAccessItemPresets
{
public:
    explicit QQuickAccessItemRecallPreset(HuxInterface* app) : QQuickAccessItemPresets(app, false) { }
};

class QQuickAccessItemSavePreset : public QQuickAccessItemPresets
{
public:
    explicit QQuickAccessItemSavePreset(HuxInterface* app) : QQuickAccessItemPresets(app, true) { }
};

// Commits the chosen input of the current device, when it waits for it.
class QQuickAccessItemInputs : public QQuickAccessItemChannels
{
public:
    explicit QQuickAccessItemInputs(HuxInterface* app) : QQuickAccessItemChannels(app, QStringLiteral("input")) { }
    QString text() override;
    QString icon() override { return QStringLiteral("input"); }
    bool execute(int index) override;
};

// Toggles the chosen output of the current device through its output action.
class QQuickAccessItemOutputs : public QQuickAccessItemChannels
{
public:
    explicit QQuickAccessItemOutputs(HuxInterface* app) : QQuickAccessItemChannels(app, QStringLiteral("output")) { }
    QString text() override;
    QString icon() override { return QStringLiteral("output"); }
    bool execute(int index) override;
};

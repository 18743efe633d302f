#pragma once

#include "interfaces/iconmanagerinterface.h"

#include <QtCore/QHash>
#include <QtCore/QVariant>

class HuxInterface;
class LocalSettingsInterface;

// Finds icons by name in its cache, the program's icons folder and the resources; derives the
// state and overlay variants from a base image when no image of their own exists, and caches every
// result. Aliases live in the local settings ("iconManager", "iconMap").
class QIconManager : public QObject, public IconManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(IconManagerInterface)

public:
    static constexpr int OverlayCount = 10;

    // programFolder: the folder that holds "icons".
    explicit QIconManager(const QString& programFolder, QObject* parent = nullptr);
    ~QIconManager() override;

    void init(HuxInterface* app, int styleNumber);
    void exit();

    QStringList iconNames() override;
    void addImage(const QString& name, const QImage& image) override;
    void setIconAlias(const QString& object, const QString& icon) override;
    void removeIconAlias(const QString& object) override;
    QString iconAlias(const QString& object) override;
    QIcon icon(const QString& name, int overlay = 0) override;
    QIcon icon(const QString& name, int state, int overlay) override;
    QPixmap pixmap(const QString& name, int state = 0, int overlay = 0) override;

    static bool isFixedImageName(const QString& name);

signals:
    void iconChanged(const QString& object);

private:
    QPixmap lookup(const QString& name);
    QPixmap decorate(const QPixmap& source, bool on, int overlay) const;
    void storeMap();

    HuxInterface* m_app = nullptr;
    QString m_iconsFolder;
    QImage m_overlays[OverlayCount];
    QHash<QString, QPixmap> m_cache;
    QHash<QString, QVariant> m_iconMap;
    LocalSettingsInterface* m_settings = nullptr;
    int m_styleNumber = 0;
};

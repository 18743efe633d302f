#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

// The GUI's icons by name, with derived variants for states ("on_", "off_") and status overlays
// ("_ok_", "_warning_", ...), and the operator's aliases from objects to other icons.
class IconManagerInterface
{
public:
    virtual ~IconManagerInterface() = default;
    virtual QStringList iconNames() = 0;
    virtual void addImage(const QString& name, const QImage& image) = 0;
    virtual void setIconAlias(const QString& object, const QString& icon) = 0;
    virtual void removeIconAlias(const QString& object) = 0;
    virtual QString iconAlias(const QString& object) = 0;
    virtual QIcon icon(const QString& name, int overlay = 0) = 0;
    virtual QIcon icon(const QString& name, int state, int overlay) = 0;
    // Null when nothing is found.
    virtual QPixmap pixmap(const QString& name, int state = 0, int overlay = 0) = 0;
};

#define IconManagerInterface_iid "com.vesko.Hux.IconManagerInterface/1.0"
Q_DECLARE_INTERFACE(IconManagerInterface, IconManagerInterface_iid)

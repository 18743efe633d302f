#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

// Dealer branding: product names, company name, web address and pictures.
class DealerDataInterface
{
public:
    virtual ~DealerDataInterface() = default;
    virtual QPixmap cameraBitmap(bool dark) = 0;
    virtual QImage cameraImage() = 0;
    virtual QImage smallCameraImage() = 0;
    virtual QPixmap dealerBitmap() = 0;
    virtual QPixmap logo() = 0;
    virtual QPixmap splashScreen() = 0;
    virtual QPixmap pixmap(const QString& name) = 0;
    virtual QString name() = 0;
    virtual QString longName() = 0;
    virtual QString shortName() = 0;
    virtual QString string(const QString& element) = 0;
    // Every "{word}" becomes string(word).
    virtual QString replaceTaggedStrings(const QString& text) = 0;
    virtual bool isPartnerBranding(bool ignore) = 0;
};

#define DealerDataInterface_iid "com.vesko.Hux.DealerDataInterface/1.0"
Q_DECLARE_INTERFACE(DealerDataInterface, DealerDataInterface_iid)

#pragma once

#include "interfaces/dealerdatainterface.h"

#include <QtCore/QHash>
#include <QtXml/QDomDocument>

// Dealer branding: "system.dll" of the program folder (a Qt binary resource file, registered under
// ":/dealer/") and the built-in branding under ":/icons/dealer/". A branding file that others may
// write is refused, as engine plugins are: it is read as trusted content.
class QDealerData : public QObject, public DealerDataInterface
{
    Q_OBJECT
    Q_INTERFACES(DealerDataInterface)

public:
    // programFolder: where "system.dll" lies (the application's folder by default).
    explicit QDealerData(QObject* parent = nullptr, const QString& programFolder = QString());
    ~QDealerData() override;

    void setServer(bool server);
    bool isServer() const { return m_server; }
    bool hasDealerResource() const { return m_dealerResource; }

    // Reads a branding document from bytes (the built-in or the dealer's); false when it is not XML.
    bool setDocument(const QByteArray& xml);

    QPixmap cameraBitmap(bool dark) override;
    QImage cameraImage() override { return m_cameraImage; }
    QImage smallCameraImage() override { return m_smallCameraImage; }
    QPixmap dealerBitmap() override { return pixmap(QStringLiteral("dealer_bitmap.png")); }
    QPixmap logo() override { return pixmap(QStringLiteral("logo.png")); }
    QPixmap splashScreen() override;
    QPixmap pixmap(const QString& name) override;
    Q_INVOKABLE QString name() override { return string(QStringLiteral("name")); }
    Q_INVOKABLE QString longName() override { return string(QStringLiteral("longName")); }
    Q_INVOKABLE QString shortName() override { return string(QStringLiteral("shortName")); }
    Q_INVOKABLE QString string(const QString& element) override;
    Q_INVOKABLE QString replaceTaggedStrings(const QString& text) override;
    bool isPartnerBranding(bool ignore) override;

private:
    QString m_resourceFile;
    QDomDocument m_document;
    bool m_server = false;
    bool m_dealerResource = false;
    QHash<QString, QPixmap> m_cache;
    QImage m_cameraImage;
    QImage m_smallCameraImage;
};

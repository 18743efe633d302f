#include "qdealerdata.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QResource>

QDealerData::QDealerData(QObject* parent, const QString& programFolder)
    : QObject(parent)
{
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    const QFileInfo file(folder + QStringLiteral("/system.dll"));
    if (file.isFile() && !file.permission(QFileDevice::WriteOther) && !QFileInfo(folder).permission(QFileDevice::WriteOther)) {
        m_resourceFile = file.absoluteFilePath();
        m_dealerResource = QResource::registerResource(m_resourceFile, QStringLiteral("/dealer"));
    }
    QFile xml(QStringLiteral(":/dealer/dealer.xml"));
    if (!xml.open(QIODevice::ReadOnly)) {
        xml.setFileName(QStringLiteral(":/icons/dealer/dealer.xml"));
        xml.open(QIODevice::ReadOnly);
    }
    if (xml.isOpen())
        setDocument(xml.readAll());
}

QDealerData::~QDealerData()
{
    m_cache.clear();
    if (m_dealerResource)
        QResource::unregisterResource(m_resourceFile, QStringLiteral("/dealer"));
}

bool QDealerData::setDocument(const QByteArray& xml)
{
    m_document = QDomDocument();
    return m_document.setContent(xml);
}

void QDealerData::setServer(bool server)
{
    m_server = server;
    m_cameraImage = cameraBitmap(false).toImage();
    m_smallCameraImage = m_cameraImage.isNull()
        ? QImage()
        : m_cameraImage.scaled(qRound(m_cameraImage.width() / 3.0), qRound(m_cameraImage.height() / 3.0),
              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap QDealerData::cameraBitmap(bool dark)
{
    return pixmap(QStringLiteral("camera_bitmap") + (m_server ? QStringLiteral("_server") : QStringLiteral("_client"))
        + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")) + QStringLiteral(".png"));
}

QPixmap QDealerData::splashScreen()
{
    return pixmap(QStringLiteral("splash_screen") + (m_server ? QStringLiteral("_server") : QStringLiteral("_client"))
        + QStringLiteral(".png"));
}

QPixmap QDealerData::pixmap(const QString& name)
{
    const auto it = m_cache.constFind(name);
    if (it != m_cache.constEnd() && !it.value().isNull())
        return it.value();
    if (m_dealerResource) {
        QPixmap picture(QStringLiteral(":/dealer/") + name);
        if (!picture.isNull()) {
            m_cache.insert(name, picture);
            return picture;
        }
    }
    QPixmap picture(QStringLiteral(":/icons/dealer/") + name);
    m_cache.insert(name, picture);
    return picture;
}

QString QDealerData::string(const QString& element)
{
    const QDomElement root = m_document.documentElement();
    QDomElement found = root.firstChildElement(m_server ? QStringLiteral("server") : QStringLiteral("client"))
                            .firstChildElement(element);
    if (found.isNull())
        found = root.firstChildElement(element);
    return found.isNull() ? element : found.text();
}

QString QDealerData::replaceTaggedStrings(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("\\{(\\w+)\\}"));
    QString result = text;
    QRegularExpressionMatchIterator it = tag.globalMatch(text);
    while (it.hasNext()) {
        const QString word = it.next().captured(1);
        result.replace(QLatin1Char('{') + word + QLatin1Char('}'), string(word));
    }
    return result;
}

bool QDealerData::isPartnerBranding(bool ignore)
{
    if (ignore)
        return false;
    return name() == QLatin1String("NAUTREL CCTV");
}

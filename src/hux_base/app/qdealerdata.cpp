#include "app/qdealerdata.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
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
    // The views ask for "logo_header" and "app_icon_client_large": a name without a suffix is a PNG
    // file of that name when no file of the bare name exists.
    QStringList files { name };
    if (QFileInfo(name).suffix().isEmpty())
        files << name + QStringLiteral(".png");
    QPixmap picture;
    for (const QString& file : qAsConst(files)) {
        if (m_dealerResource)
            picture = QPixmap(QStringLiteral(":/dealer/") + file);
        if (picture.isNull())
            picture = QPixmap(QStringLiteral(":/icons/dealer/") + file);
        if (!picture.isNull())
            break;
    }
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
    // One pass over the given text: a branding string that holds tags itself (its own, say) is put in
    // as it is, not scanned again, which could grow the text without bound.
    static const QRegularExpression tag(QStringLiteral("\\{(\\w+)\\}"));
    QString result;
    QHash<QString, QString> strings;
    int done = 0;
    QRegularExpressionMatchIterator it = tag.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString word = match.captured(1);
        auto found = strings.constFind(word);
        if (found == strings.constEnd())
            found = strings.insert(word, string(word));
        result += text.midRef(done, match.capturedStart() - done);
        result += *found;
        done = match.capturedEnd();
    }
    result += text.midRef(done);
    return result;
}

bool QDealerData::isPartnerBranding(bool ignore)
{
    if (ignore)
        return false;
    return name() == QLatin1String("NAUTREL CCTV");
}

#include "qbrowserhost.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtCore/QMetaMethod>
#include <QtWidgets/QVBoxLayout>

namespace {

QString& libraryOverride()
{
    static QString path;
    return path;
}

using CreateControl = QWidget* (*)(QWidget* parent);

} // namespace

const char* const QBrowserHost::WebBrowserClassId = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

QBrowserHost::QBrowserHost(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QBrowserHost::~QBrowserHost() = default;

void QBrowserHost::setLibraryPath(const QString& path) { libraryOverride() = path; }

QString QBrowserHost::libraryPath()
{
    if (!libraryOverride().isEmpty())
        return libraryOverride();
    const QString name = QFileInfo(QStringLiteral(HUX_WEBBROWSER_BUILD_PATH)).fileName();
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral(HUX_WEBBROWSER_BUILD_PATH);
}

bool QBrowserHost::setControl(const QString& classId)
{
    if (m_control) {
        delete m_control;
        m_control = nullptr;
    }
    if (classId.compare(QLatin1String(WebBrowserClassId), Qt::CaseInsensitive) != 0)
        return false;
    // The library stays loaded for the life of the program: the engine keeps threads of its own.
    QLibrary library(libraryPath());
    library.setLoadHints(QLibrary::PreventUnloadHint);
    auto create = reinterpret_cast<CreateControl>(library.resolve("huxCreateWebBrowserControl"));
    if (!create) {
        qWarning().noquote() << "Web browser control not available:" << library.errorString();
        return false;
    }
    m_control = create(this);
    if (!m_control)
        return false;
    layout()->addWidget(m_control);
    connect(m_control, SIGNAL(CommandStateChange(int, bool)), this, SIGNAL(CommandStateChange(int, bool)));
    connect(m_control, SIGNAL(NavigateComplete(QString)), this, SIGNAL(NavigateComplete(QString)));
    return true;
}

QVariant QBrowserHost::dynamicCall(const char* function, const QVariant& argument)
{
    if (!m_control)
        return QVariant();
    const QMetaObject* meta = m_control->metaObject();
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(function).constData());
    if (index < 0) {
        qWarning().noquote() << "Web browser control has no method" << function;
        return QVariant();
    }
    const QMetaMethod method = meta->method(index);
    QString text = argument.toString();
    QString answer;
    bool ok = false;
    const bool returns = method.returnType() == QMetaType::QString;
    if (method.parameterCount() == 0) {
        ok = returns ? method.invoke(m_control, Qt::DirectConnection, Q_RETURN_ARG(QString, answer))
                     : method.invoke(m_control, Qt::DirectConnection);
    } else if (method.parameterCount() == 1 && method.parameterType(0) == QMetaType::QString) {
        ok = returns ? method.invoke(m_control, Qt::DirectConnection, Q_RETURN_ARG(QString, answer), Q_ARG(QString, text))
                     : method.invoke(m_control, Qt::DirectConnection, Q_ARG(QString, text));
    }
    return ok && returns ? QVariant(answer) : QVariant();
}

bool QBrowserHost::setCredentials(const QString& user, const QString& password)
{
    if (!m_control)
        return false;
    return QMetaObject::invokeMethod(m_control, "SetCredentials", Qt::DirectConnection, Q_ARG(QString, user),
        Q_ARG(QString, password));
}

#include "app/qcorelanguage.h"

#include "qassert.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

QString folderBelow(const QString& programFolder)
{
    QString base = programFolder;
    if (base.isEmpty() && QCoreApplication::instance())
        base = QCoreApplication::applicationDirPath();
    return QDir::cleanPath(QDir(base).absolutePath()) + QLatin1String("/lang/");
}

} // namespace

QCoreLanguage::QCoreLanguage(const QString& programFolder)
    : m_folder(folderBelow(programFolder))
{
    bool result = add(QStringLiteral("de"), QStringLiteral("Deutsch"));
    Q_ASSERTL(result);
    result = add(QStringLiteral("pl"), QStringLiteral("Polski"));
    Q_ASSERTL(result);
    result = add(QStringLiteral("ru"), QString::fromUtf8("Русский"));
    Q_ASSERTL(result);
    result = add(QStringLiteral("it"), QStringLiteral("Italiano"));
    Q_ASSERTL(result);
    result = add(QStringLiteral("zh"), QString::fromUtf8("中文"));
    Q_ASSERTL(result);
    result = add(QStringLiteral("en"), QStringLiteral("English (US)"));
    Q_ASSERTL(result);

    // Installed while still empty, so that loading later translates every text built afterwards.
    if (QCoreApplication::instance()) {
        QCoreApplication::installTranslator(&m_toolkit);
        QCoreApplication::installTranslator(&m_program);
    }
}

QCoreLanguage::~QCoreLanguage() = default;

bool QCoreLanguage::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfAppLanguage, IfUnknownInterface>(this, iid, out);
}

bool QCoreLanguage::add(const QString& code, const QString& name)
{
    if (code.isEmpty() || name.isEmpty() || m_nameByCode.contains(code) || m_codeByName.contains(name))
        return false;
    m_nameByCode.insert(code, name);
    m_codeByName.insert(name, code);
    return true;
}

bool QCoreLanguage::init(IfSettings* coreSettings)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_settings.reset(coreSettings);
        // A choice made before the settings were known is stored now, and is what this start uses.
        if (coreSettings && !m_pendingCode.isEmpty()) {
            coreSettings->setValue(QStringLiteral("language"), m_pendingCode);
            coreSettings->sync();
        }
        QString code = coreSettings
            ? coreSettings->value(QStringLiteral("language"), QStringLiteral("en")).toString()
            : QStringLiteral("en");
        if (!coreSettings && !m_pendingCode.isEmpty())
            code = m_pendingCode;
        m_pendingCode.clear();
        const auto it = m_nameByCode.constFind(code);
        if (it == m_nameByCode.constEnd())
            return false;
        m_current = it.value();
    }
    loadTranslations();
    return true;
}

QStringList QCoreLanguage::languages() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_codeByName.keys();
}

bool QCoreLanguage::setLanguage(const QString& nameOrCode)
{
    std::lock_guard<std::mutex> lock(m_lock);
    QString name;
    QString code;
    if (m_codeByName.contains(nameOrCode)) {
        name = nameOrCode;
        code = m_codeByName.value(nameOrCode);
    } else if (m_nameByCode.contains(nameOrCode)) {
        code = nameOrCode;
        name = m_nameByCode.value(nameOrCode);
    } else {
        return false;
    }
    m_current = name;
    // Before the core settings are known the choice waits for them (init stores it).
    if (!m_settings) {
        m_pendingCode = code;
        return true;
    }
    m_settings->setValue(QStringLiteral("language"), code);
    m_settings->sync();
    return true;
}

QString QCoreLanguage::language() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_current;
}

void QCoreLanguage::loadTranslations()
{
    QString code;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        code = m_codeByName.value(m_current);
    }
    if (code.isEmpty())
        return;
    // Exact file names only: QTranslator's own search would fall back to other files of the folder.
    const QString toolkit = m_folder + QLatin1String("qt_") + code + QLatin1String(".qm");
    const QString program = m_folder + QLatin1String("hux_") + code + QLatin1String(".qm");
    if (QFileInfo(toolkit).isFile())
        m_toolkit.load(toolkit);
    if (QFileInfo(program).isFile())
        m_program.load(program);
}

#include "app/connection/qconnectionaddressbook.h"

#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/dealerdatainterface.h"
#include "platform/secretstore/qsecretstore.h"
#include "qassert.h"
#include "interfaces/settingsinterface.h"
#include "services/settings/qsettingslocal.h"

#include <QtCore/QDir>
#include <QtCore/QObject>
#include <QtCore/QScopedValueRollback>

namespace {
const QString Group = QStringLiteral("connectionAddressBook");
} // namespace

QConnectionAddressBook::QConnectionAddressBook(QObject* parent)
    : QObject(parent)
{
    setObjectName(Group);
}

QConnectionAddressBook::~QConnectionAddressBook() = default;

QSecretStore* QConnectionAddressBook::store()
{
    static QSecretStore defaultStore(QSecretStore::defaultKeyFile(), QSecretStore::formerKeyFile());
    return m_store ? m_store : &defaultStore;
}

void QConnectionAddressBook::init(SettingsManagerInterface* settings, DealerDataInterface* dealer)
{
    Q_ASSERTL(dealer);
    Q_ASSERTL(settings);
    m_dealer = dealer;
    if (!settings)
        return;
    m_settings = settings->localSettings(Group);
    if (!m_settings)
        return;
    m_settings->setParent(this);
    load();
}

QConnectionAddress QConnectionAddressBook::at(int index) const
{
    return index >= 0 && index < m_list.size() ? m_list.at(index) : QConnectionAddress();
}

int QConnectionAddressBook::indexOf(const QString& id) const
{
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list.at(i).id() == id)
            return i;
    }
    return -1;
}

bool QConnectionAddressBook::add(const QConnectionAddress& address)
{
    if (!isIdFree(address.id()))
        return false;
    m_list.append(address);
    return saveOrUndo([this] { m_list.removeLast(); });
}

bool QConnectionAddressBook::replace(int index, const QConnectionAddress& address)
{
    if (index < 0 || index >= m_list.size())
        return false;
    const int used = indexOf(address.id());
    if (used >= 0 && used != index)
        return false;
    const QConnectionAddress was = m_list.at(index);
    m_list[index] = address;
    return saveOrUndo([this, index, was] { m_list[index] = was; });
}

bool QConnectionAddressBook::remove(int index)
{
    if (index < 0 || index >= m_list.size())
        return false;
    const QConnectionAddress was = m_list.takeAt(index);
    return saveOrUndo([this, index, was] { m_list.insert(index, was); });
}

bool QConnectionAddressBook::move(int from, int to)
{
    if (from < 0 || from >= m_list.size() || to < 0 || to >= m_list.size())
        return false;
    m_list.move(from, to);
    return saveOrUndo([this, from, to] { m_list.move(to, from); });
}

bool QConnectionAddressBook::saveOrUndo(const std::function<void()>& undo)
{
    if (save()) {
        emit addressListChanged();
        return true;
    }
    undo();
    // The file is written back as it was where it can be (a full disk may have room for the older
    // list); the first failure is the reason told.
    const QString why = m_writeError;
    save();
    m_writeError = why;
    return false;
}

QString QConnectionAddressBook::readPassword(const QVariant& stored, bool* legacy)
{
    *legacy = false;
    if (stored.type() == QVariant::String) {
        // Written before passwords were protected: clear text, protected at the next save.
        *legacy = !stored.toString().isEmpty();
        return stored.toString();
    }
    const QByteArray bytes = stored.toByteArray();
    if (bytes.isEmpty())
        return QString();
    QByteArray plain;
    QString error;
    if (!store()->unprotect(bytes, &plain, &error)) {
        if (m_log)
            m_log->warning(QStringLiteral("Stored login password cannot be read: %1").arg(error), Group);
        return QString();
    }
    const QString password = QString::fromUtf8(plain);
    plain.fill('\0');
    return password;
}

QVariant QConnectionAddressBook::storedPassword(const QString& password)
{
    if (password.isEmpty())
        return QByteArray();
    QByteArray protectedValue;
    QString error;
    if (!store()->protect(password.toUtf8(), &protectedValue, &error)) {
        m_passwordError = error;
        if (m_log)
            m_log->warning(QStringLiteral("Login password not stored: %1").arg(error), Group);
        return QByteArray();
    }
    return protectedValue;
}

void QConnectionAddressBook::load()
{
    // What is read back is not refused for a file that cannot be written.
    const QScopedValueRollback<bool> loading(m_loading, true);
    m_list.clear();
    if (m_settings->value(QStringLiteral("version"), 0).toInt() <= 0)
        addDefaultAddresses();
    const QVariantList stored = m_settings->value(QStringLiteral("addressList")).toList();
    for (const QVariant& element : stored) {
        QVariantMap map = element.toMap();
        bool legacy = false;
        const QString password = readPassword(map.value(QStringLiteral("password")), &legacy);
        map.insert(QStringLiteral("password"), password);
        QConnectionAddress address;
        address.fromVariant(map);
        add(address);
    }
}

bool QConnectionAddressBook::save()
{
    m_writeError.clear();
    // A book without its settings keeps its list in memory only.
    if (!Q_ASSERTL(m_settings))
        return true;
    m_passwordError.clear();
    QVariantList list;
    for (const QConnectionAddress& address : qAsConst(m_list)) {
        QVariantMap map = address.toVariant();
        map.insert(QStringLiteral("password"), storedPassword(address.password()));
        list.append(map);
    }
    m_settings->setValue(QStringLiteral("addressList"), list);
    m_settings->setValue(QStringLiteral("version"), 1);
    // The local settings file is written now, so that a profile that would be gone at the next
    // start is refused while its editor is open.
    const auto* local = dynamic_cast<QSettingsLocal*>(m_settings);
    const QString file = local ? local->QSettings::fileName() : QString();
    if (!m_loading && local && !QSettingsLocal::syncFile(file, &m_writeError)) {
        m_writeError = tr("\"%1\" cannot be written: %2").arg(QDir::toNativeSeparators(file), m_writeError);
        return false;
    }
    return true;
}

void QConnectionAddressBook::addDefaultAddresses()
{
    if (!m_dealer || m_dealer->name() != QLatin1String("Zuvidavovuzi"))
        return;
    QConnectionAddress demo;
    demo.m_id = QStringLiteral("gcdczfzirqtmsrdq");
    demo.m_address = m_cmdLine ? m_cmdLine->value(QStringLiteral("demo.address"), QString()).toString() : QString();
    demo.m_port = 8000;
    demo.m_login = QStringLiteral("demo");
    demo.m_password = m_cmdLine ? m_cmdLine->value(QStringLiteral("demo.password"), QString()).toString() : QString();
    demo.setServerManager(true);
    demo.m_proxy = false;
    demo.setSyncSettings(true);
    demo.m_imagePath = QStringLiteral("icons:/dealer/logo_demo.png");
    Q_VERIFY(add(demo));
}

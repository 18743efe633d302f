#include "qitemcontext.h"

#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "channels/qchannelinfo.h"

namespace {
const QString ArchMode = QStringLiteral("archmode");
const QString ArchNumber = QStringLiteral("archnum");
const QString Window = QStringLiteral("window");
const QString WindowNumber = QStringLiteral("winnum");
} // namespace

QVariant QItemContext::value(const QString& key, const QVariant& defaultValue) const
{
    auto it = m_overrides.constFind(key);
    if (it != m_overrides.constEnd())
        return it.value();
    it = m_base.constFind(key);
    if (it != m_base.constEnd())
        return it.value();
    return defaultValue;
}

void QItemContext::setValue(const QString& key, const QVariant& value)
{
    if (value.isValid())
        m_overrides.insert(key, value);
    else
        m_overrides.remove(key);
}

QContextData QItemContext::data() const
{
    QContextData result = m_base;
    for (auto it = m_overrides.constBegin(); it != m_overrides.constEnd(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

int QItemContext::archMode() const { return value(ArchMode, -1).toInt(); }
void QItemContext::setArchMode(int mode) { setValue(ArchMode, mode == -1 ? QVariant() : QVariant(mode)); }
int QItemContext::archNumber() const { return value(ArchNumber, -1).toInt(); }
void QItemContext::setArchNumber(int number) { setValue(ArchNumber, number == -1 ? QVariant() : QVariant(number)); }

int QItemContext::validArchNumber(HuxInterface* app) const
{
    ArchiveInterface* archive = app ? app->archive() : nullptr;
    const int count = archive ? archive->playerCount() : 0;
    const int number = archNumber();
    return number >= 0 && number < count ? number : 0;
}

ArchivePlayerInterface* QItemContext::archivePlayer(HuxInterface* app) const
{
    ArchiveInterface* archive = app ? app->archive() : nullptr;
    if (!archive || archive->playerCount() == 0)
        return nullptr;
    return archive->player(validArchNumber(app));
}

QString QItemContext::window() const { return value(Window, QString()).toString(); }
void QItemContext::setWindow(const QString& window)
{
    setValue(Window, window.isEmpty() ? QVariant() : QVariant(window));
}
int QItemContext::windowNumber() const { return value(WindowNumber, -1).toInt(); }
void QItemContext::setWindowNumber(int number)
{
    setValue(WindowNumber, number == -1 ? QVariant() : QVariant(number));
}

QString QItemContext::channelName(const QString& channel) const
{
    QChannelInfo info;
    if (!info.parse(channel))
        return channel;
    switch (archMode()) {
    case 0:
        info.archive = false;
        info.archiveIndex = 0;
        return info.name();
    case 1:
        info.archive = true;
        info.archiveIndex = archNumber();
        return info.name();
    default:
        return channel;
    }
}

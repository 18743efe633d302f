#include "qmultimediasoundplayer.h"

#include <QtCore/QCoreApplication>
#include <QtMultimedia/QSound>

bool QMultimediaSoundPlayer::play(const QString& path)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || path.isEmpty())
        return false;
    // QSound parents its player to the application and deletes it at the end of the sound, so it
    // must be created on the application's thread.
    return QMetaObject::invokeMethod(
        app, [path] { QSound::play(path); }, Qt::AutoConnection);
}

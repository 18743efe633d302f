#include "qmultimediasoundplayer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtMultimedia/QSoundEffect>

#include <atomic>
#include <memory>

namespace {

std::atomic<int> g_playing { 0 };

// On the application's thread.
void start(QCoreApplication* app, const QString& path)
{
    auto* sound = new QSoundEffect(app);
    ++g_playing;
    QObject::connect(sound, &QObject::destroyed, [] { --g_playing; });
    // Its end: playing stopped after it had begun (a play asked for while the file still loads
    // begins later), or a file it could not load.
    auto begun = std::make_shared<bool>(false);
    QObject::connect(sound, &QSoundEffect::playingChanged, sound, [sound, begun] {
        if (sound->isPlaying())
            *begun = true;
        else if (*begun)
            sound->deleteLater();
    });
    QObject::connect(sound, &QSoundEffect::statusChanged, sound, [sound] {
        if (sound->status() == QSoundEffect::Error)
            sound->deleteLater();
    });
    // Leaving the event loop: the deletion runs in its clean-up, with the sound effect's own.
    QObject::connect(app, &QCoreApplication::aboutToQuit, sound, [sound] {
        sound->stop();
        sound->deleteLater();
    });
    sound->setSource(QUrl::fromLocalFile(path));
    sound->play();
}

} // namespace

bool QMultimediaSoundPlayer::play(const QString& path)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || path.isEmpty())
        return false;
    return QMetaObject::invokeMethod(
        app, [app, path] { start(app, path); }, Qt::AutoConnection);
}

int QMultimediaSoundPlayer::soundsPlaying() { return g_playing.load(); }

#include "qposimagesclient.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "files/qimagesmanager.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "ifiomanager.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "pos/qposmessages.h"
#include "qassert.h"
#include "qposimagefiles.h"
#include "qposimagesfiledialog.h"
#include "tasks/qcmdwait.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressDialog>

#include <atomic>

namespace {

QPosImagesClient::Hooks& hooks()
{
    static QPosImagesClient::Hooks h;
    return h;
}

// How long one picture's download may take.
std::atomic<int> g_downloadWaitMsec { QPosImagesClient::DefaultDownloadWaitMsec };

} // namespace

void QPosImagesClient::setHooks(const Hooks& h) { hooks() = h; }

void QPosImagesClient::resetHooks() { hooks() = Hooks(); }

void QPosImagesClient::setDownloadWaitMsec(int msec)
{
    g_downloadWaitMsec.store(msec > 0 ? msec : DefaultDownloadWaitMsec);
}

QPosImagesClient::QPosImagesClient(const QString& deviceId, HuxInterface* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_maxPicture(QImagesManager::DefaultMaxPictureSide, QImagesManager::DefaultMaxPictureSide)
{
    const QString objectName = QConfigItemInfo(QStringLiteral("object.pos.images"), deviceId).name();
    IfApp* core = app ? app->core() : nullptr;
    if (!Q_VERIFY(core && core->objects() && core->objects()->object(objectName, &m_imgProxy)) || !m_imgProxy)
        m_imgProxy = nullptr;
    const QString fallback = QDir::homePath() + QLatin1Char('/') + QCoreApplication::applicationName()
        + QStringLiteral("/posImages");
    CmdLineInterface* options = app ? app->cmdLine() : nullptr;
    m_folder = options ? options->value(QStringLiteral("pos.imagesPath"), fallback).toString() : fallback;
    if (m_folder.isEmpty())
        m_folder = fallback;
}

QPosImagesClient::~QPosImagesClient()
{
    if (m_imgProxy)
        m_imgProxy->release();
}

QString QPosImagesClient::fileName(const QString& name, const QString& subdir) const
{
    return PosImageFiles::filePath(m_folder, name, subdir);
}

QWidget* QPosImagesClient::ownerWidget() const
{
    for (QObject* object = parent(); object; object = object->parent())
        if (auto* widget = qobject_cast<QWidget*>(object))
            return widget;
    return nullptr;
}

void QPosImagesClient::information(const QString& title, const QString& text)
{
    if (hooks().information)
        hooks().information(title, text);
    else
        QHuxUtils::showMessage(QMessageBox::Information, ownerWidget(), title, text, QMessageBox::Ok);
}

int QPosImagesClient::runChooser(QPosImagesFileDialog* dialog)
{
    return hooks().chooser ? hooks().chooser(dialog) : QModalLoops::execDialog(dialog);
}

void QPosImagesClient::updateImages()
{
    if (!m_imgProxy || !m_imgProxy->isConnected())
        return;
    IfIoManager* io = m_app->core()->ioManager();
    IfPosGetImageList* list = nullptr;
    if (!io || !io->create(&list) || !list)
        return;
    const QIfPtr<IfPosGetImageList> held = QIfPtr<IfPosGetImageList>::adopt(list);
    m_imgProxy->send(list);
    if (!executeCmd(list, ownerWidget(), m_app->log(), tr("Unable to get image list!")))
        return;
    const QList<QPosImageInfo> images = PosImageFiles::usableEntries(list->res().images);
    PosImageFiles::removeStale(m_folder, images);

    QProgressDialog progress(tr("Updating images..."), tr("Cancel"), 0, images.size(), ownerWidget());
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    // The modal progress turns the event loop on every value: a loop of the seam, which an end (the
    // logout, the view leaving the grid) ends as a rejection.
    const QModalLoops::Scope seam(&progress);
    bool rejected = false;
    QObject::connect(&progress, &QDialog::rejected, &progress, [&rejected] { rejected = true; });
    for (int i = 0; i < images.size(); ++i) {
        if (hooks().progress)
            hooks().progress(&progress, i);
        if (progress.wasCanceled() || rejected || QModalLoops::ending())
            break;
        progress.setValue(i);
        progress.setLabelText(images[i].name);
        const QFileInfo local(fileName(images[i].name, images[i].subdir));
        if (local.isFile() && local.size() == images[i].size)
            continue;
        if (!download(images[i].name, images[i].subdir)) {
            // A server that does not answer within the wait would hold the GUI for each picture
            // in turn: the rest is left for the next update.
            if (IfAppLog* log = m_app->core()->log())
                log->warning(QStringLiteral("POS images: '%1/%2' not received within %3 ms, %4 pictures left")
                                 .arg(images[i].subdir, images[i].name)
                                 .arg(g_downloadWaitMsec.load())
                                 .arg(images.size() - i),
                    QStringLiteral("PosImages"), QStringLiteral("Hux"));
            break;
        }
    }
    progress.setValue(images.size());
}

bool QPosImagesClient::download(const QString& name, const QString& subdir)
{
    const QString path = fileName(name, subdir);
    if (path.isEmpty())
        return true;
    const QString folder = m_folder + QLatin1Char('/') + subdir;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return true;
    IfPosGetImage* get = nullptr;
    if (!m_app->core()->ioManager()->create(&get) || !get)
        return true;
    const QIfPtr<IfPosGetImage> held = QIfPtr<IfPosGetImage>::adopt(get);
    get->req().name = name;
    get->req().subdir = subdir;
    m_imgProxy->send(get);
    if (!QCmdWait::execute(get, m_app->core()->log(), quint32(g_downloadWaitMsec.load()), true))
        return get->state() != IfCmdBase::Timeout;
    // A picture that cannot be stored stays missing; the next update tries again.
    PosImageFiles::storePicture(path, get->res().data, m_maxPicture);
    return true;
}

void QPosImagesClient::addImage(const QString& name, const QString& subdir)
{
    if (!m_imgProxy)
        return;
    IfPosAddImage* add = nullptr;
    if (!m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&add) || !add)
        return;
    const QIfPtr<IfPosAddImage> held = QIfPtr<IfPosAddImage>::adopt(add);
    QPosImagesFileDialog chooser(m_app, m_folder, true, name, subdir, ownerWidget());
    if (runChooser(&chooser) != QDialog::Accepted)
        return;
    const QPixmap picture = chooser.pixmap();
    if (picture.isNull())
        return;
    QBuffer buffer(&add->req().data);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPG"))
        return;
    add->req().name = chooser.imageName();
    add->req().subdir = chooser.category();
    const QString path = fileName(add->req().name, add->req().subdir);
    if (path.isEmpty()) {
        information(tr("Add image"), tr("The name and the category must be plain file names."));
        return;
    }
    m_imgProxy->send(add);
    if (!executeCmd(add, ownerWidget(), m_app->log(), tr("Unable to add image!")))
        return;
    const QString folder = m_folder + QLatin1Char('/') + add->req().subdir;
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    Q_VERIFY(picture.save(path));
    information(tr("Add image"), tr("Image was added."));
}

void QPosImagesClient::removeImage(const QString& name, const QString& subdir)
{
    if (!m_imgProxy || !m_imgProxy->isConnected())
        return;
    IfPosDelImage* del = nullptr;
    if (!m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&del) || !del)
        return;
    const QIfPtr<IfPosDelImage> held = QIfPtr<IfPosDelImage>::adopt(del);
    QPosImagesFileDialog chooser(m_app, m_folder, false, name, subdir, ownerWidget());
    if (runChooser(&chooser) != QDialog::Accepted)
        return;
    del->req().name = chooser.imageName();
    del->req().subdir = chooser.category();
    const QString path = fileName(del->req().name, del->req().subdir);
    // Remove mode lists only existing files: an empty category leaves nothing to remove.
    if (path.isEmpty())
        return;
    m_imgProxy->send(del);
    if (!executeCmd(del, ownerWidget(), m_app->log(), tr("Unable to remove image!")))
        return;
    Q_VERIFY(QFile::remove(path));
    information(tr("Remove image"), tr("Image was removed."));
}

#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

// One running program per profile. A profile is two folders: the engine's settings root and the
// GUI's settings folder ("settings_path" names one folder for both; without it they are the
// configuration folder's "hux" and its "gui"). Each folder is locked by a kernel lock (flock) on
// its "hux.lock", so that any name of the folder meets it and a copy of the file, which carries no
// kernel lock, holds nothing; a process that ends, however it ends, lets go of it. A folder that
// cannot hold a file (read-only) is still guarded by a second lock, an abstract unix socket named
// by the user and the folder's canonical path: no file and no environment (a runtime folder or
// TMPDIR that another start sees otherwise) decides where it is. That one is taken for every folder.
class QProfileLock
{
public:
    struct Holder
    {
        QString folder; // the profile folder in use
        QString lockFile; // the lock file that is held
        qint64 pid = 0; // the holder's process id as it wrote it; 0 when unknown
    };

    QProfileLock() = default;
    // Lets go of every lock and removes their files (while still holding them).
    ~QProfileLock();
    QProfileLock(const QProfileLock&) = delete;
    QProfileLock& operator=(const QProfileLock&) = delete;

    // The folders of a start with these arguments (the program first), as the engine and the GUI
    // root read them: the engine's settings root, then the GUI's folder; absolute, each once.
    static QStringList profileFolders(const QString& programFolder, const QStringList& arguments);
    // The second lock of a profile folder as lockFiles() and the refusal name it: "@" and the
    // abstract socket's name.
    static QString guardName(const QString& folder);

    // Takes the locks of every folder (making a folder that is missing, owner-only). False when a
    // running process holds one of them (*holder says which; nothing is kept then). A folder where
    // neither lock can be made is left unguarded and listed by unguarded().
    bool take(const QStringList& folders, Holder* holder = nullptr);
    QStringList lockFiles() const;
    QStringList unguarded() const { return m_unguarded; }
    void release();

    // The refusal's text: the folder, the holder and the lock file.
    static QString inUseText(const Holder& holder);

private:
    struct Held
    {
        int fd = -1;
        QString path;
    };
    std::vector<Held> m_held;
    QStringList m_unguarded;
};

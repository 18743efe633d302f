#pragma once

// The records of the recorder user-account family ("kols_users_messages"): a Kols recording
// server's account list as the recorder keeps it. Passwords travel as the recorder's protocol has
// them (plain text); the GUI never logs or shows them.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>

// The presence check of a logged-in user; all four zero means off.
struct QKolsCheckPresence
{
    qint32 alert = 0; // seconds
    qint32 plus = 0; // minutes of randomness
    qint32 timeBetween = 0; // minutes
    bool logout = false;

    Q_DECLARE_RECORD(QKolsCheckPresence)
    template <class V> void fields(V& v)
    {
        v("alert", alert), v("plus", plus), v("timeBetween", timeBetween), v("logout", logout);
    }
};

// One account. Channel masks: bit i is channel i+1 of its kind; -1 grants all. timeAccess: 672
// quarter-hour cells, cell c = 96 x day + quarter (Monday first) in bit c % 32 of word c / 32.
struct QKolsUser
{
    static constexpr int TimeWords = 21;
    static constexpr int TimeCells = TimeWords * 32;

    QString login;
    QString password;
    bool admin = false;
    bool autoLog = false;
    qint32 liveCamMask = 0;
    qint32 archCamMask = 0;
    qint32 liveSoundMask = 0;
    qint32 archSoundMask = 0;
    qint32 outputMask = 0;
    qint32 inputMask = 0;
    qint32 domeMask = 0;
    qint32 specialRightsMask = 0; // all bits for an administrator
    std::array<qint32, TimeWords> timeAccess {};
    qint32 connectionLimit = 0; // seconds, 0 no limit
    qint32 archiveLimit = 0; // minutes, 0 no limit
    bool ipCheck = false;
    QStringList ipAddressList;
    QKolsCheckPresence checkPresence;

    Q_DECLARE_RECORD(QKolsUser)
    template <class V> void fields(V& v)
    {
        v("login", login), v("password", password), v("admin", admin), v("autoLog", autoLog),
            v("liveCamMask", liveCamMask), v("archCamMask", archCamMask), v("liveSoundMask", liveSoundMask),
            v("archSoundMask", archSoundMask), v("outputMask", outputMask), v("inputMask", inputMask),
            v("domeMask", domeMask), v("specialRightsMask", specialRightsMask), v("timeAccess", timeAccess),
            v("connectionLimit", connectionLimit), v("archiveLimit", archiveLimit), v("ipCheck", ipCheck),
            v("ipAddressList", ipAddressList), v("checkPresence", checkPresence);
    }
};

struct QKolsGetUsersReq
{
    Q_DECLARE_RECORD(QKolsGetUsersReq)
    template <class V> void fields(V&) { }
};

// The recorder's whole account list, in its order.
struct QKolsGetUsersRes
{
    QList<QKolsUser> users;
    // Not on the wire: the binary reply ended before the accounts its count announced (or before
    // the count), so `users` is not the whole list. A count of 0 or less is a whole, empty list.
    bool cut = false;

    Q_DECLARE_RECORD(QKolsGetUsersRes)
    template <class V> void fields(V& v) { v("users", users); }
};

// Replaces the recorder's whole account list.
struct QKolsSetUsersReq
{
    QList<QKolsUser> users;

    Q_DECLARE_RECORD(QKolsSetUsersReq)
    template <class V> void fields(V& v) { v("users", users); }
};

struct QKolsSetUsersRes
{
    Q_DECLARE_RECORD(QKolsSetUsersRes)
    template <class V> void fields(V&) { }
};

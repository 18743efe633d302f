#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class IfAppLog;
class IfCmdLine;

namespace wsspi {
class SspiException;
}

// The domain user record that a successful server-side domain login fills; the command server
// maps it to a user of the system.
struct QDomainUser
{
    int domain = 0; // 1 once filled
    QString userName;
    QString userSid;
    QStringList groupSids;

    bool isEmpty() const { return domain == 0 && userName.isEmpty(); }
};

// What the client and server domain logins share: their options, the one-time initialisation of
// the security provider and their log lines.
class QDomainAuth
{
public:
    // Result of one exchange step.
    enum Result { Success = 0, Failed = 1, Continue = 2, Error = 3 };

    static const char* const kAuthTypeKey; // "domainAuth.authType"
    static const char* const kUserPrincipalNameKey; // "domainAuth.userPrincipalName"
    static const char* const kSimpleAuthenticationKey; // "domainAuth.simpleAuthentication"

    // The security package: "NTLM" unless the option names another.
    static QString authType(IfCmdLine* cmdLine);
    // The configured principal, else defaultPrincipal().
    static QString userPrincipalName(IfCmdLine* cmdLine);
    // False unless the option is a true value (true, 1, yes, on).
    static bool simpleAuthentication(IfCmdLine* cmdLine);
    // Whether the package takes a target principal (Kerberos, and SPNEGO which negotiates it).
    static bool takesTarget(const QString& package);

    // The current user: the principal of the default Kerberos credential cache when there is one,
    // else the login name; empty when neither is known.
    static QString defaultPrincipal();
    static QString loginName();

    // The first call in the process logs "sspi initialization." and initialises the provider,
    // logging a failure; every later call does nothing, also after a failure.
    static void initializeProvider(IfAppLog* log);

    // An information line with source "sspi".
    static void log(IfAppLog* log, const QString& text, const QString& category);
    // The exception's text (its category text when the provider had nothing to say).
    static QString exceptionText(const wsspi::SspiException& e);
};

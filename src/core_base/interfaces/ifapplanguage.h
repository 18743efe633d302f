#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// The user-interface languages: their names, the chosen one, and the translators of the program.
class IfAppLanguage : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{E37EC1CD-187C-4C35-A796-76E1ABEDF10F}")

    // The language names in ascending order.
    virtual QStringList languages() const = 0;
    // Takes a name or a code and stores the code in the core settings ("language"); it takes effect
    // at the next start. False for anything unknown.
    virtual bool setLanguage(const QString& nameOrCode) = 0;
    // The current language's name; empty when the stored code is unknown.
    virtual QString language() const = 0;
    // Loads the translation files of the current language from "/lang/" below the program's folder.
    virtual void loadTranslations() = 0;
};

#pragma once

#include "interfaces/ifapplanguage.h"
#include "interfaces/ifsettings.h"

#include <QtCore/QMap>
#include <QtCore/QTranslator>

#include <mutex>

// The language service: a fixed table of languages, the current choice, and two translators (the
// toolkit's texts and the program's own) installed into the application for the object's lifetime.
class QCoreLanguage : public IfAppLanguage
{
public:
    // programFolder: the folder of the program (its install prefix), below which "/lang/" holds the
    // translation files; empty means the application's folder. Translation files never come from a
    // folder the user writes to.
    explicit QCoreLanguage(const QString& programFolder = QString());
    ~QCoreLanguage() override;
    QCoreLanguage(const QCoreLanguage&) = delete;
    QCoreLanguage& operator=(const QCoreLanguage&) = delete;

    // IfUnknownInterface and IfAppLanguage; adds no reference.
    bool queryInterface(const QGuid& iid, void** out) override;

    // Called once with the core settings group: reads "language" (default "en") and loads its
    // translations; false for an unknown code, which leaves the program untranslated.
    bool init(IfSettings* coreSettings);

    QStringList languages() const override;
    bool setLanguage(const QString& nameOrCode) override;
    QString language() const override;
    void loadTranslations() override;

    // The folder the translation files are read from (ends with "/lang/").
    QString translationsFolder() const { return m_folder; }
    bool isToolkitTranslated() const { return !m_toolkit.isEmpty(); }
    bool isProgramTranslated() const { return !m_program.isEmpty(); }

private:
    bool add(const QString& code, const QString& name);

    mutable std::mutex m_lock;
    const QString m_folder;
    QIfPtr<IfSettings> m_settings;
    QString m_current;
    QString m_pendingCode;
    QTranslator m_toolkit;
    QTranslator m_program;
    QMap<QString, QString> m_codeByName;
    QMap<QString, QString> m_nameByCode;
};

/*
 * Reads and writes per-user texts through QSettings in the platform's native store. Each call
 * opens a fresh QSettings with the application name as its organisation and addresses the value as
 * "section/key". The port helpers fix the application, section and key.
 */
#include "workstation/platform/app_settings.h"

#include <QSettings>

namespace ws {

QString GetSetting(const QString &appName, const QString &section, const QString &key, const QString &defaultValue)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, appName);
    // An absent key yields defaultValue, and a stored value that is not text goes through
    // QVariant::toString.
    return settings.value(section + QLatin1Char('/') + key, defaultValue).toString();
}

void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, appName);
    settings.setValue(section + QLatin1Char('/') + key, value);
    // Writes the store at once, so a QSettings opened elsewhere reads the new value straight away.
    settings.sync();
}

QString SavedCommPortText()
{
    return GetSetting(QStringLiteral("Kestrava"), QStringLiteral("Startup"), QStringLiteral("CurrentCommPort"),
                      QStringLiteral("1"));
}

void SaveCommPortText(const QString &text)
{
    SaveSetting(QStringLiteral("Kestrava"), QStringLiteral("Startup"), QStringLiteral("CurrentCommPort"), text);
}

} // namespace ws

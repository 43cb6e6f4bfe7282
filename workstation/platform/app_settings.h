// The per-user settings store: texts kept under an application, a section
// and a key across runs.
#pragma once

#include <QString>

namespace ws {

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &value);

// The saved port number as text (application "Kestrava", section "Startup",
// key "CurrentCommPort", default "1").
QString SavedCommPortText();
void SaveCommPortText(const QString &text);

} // namespace ws

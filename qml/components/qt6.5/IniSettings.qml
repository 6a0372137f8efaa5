// A settings element on the clock's settings file, for Qt 6.5 and later (QtCore's Settings, which
// replaces Qt.labs.settings and writes the same INI file, groups and keys).
import QtCore

Settings {
    location: SettingsManager.iniFileUrl() // qmllint disable unqualified
}

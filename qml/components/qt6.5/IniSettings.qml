// A settings element on the clock's settings file, for Qt 6.5 and later (QtCore's Settings, which
// replaces Qt.labs.settings and writes the same INI file, groups and keys).
import QtCore
import QtQml

Settings {
    id: settings

    location: SettingsManager.iniFileUrl() // qmllint disable unqualified
    // Changes reach the file a moment after they are made, not half a second later.
    Component.onCompleted: SettingsManager.watchSettings(settings) // qmllint disable unqualified
}

// A settings element on the clock's settings file, for Qt 6.4 (Qt.labs.settings; QtCore has no
// Settings before Qt 6.5).
import QtQml
import Qt.labs.settings

Settings {
    id: settings

    fileName: SettingsManager.iniFilePath() // qmllint disable unqualified
    // Changes reach the file a moment after they are made, not half a second later.
    Component.onCompleted: SettingsManager.watchSettings(settings) // qmllint disable unqualified
}

// A settings element on the clock's settings file, for Qt 6.4 (Qt.labs.settings; QtCore has no
// Settings before Qt 6.5).
import Qt.labs.settings

Settings {
    fileName: SettingsManager.iniFilePath() // qmllint disable unqualified
}

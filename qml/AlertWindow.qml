// The alert window: a yellow, always-on-top "Time to ID!" that a click, the close button or the auto-close timer dismisses.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

Window {
    id: alertwindow

    // Dismisses the alert: cleans up, then hides the window (which releases it).
    function exit() {
        cleanup();
        close();
    }

    // Clears the active alert, hands the geometry back to the main window so the next alert
    // opens in the same place, and stops the alert sound. Running it again changes nothing.
    function cleanup() {
        root.alertActive = false; // qmllint disable unqualified
        root.alertwindowPosX = alertwindow.x; // qmllint disable unqualified
        root.alertwindowPosY = alertwindow.y; // qmllint disable unqualified
        root.alertwindowHighX = alertwindow.width; // qmllint disable unqualified
        root.alertwindowVertY = alertwindow.height; // qmllint disable unqualified
        SettingsManager.stopSound(); // qmllint disable unqualified
    }

    objectName: "alertwindow"
    x: root.alertwindowPosX // qmllint disable unqualified
    y: root.alertwindowPosY // qmllint disable unqualified
    width: root.alertwindowHighX // qmllint disable unqualified
    height: root.alertwindowVertY // qmllint disable unqualified
    title: qsTr("Time to ID!")
    color: "yellow"
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowSystemMenuHint | Qt.WindowStaysOnTopHint
    visible: true
    Component.onCompleted: {
        root.alertActive = true; // qmllint disable unqualified
        raise();
    }
    onVisibleChanged: {
        if (visible)
            return;
        cleanup();
        destroy();
    }

    ColumnLayout {
        anchors.centerIn: parent

        RowLayout {
            Layout.alignment: Qt.AlignHCenter

            Label {
                Layout.maximumWidth: alertwindow.width
                text: qsTr("Time to ID!")
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 60
                font.bold: true
                fontSizeMode: Text.Fit
                minimumPixelSize: 10
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter

            Label {
                Layout.maximumWidth: alertwindow.width
                text: qsTr("Click anywhere to dismiss!")
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 20
                font.bold: true
                fontSizeMode: Text.Fit
                minimumPixelSize: 10
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: alertwindow.exit()
    }

    Timer {
        id: timer2

        objectName: "timer2"
        interval: 10000
        repeat: false
        running: root.autoCloseEnabled // qmllint disable unqualified
        onTriggered: alertwindow.exit()
    }
}

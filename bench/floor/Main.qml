// The benchmark's floor: one window, one text showing the time, refreshed by a plain 1000 ms timer
// that is not aligned to the wall-clock second, and one button that counts its clicks.
import QtQuick
import QtQuick.Controls.Basic

Window {
    id: floorWindow

    property int clicks: 0

    width: 400
    height: 360
    visible: true
    title: "Floor"
    color: "black"

    Text {
        id: timeText

        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        color: "#fe4b17"
        font.pixelSize: 60
        font.bold: true
        text: Qt.formatTime(new Date(), "hh:mm:ss")
    }

    Button {
        anchors.centerIn: parent
        text: "Clicked " + floorWindow.clicks
        onClicked: floorWindow.clicks += 1
    }

    Timer {
        interval: 1000
        repeat: true
        running: true
        onTriggered: timeText.text = Qt.formatTime(new Date(), "hh:mm:ss")
    }
}

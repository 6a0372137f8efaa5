// The blue push button of the main window.
import QtQuick
import QtQuick.Controls

Button {
    id: control

    hoverEnabled: true
    font.pixelSize: 15

    background: Rectangle {
        implicitWidth: 150
        implicitHeight: 30
        color: "#4490ed"
        border.width: 5
        border.color: control.hovered ? "lightyellow" : "darkgray"
        radius: width / 4
    }
}

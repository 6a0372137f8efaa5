// A coloured push button that carries an on/off flag for its owner and shows a tooltip on hover.
import QtQuick
import QtQuick.Controls

Button {
    id: control

    property color buttonColor: "#4490ed"
    property bool buttonState: false
    property string toolTipText: ""

    hoverEnabled: true

    background: Rectangle {
        implicitWidth: 150
        implicitHeight: 30
        color: control.hovered ? "#66a8ff" : control.buttonColor
        border.width: 5
        border.color: control.hovered ? "lightyellow" : "darkgray"
        radius: width / 4

        Behavior on color {
            objectName: "colorBehavior"

            ColorAnimation {
                duration: 150
            }
        }
    }

    ToolTip {
        objectName: "toolTip"
        visible: control.hovered
        delay: 500
        text: control.toolTipText

        background: Rectangle {
            color: "#FFF8DC"
            border.color: "black"
            border.width: 2
            radius: width / 4
        }
    }
}

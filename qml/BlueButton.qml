// The blue push button of the main window.
import QtQuick
import QtQuick.Controls
import "components"
import "corners.mjs" as Corners

Button {
    id: control

    // Return and keypad Enter press the button as Space does.
    function pressFromKeyboard(event: KeyEvent) {
        if (!event.isAutoRepeat)
            clicked();
    }

    hoverEnabled: true
    font.pixelSize: 15
    // A screen reader's press is a click.
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: event => control.pressFromKeyboard(event)
    Keys.onEnterPressed: event => control.pressFromKeyboard(event)

    background: Rectangle {
        implicitWidth: 150
        implicitHeight: 30
        color: "#4490ed"
        border.width: 5
        border.color: control.hovered ? "lightyellow" : "darkgray"
        radius: Corners.buttonRadius(width, height, Screen.devicePixelRatio)
    }

    FocusRing {
        controlRadius: Corners.buttonRadius(control.width, control.height, Screen.devicePixelRatio)
        visible: control.visualFocus
    }
}

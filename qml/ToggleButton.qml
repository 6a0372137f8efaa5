// A coloured push button that carries an on/off flag for its owner and shows a tooltip on hover.
import QtQuick
import QtQuick.Controls
import "components"
import "corners.mjs" as Corners

Button {
    id: control

    property color buttonColor: "#4490ed"
    property bool buttonState: false
    property string toolTipText: ""
    // What pressing the button does, as screen readers describe it; the tooltip where empty.
    property string pressText: ""

    // Return and keypad Enter press the button as Space does.
    function pressFromKeyboard(event: KeyEvent) {
        if (!event.isAutoRepeat)
            clicked();
    }

    // Shows the flag as on or off in the owner's colour for that state.
    function show(on: bool, onColor: color, offColor: color) {
        buttonState = on;
        buttonColor = on ? onColor : offColor;
    }

    // Flips the flag and its colour and returns the new state.
    function flip(onColor: color, offColor: color): bool {
        show(!buttonState, onColor, offColor);
        return buttonState;
    }

    hoverEnabled: true
    // Screen readers name the button as the eye reads it, and tell what pressing it does: its
    // own text, else the tooltip without the spaces and line break that lay it out on the screen.
    Accessible.name: text
    Accessible.description: pressText.length > 0 ? pressText : toolTipText.replace(/\s+/g, " ").trim()
    // A screen reader's press is a click, which the owner handles.
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: event => control.pressFromKeyboard(event)
    Keys.onEnterPressed: event => control.pressFromKeyboard(event)

    background: Rectangle {
        implicitWidth: 150
        implicitHeight: 30
        color: control.hovered ? "#66a8ff" : control.buttonColor
        border.width: 5
        border.color: control.hovered ? "lightyellow" : "darkgray"
        radius: Corners.buttonRadius(width, height, Screen.devicePixelRatio)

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
            radius: Corners.buttonRadius(width, height, Screen.devicePixelRatio)
        }
    }

    FocusRing {
        controlRadius: Corners.buttonRadius(control.width, control.height, Screen.devicePixelRatio)
        visible: control.visualFocus
    }
}

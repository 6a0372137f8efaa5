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
    // Whether buttonState is a switch the button shows: screen readers then announce it as a
    // check box, checked while buttonState is true. Without it, it is a plain push button.
    property bool stateful: false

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

    // What screen readers are told of the switch: checked while buttonState is true. The button
    // itself stays unchecked, since the styles draw checked buttons with other text colours; it
    // also tells screen readers it is unchecked whenever accessibility comes on, so this is said
    // again then.
    function describeState() {
        const checkedState = stateful && buttonState;
        if (Accessible.checked !== checkedState)
            Accessible.checked = checkedState;
    }

    hoverEnabled: true
    // Qt 6.4 gives a button the check box role only when it is checkable. A click then checks it
    // by itself, which is undone at once; the owner's click handler flips buttonState.
    checkable: stateful
    // The tooltip, without the spaces and line break that lay it out on the screen.
    Accessible.description: toolTipText.replace(/\s+/g, " ").trim()
    // A screen reader's press, or toggle of a switch, is a click, which the owner handles.
    Accessible.onPressAction: clicked()
    Accessible.onToggleAction: {
        if (stateful)
            clicked();
    }
    Keys.onReturnPressed: event => control.pressFromKeyboard(event)
    Keys.onEnterPressed: event => control.pressFromKeyboard(event)
    Accessible.onCheckedChanged: describeState()
    Component.onCompleted: describeState()
    onToggled: checked = false
    onStatefulChanged: describeState()
    onButtonStateChanged: describeState()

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

// The drop-down in the style of the toggle buttons; it opens on the stored alert sound, or on
// the entry its user gives.
import QtQuick
import QtQuick.Controls
import "components"
import "corners.mjs" as Corners

ComboBox {
    id: control

    property string toolTipText: ""
    // The entry it opens on (the alert sound's, unless told another), and the name of its rows.
    property int startIndex: SettingsManager.soundType // qmllint disable unqualified
    property string rowName: "soundRow"
    // What choosing a row does, for the rows where screen readers are to say it (index: text).
    property var rowDescriptions: ({})
    // Whether the list is used from the keyboard (the last key came after the last press of
    // the mouse): only then does the focus follow the highlight.
    property bool byKeyboard: false

    // The row the highlight is on in the open list, or null.
    function highlightedRow(): Item {
        const list = popup.contentItem as ListView;
        return list && highlightedIndex >= 0 ? list.itemAtIndex(highlightedIndex) : null;
    }

    // A key pressed (or released) on a row of the open list, which has the focus: what the
    // drop-down does with it. A row is chosen as the key that chooses it is released, as the
    // drop-down does, so that the release does not reach the drop-down and open the list again.
    function keyInList(event: KeyEvent, pressed: bool) {
        event.accepted = true;
        switch (event.key) {
        case Qt.Key_Up:
            if (pressed)
                decrementCurrentIndex();
            break;
        case Qt.Key_Down:
            if (pressed)
                incrementCurrentIndex();
            break;
        case Qt.Key_Home:
        case Qt.Key_PageUp:
            if (pressed)
                highlightRow(0);
            break;
        case Qt.Key_End:
        case Qt.Key_PageDown:
            if (pressed)
                highlightRow(count - 1);
            break;
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            if (!pressed && !event.isAutoRepeat)
                chooseHighlighted();
            break;
        case Qt.Key_Escape:
        case Qt.Key_Back:
            if (!pressed)
                popup.close();
            break;
        default:
            event.accepted = false;
        }
    }

    function listShownOrHidden() {
        if (!byKeyboard)
            return;
        if (popup.visible)
            rowFocuser.start();
        else if (!activeFocus && Window.window && Window.window.visible)
            forceActiveFocus();
    }

    // Moves the highlight of the open list to a row, as the arrows do.
    function highlightRow(index: int) {
        while (highlightedIndex > index)
            decrementCurrentIndex();
        while (highlightedIndex < index)
            incrementCurrentIndex();
    }

    // Chooses the highlighted row, as a click on it does: the choice is reported as the user's,
    // while the list is still open.
    function chooseHighlighted() {
        const index = highlightedIndex;
        if (index >= 0) {
            currentIndex = index;
            activated(index);
        }
        popup.close();
    }

    // In the open list used from the keyboard, the keyboard focus is on the highlighted row, so
    // that screen readers say each row as the arrows reach it; the keys still reach the
    // drop-down. Under the mouse the rows keep Qt's handling of clicks.
    function focusHighlightedRow(): bool {
        const row = highlightedRow();
        if (!byKeyboard || !popup.visible || !row)
            return false;
        row.forceActiveFocus();
        return true;
    }

    implicitWidth: 150
    implicitHeight: 30
    hoverEnabled: true
    // The tooltip, without the spaces that lay it out on the screen.
    Accessible.description: toolTipText.replace(/\s+/g, " ").trim()
    // Starts on the stored entry once; later changes of it leave it alone.
    Component.onCompleted: currentIndex = startIndex
    onHighlightedIndexChanged: focusHighlightedRow()
    // The list (looked at only once it is made: Qt makes it late, with the style's parts) takes
    // the focus to its highlighted row as it opens, and gives it back to the drop-down on closing.
    onDownChanged: listShownOrHidden()
    Keys.onPressed: byKeyboard = true
    // The keys that open the list (Space, Alt+Down) do so as they are pressed or released.
    Keys.onReleased: {
        if (byKeyboard)
            rowFocuser.start();
    }

    // The rows of the open list. The one the keyboard is on is blue (#4490ed) among white ones,
    // 3.2:1 against them, with black text on it at 6.5:1.
    // qmllint disable unqualified
    delegate: ItemDelegate {
        id: row

        required property int index
        required property string modelData

        objectName: control.rowName + index
        width: ListView.view ? ListView.view.width : control.width
        text: modelData
        font: control.font
        highlighted: control.highlightedIndex === index
        // A row of the list for screen readers, named by its text.
        Accessible.role: Accessible.ListItem
        Accessible.name: modelData
        Accessible.description: control.rowDescriptions[index] ?? ""
        Accessible.selected: highlighted
        Keys.onPressed: event => control.keyInList(event, true)
        Keys.onReleased: event => control.keyInList(event, false)

        contentItem: Text {
            text: row.text
            font: row.font
            color: "black"
            // Set, as on every text (see FittedLabel).
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Rectangle {
            objectName: "rowBackground"
            color: row.highlighted ? "#4490ed" : "white"
        }
    }
    // qmllint enable unqualified

    contentItem: Text {
        leftPadding: 12
        rightPadding: control.indicator.width + 12
        text: control.displayText
        font: control.font
        color: "black"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        // The choice shown, which screen readers read as the drop-down's value.
        Accessible.role: Accessible.StaticText
        Accessible.name: control.displayText
    }

    indicator: Canvas {
        x: control.width - width - 12
        y: (control.height - height) / 2
        width: 10
        height: 6
        contextType: "2d"

        onPaint: {
            const context = getContext("2d");
            context.clearRect(0, 0, width, height);
            context.beginPath();
            context.moveTo(0, 0);
            context.lineTo(width, 0);
            context.lineTo(width / 2, height);
            context.closePath();
            context.fillStyle = "black";
            context.fill();
        }
    }

    background: Rectangle {
        implicitWidth: 150
        implicitHeight: 30
        color: control.hovered ? "#66a8ff" : "#4490ed"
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

    // Hidden while the list is open, which it would otherwise cover.
    ToolTip {
        objectName: "toolTip"
        visible: control.hovered && !control.popup.visible
        delay: 500
        text: control.toolTipText

        background: Rectangle {
            color: "#FFF8DC"
            border.color: "black"
            border.width: 2
            radius: Corners.buttonRadius(width, height, Screen.devicePixelRatio)
        }
    }

    // A press of the mouse (or a touch) on the drop-down: the list is used with it, not the keys.
    PointHandler {
        onActiveChanged: {
            if (active)
                control.byKeyboard = false;
        }
    }

    // Focuses the highlighted row once the list is open and its rows are made (with the list's
    // first frame): looked for every 10 ms, for up to half a second.
    Timer {
        id: rowFocuser

        property int turns: 0

        interval: 10
        repeat: true
        onRunningChanged: turns = 0
        onTriggered: {
            turns += 1;
            if (control.focusHighlightedRow() || !control.popup.visible || turns >= 50)
                stop();
        }
    }

    FocusRing {
        controlRadius: Corners.buttonRadius(control.width, control.height, Screen.devicePixelRatio)
        visible: control.visualFocus
    }
}

// The alert window: a yellow, always-on-top "Time to ID!" that a click, the close button or the auto-close timer dismisses.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import "components"

Window {
    id: alertwindow

    // Shown without being activated (X11: _NET_WM_USER_TIME 0; Windows: SW_SHOWNOACTIVATE), so
    // the keyboard focus stays in the window the user is typing in and no stray key dismisses
    // an alert nobody has seen. The user activates it to use the keys below.
    readonly property bool _q_showWithoutActivating: true
    // On Wayland a window cannot ask not to be activated, and compositors such as Weston give a
    // new window the focus, so the keys below would catch a stray key: there a focus that comes
    // within a second of showing counts as the compositor's, and the keys work from the next
    // time the window gets the focus. (The time is the main window's clock.)
    property bool desktopMayFocus: Qt.platform.pluginName.startsWith("wayland")
    property date shownAt: root.currentTime() // qmllint disable unqualified
    property bool hadKeyboard: false
    property bool keysDismiss: false

    // Dismisses the alert: cleans up, then hides the window (which releases it).
    function exit() {
        cleanup();
        close();
    }

    // Whether the keyboard focus the window gets at this instant is the user's doing: where the
    // desktop does not focus new windows, always; elsewhere when it came back after the window
    // had lost it, or came long enough after showing (or the clock was set back meanwhile, which
    // leaves no way to tell).
    function focusFromUser(shown: date, now: date, hadFocusBefore: bool, mayBeDesktops: bool): bool {
        // Number() rather than getTime(): Qt 6.4's qmllint crashes on the latter here.
        const elapsed = Number(now) - Number(shown);
        return !mayBeDesktops || hadFocusBefore || elapsed >= 1000 || elapsed < 0;
    }

    function keyboardFocusChanged(focused: bool) {
        if (!focused)
            return;
        if (!keysDismiss)
            keysDismiss = focusFromUser(shownAt, root.currentTime(), hadKeyboard, desktopMayFocus); // qmllint disable unqualified
        hadKeyboard = true;
    }

    // Escape, Return, keypad Enter and Space dismiss the alert as a click does; a key held down
    // since before the window had the focus does not.
    function dismissesOnKey(key: int, autoRepeat: bool): bool {
        if (autoRepeat)
            return false;
        switch (key) {
        case Qt.Key_Escape:
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            return true;
        default:
            return false;
        }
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
    // Once shown, the desktop is asked for attention too (X11: the urgency hint and
    // _NET_WM_STATE_DEMANDS_ATTENTION; Windows: a flashing task bar button) until the user
    // activates the window, for desktops that keep no window above the others. Qt counts a
    // window as active while its transient parent is, and asks nothing for an active window;
    // the main window usually is active, so for the request the alert window is on its own.
    onVisibleChanged: {
        if (visible) {
            shownAt = root.currentTime(); // qmllint disable unqualified
            const parentWindow = transientParent;
            transientParent = null;
            alert(0);
            transientParent = parentWindow;
            // Screen readers say the alert as it opens, while the keys stay where they were:
            // once the window is on the screen, so that they find it showing.
            announceTimer.start();
            return;
        }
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

    // The whole window is the alert, for screen readers too, and has the keyboard focus once
    // the window is activated.
    MouseArea {
        objectName: "dismissArea"
        anchors.fill: parent
        focus: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alertwindow.title
        Accessible.description: qsTr("Click anywhere to dismiss!")
        Accessible.focusable: true
        Accessible.onPressAction: alertwindow.exit()
        onActiveFocusChanged: alertwindow.keyboardFocusChanged(activeFocus)
        Keys.onPressed: event => {
            if (alertwindow.keysDismiss && alertwindow.dismissesOnKey(event.key, event.isAutoRepeat)) {
                event.accepted = true;
                alertwindow.exit();
            }
        }
        onClicked: alertwindow.exit()
    }

    Announcer {
        id: announcer
    }

    Timer {
        id: announceTimer

        interval: 200
        onTriggered: announcer.say(alertwindow.title, qsTr("Click anywhere to dismiss!"))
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

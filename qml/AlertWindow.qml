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
    // Not every desktop honours that: on Wayland a window cannot ask for it, and compositors such
    // as Weston give a new window the focus, on their X11 windows (XWayland) too. So wherever the
    // window shows, a focus that comes within a second of showing counts as the desktop's, and
    // the keys below work from the next time the window gets the focus; and no key dismisses the
    // window in its first second, whoever focused it. A click always does. (The time is the main
    // window's clock.)
    property date shownAt: root.currentTime() // qmllint disable unqualified
    property bool hadKeyboard: false
    property bool keysDismiss: false
    // Whether the window has been on the screen (drawn its first frame). One that is not within
    // `showTimeout` ms (the window system never mapped it, or nothing could draw it) no longer
    // counts as the open alert, so it cannot hold back the alerts of the next minutes; it stays,
    // in case it can still be shown, until the next alert window takes its place.
    property bool shown: false
    property int showTimeout: 5000
    // How the window was last shown (windowed, maximised, full screen), for its geometry handed
    // back once it is hidden.
    property int shownVisibility: Window.Windowed
    // And the margins of its frame at its last size while shown.
    property var shownMargins: ({
            "left": 0,
            "top": 0,
            "right": 0,
            "bottom": 0
        })
    // How to dismiss the alert, as screen readers say it: the keys below as well as the click.
    readonly property string keyHint: qsTr("Click anywhere, or press Escape, Return or Space, to dismiss!")
    // Set when a window that was never shown makes way for the next alert window.
    property bool discarded: false

    // Dismisses the alert: cleans up, then hides the window (which releases it).
    function exit() {
        cleanup();
        close();
    }

    // Whether the window has been showing for a second at this instant (or the clock was set back
    // meanwhile, which leaves no way to tell).
    function shownASecond(shown: date, now: date): bool {
        // Number() rather than getTime(): Qt 6.4's qmllint crashes on the latter here.
        const elapsed = Number(now) - Number(shown);
        return elapsed >= 1000 || elapsed < 0;
    }

    // Whether the keyboard focus the window gets at this instant is the user's doing: when it
    // came back after the window had lost it, or came a second or more after showing.
    function focusFromUser(shown: date, now: date, hadFocusBefore: bool): bool {
        return hadFocusBefore || shownASecond(shown, now);
    }

    function keyboardFocusChanged(focused: bool) {
        if (!focused)
            return;
        if (!keysDismiss)
            keysDismiss = focusFromUser(shownAt, root.currentTime(), hadKeyboard); // qmllint disable unqualified
        hadKeyboard = true;
    }

    // Whether a key pressed now may dismiss the window: the user gave it the focus, and it has
    // been showing for a second.
    function keysWorkNow(): bool {
        return keysDismiss && shownASecond(shownAt, root.currentTime()); // qmllint disable unqualified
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

    // Gives up a window that has not been shown, for the next alert window: neither the alert's
    // sound nor the stored geometry is touched.
    function discard() {
        discarded = true;
        if (visible)
            close();
        else
            destroy();
    }

    // A further alert while this window is open: the window stays its full time again from now,
    // comes to the front and is said and posted again, as a new alert window would be.
    function renew() {
        if (timer2.running)
            timer2.restart();
        raise();
        askForAttention();
        if (!visible)
            return;
        announceTimer.restart();
        DesktopNotifier.post(title); // qmllint disable unqualified
    }

    // No longer the open alert: the next minutes alert as if it had been dismissed.
    function giveUpShowing() {
        console.warn("The alert window could not be shown within", showTimeout, "ms; the next alerts do not wait for it");
        root.alertActive = false; // qmllint disable unqualified
    }

    // Clears the active alert, hands the geometry back to the main window so the next alert
    // opens in the same place (where the user left it), stops the alert sound and withdraws the alert's desktop
    // notification. Running it again changes nothing.
    function cleanup() {
        if (root.alertWindow === alertwindow) // qmllint disable unqualified
            root.alertWindow = null; // qmllint disable unqualified
        if (discarded)
            return;
        root.alertActive = false; // qmllint disable unqualified
        keepGeometry();
        root.stopAlertSound(); // qmllint disable unqualified
        DesktopNotifier.withdraw(); // qmllint disable unqualified
    }

    // Hands the window's geometry back to the main window: its size where the desktop did not
    // force it, its place where the window system tells it as well.
    function keepGeometry() {
        const showing = visibility !== Window.Hidden;
        if (!root.sizeIsUsers(alertwindow, showing ? visibility : shownVisibility, showing ? Screens.frameMargins(alertwindow) : shownMargins)) // qmllint disable unqualified
            return;
        root.alertwindowHighX = alertwindow.width; // qmllint disable unqualified
        root.alertwindowVertY = alertwindow.height; // qmllint disable unqualified
        if (!root.placesKnown) // qmllint disable unqualified
            return;
        root.alertwindowPosX = alertwindow.x; // qmllint disable unqualified
        root.alertwindowPosY = alertwindow.y; // qmllint disable unqualified
    }

    function keepFrameMargins() {
        if (visibility !== Window.Hidden)
            shownMargins = Screens.frameMargins(alertwindow); // qmllint disable unqualified
    }

    // Asks the desktop for attention (X11: _NET_WM_STATE_DEMANDS_ATTENTION; Windows: a flashing
    // task bar button) until the user activates the window, for desktops that keep no window
    // above the others. Qt counts a window as active while its transient parent is, and asks
    // nothing for an active window; the main window usually is active, so for the request the
    // alert window is on its own.
    function askForAttention() {
        if (!visible)
            return;
        const parentWindow = transientParent;
        transientParent = null;
        alert(0);
        transientParent = parentWindow;
    }

    objectName: "alertwindow"
    x: root.alertwindowPosX // qmllint disable unqualified
    y: root.alertwindowPosY // qmllint disable unqualified
    width: root.alertwindowHighX // qmllint disable unqualified
    height: root.alertwindowVertY // qmllint disable unqualified
    minimumWidth: root.alertLeastSize.width // qmllint disable unqualified
    minimumHeight: root.alertLeastSize.height // qmllint disable unqualified
    title: qsTr("Time to ID!")
    color: "yellow"
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowSystemMenuHint | Qt.WindowStaysOnTopHint
    visible: true
    Component.onCompleted: {
        root.alertActive = true; // qmllint disable unqualified
        raise();
    }
    onWidthChanged: keepFrameMargins()
    onHeightChanged: keepFrameMargins()
    onVisibilityChanged: {
        if (visibility !== Window.Hidden)
            shownVisibility = visibility;
    }
    onFrameSwapped: {
        if (!shown)
            shown = true;
    }
    onVisibleChanged: {
        if (visible) {
            shownAt = root.currentTime(); // qmllint disable unqualified
            // Only a window the desktop manages can be asked. Qt 6.4 reports the change once
            // the native window is shown; Qt 6.8 before it exists, so the request waits for
            // the next turn of the event loop, when the window has been shown on both.
            Qt.callLater(alertwindow.askForAttention);
            // Screen readers say the alert as it opens, while the keys stay where they were:
            // once the window is on the screen, so that they find it showing.
            announceTimer.start();
            // Where the desktop may put other windows above this one (native Wayland), the
            // alert is posted as a desktop notification as well; dismissing withdraws it.
            DesktopNotifier.post(title); // qmllint disable unqualified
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
        Accessible.description: alertwindow.keyHint
        Accessible.focusable: true
        Accessible.onPressAction: alertwindow.exit()
        onActiveFocusChanged: alertwindow.keyboardFocusChanged(activeFocus)
        Keys.onPressed: event => {
            if (alertwindow.dismissesOnKey(event.key, event.isAutoRepeat) && alertwindow.keysWorkNow()) {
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
        objectName: "showWatch"
        interval: alertwindow.showTimeout
        running: !alertwindow.shown && !alertwindow.discarded
        onTriggered: alertwindow.giveUpShowing()
    }

    Timer {
        id: announceTimer

        interval: 200
        onTriggered: announcer.say(alertwindow.title, alertwindow.keyHint)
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

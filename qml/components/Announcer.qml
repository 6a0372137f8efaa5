// Says a text through screen readers without moving the keyboard focus: an object of the
// notification role that appears with the text as its name. Screen readers (Orca through AT-SPI)
// speak a notification when it appears, whichever window or program has the focus; it is not
// drawn.
import QtQuick

Item {
    id: announcer

    property string text: ""
    property string details: ""

    // Says the text (and the details after it), now.
    function say(what: string, more: string) {
        visible = false;
        text = what;
        details = more;
        visible = true;
    }

    objectName: "announcer"
    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.Notification
    Accessible.name: text
    Accessible.description: details
}

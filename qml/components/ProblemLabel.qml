// A line that tells of a problem in the settings window: shown only while it has a text, in dark
// red, and read by screen readers as an alert.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Label {
    id: problemLabel

    Layout.alignment: Qt.AlignHCenter
    Layout.preferredWidth: 380
    visible: text.length > 0
    color: "#8b0000"
    font.bold: true
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}

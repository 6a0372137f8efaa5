// The keyboard focus indicator of a control: a dark ring with a light one inside it, drawn a pixel
// outside the control so that the control itself looks the same with or without the focus, and
// seen on dark and light backgrounds alike. The control makes it a child that fills it and shows
// it while it has the focus from the keyboard.
import QtQuick
import "../corners.mjs" as Corners

Rectangle {
    id: ring

    // The corner radius of the control it surrounds.
    property real controlRadius: 0

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -5
    radius: Corners.wholePixelRadius(Math.min(controlRadius + 5, width / 2, height / 2), Screen.devicePixelRatio)
    color: "transparent"
    border.width: 2
    border.color: "black"
    visible: false

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: Corners.wholePixelRadius(Math.min(ring.radius - 2, width / 2, height / 2), Screen.devicePixelRatio)
        color: "transparent"
        border.width: 2
        border.color: "white"
    }
}

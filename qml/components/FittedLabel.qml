// A label whose text shrinks to fit a width, from a largest to a smallest pixel size, at the size
// a label fitting its text (Text.Fit) would take. Text.Fit lays the text out at trial sizes each
// time the text changes; this label measures only when the width its text needs can have changed:
// where the digits are equally wide, a text of which only digits change keeps its size unmeasured,
// so a time or a countdown changing every second is laid out once a second, at one size.
import QtQuick
import QtQuick.Controls.Basic

Label {
    id: label

    // The width the text may take, and the sizes it may have.
    property real room: 0
    property int largestPixelSize: 15
    property int smallestPixelSize: 8
    // The text whose width is fitted: the label's own, or a longer one it is shown as a part of.
    property string measuredText: text
    // The text with every digit made a 0 when the digits are equally wide: as wide as the text,
    // and changed only when the text's width can be.
    readonly property string widthText: fullMetrics.tabularDigits ? measuredText.replace(/[0-9]/g, "0") : measuredText
    // The measured text's width and height at the largest size.
    readonly property real fullWidth: fullMetrics.font, fullMetrics.advanceWidth(widthText)
    readonly property real fullHeight: fullMetrics.height
    // What the size was last fitted for, and the size found.
    property string fitKey: ""
    property int fittedPixelSize: largestPixelSize

    // The largest pixel size from `largest` down to `smallest` at which the text, in the metrics'
    // font, is no wider than `width`; `smallest` when none is: the size a label fitting its text
    // to that width by shrinking (Text.Fit) arrives at. A text's width grows about in proportion
    // to its size, so the search starts at the size in proportion and steps from there: each size
    // tried loads a font of that size, a good part of a millisecond at start.
    function pixelSizeFor(metrics: FontMetrics, text: string, width: real, largest: int, smallest: int): int {
        metrics.font.pixelSize = largest;
        const textWidth = metrics.advanceWidth(text);
        if (textWidth <= width)
            return largest;
        let size = Math.max(smallest, Math.min(largest - 1, Math.floor(largest * width / textWidth)));
        metrics.font.pixelSize = size;
        if (metrics.advanceWidth(text) <= width) {
            for (let larger = size + 1; larger < largest; ++larger) {
                metrics.font.pixelSize = larger;
                if (metrics.advanceWidth(text) > width)
                    break;
                size = larger;
            }
            return size;
        }
        while (size > smallest) {
            size -= 1;
            metrics.font.pixelSize = size;
            if (metrics.advanceWidth(text) <= width)
                return size;
        }
        return smallest;
    }

    // Whether all ten digits are equally wide in the metrics' font.
    function digitsOfOneWidth(metrics: var): bool {
        const zero = metrics.advanceWidth("0");
        for (let digit = 1; digit <= 9; ++digit) {
            if (metrics.advanceWidth("" + digit) !== zero)
                return false;
        }
        return true;
    }

    // Fits the text to the room, unless neither the text's width nor the room has changed.
    function fit() {
        const key = room + "@" + fullWidth + "@" + widthText;
        if (key === fitKey)
            return;
        fitKey = key;
        fittedPixelSize = pixelSizeFor(fitMetrics, measuredText, room, largestPixelSize, smallestPixelSize);
    }

    font.pixelSize: fittedPixelSize
    onRoomChanged: fit()
    onFullWidthChanged: fit()
    onWidthTextChanged: fit()
    // Fitted again once every binding has its value: a fit asked for while the label was being
    // created may have measured a font not yet set.
    Component.onCompleted: {
        fitKey = "";
        fit();
    }

    // The label's font at the largest size. Each font is bound as a whole: with Qt 6.4's
    // compiled bindings, two bindings to parts of one font undo each other.
    FontMetrics {
        id: fullMetrics

        // Measured again whenever the font changes.
        readonly property bool tabularDigits: font, label.digitsOfOneWidth(this)

        font: Qt.font({
                "family": label.font.family,
                "bold": label.font.bold,
                "pixelSize": label.largestPixelSize
            })
    }

    // The label's font at the sizes tried when fitting it.
    FontMetrics {
        id: fitMetrics

        font: Qt.font({
                "family": label.font.family,
                "bold": label.font.bold
            })
    }
}

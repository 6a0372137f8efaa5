// A label whose text shrinks to fit a width, from a largest to a smallest pixel size, at the size
// a label fitting its text (Text.Fit) would take. Text.Fit lays the text out at trial sizes each
// time the text changes; this label measures only when the width its text needs can have changed:
// where the digits are equally wide, a text of which only digits change keeps its size unmeasured,
// so a time or a countdown changing every second is laid out once a second, at one size.
import QtQuick
import QtQuick.Controls.Basic

Label {
    id: label

    // Every text of the clock has its alignment set. One left to follow the text's direction asks
    // the input method for its direction whenever its text is empty, and on Qt 6.4's Wayland
    // platform that crashes where the compositor has no seat (a headless or output-only one):
    // QWaylandInputContext asks the missing default input device for its text input
    // (QWaylandInputDevice::textInput() on a null device, from
    // QQuickTextPrivate::determineHorizontalAlignment()). Left is what an empty text's direction
    // gives there anyway.
    horizontalAlignment: Text.AlignLeft
    // The width the text may take, and the sizes it may have.
    property real room: 0
    property int largestPixelSize: 15
    property int smallestPixelSize: 8
    // The text whose width is fitted: the label's own, or a longer one it is shown as a part of.
    property string measuredText: text
    // The measured text's width and height at the largest size, as last fitted.
    property real fullWidth: 0
    property real fullHeight: 0
    // The size found, and what it was fitted for.
    property int fittedPixelSize: largestPixelSize
    property string fitKey: ""
    // Whether the digits of the label's font are equally wide, and for which font that was found.
    property bool tabularDigits: false
    property string digitsKey: ""
    // Nothing is measured while the label is being created: its font and room are not all set yet.
    property bool created: false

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
    function digitsOfOneWidth(metrics: FontMetrics): bool {
        const zero = metrics.advanceWidth("0");
        for (let digit = 1; digit <= 9; ++digit) {
            if (metrics.advanceWidth("" + digit) !== zero)
                return false;
        }
        return true;
    }

    // Fits the text to the room, unless neither the text's width, the font nor the room has
    // changed. The metrics' font is set here and nowhere else (Qt 6.4's compiled bindings to
    // parts of one font undo each other).
    function fit() {
        if (!created)
            return;
        // An empty text is not measured: that would load a font for nothing, at start, for a
        // line not shown.
        if (measuredText === "") {
            fitKey = "";
            fullWidth = 0;
            fullHeight = 0;
            fittedPixelSize = largestPixelSize;
            return;
        }
        const fontKey = font.family + (font.bold ? " bold" : "") + "@" + largestPixelSize;
        if (fontKey !== digitsKey) {
            metrics.font.family = font.family;
            metrics.font.bold = font.bold;
            metrics.font.pixelSize = largestPixelSize;
            tabularDigits = digitsOfOneWidth(metrics);
            digitsKey = fontKey;
        }
        const widthText = tabularDigits ? measuredText.replace(/[0-9]/g, "0") : measuredText;
        const key = fontKey + "@" + smallestPixelSize + "@" + room + "@" + widthText;
        if (key === fitKey)
            return;
        fitKey = key;
        metrics.font.pixelSize = largestPixelSize;
        fullWidth = metrics.advanceWidth(widthText);
        fullHeight = metrics.height;
        fittedPixelSize = pixelSizeFor(metrics, measuredText, room, largestPixelSize, smallestPixelSize);
    }

    font.pixelSize: fittedPixelSize
    onMeasuredTextChanged: fit()
    onRoomChanged: fit()
    onFontChanged: fit()
    onLargestPixelSizeChanged: fit()
    onSmallestPixelSizeChanged: fit()
    Component.onCompleted: {
        created = true;
        fit();
    }

    // The label's font at the sizes measured.
    FontMetrics {
        id: metrics
    }
}

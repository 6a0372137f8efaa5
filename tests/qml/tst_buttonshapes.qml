// The rounded ends of the buttons and the drop-down: drawn whole at the screen's scale, without a
// step where a curve meets a straight edge (run at 100 % and at 150 %).
import QtQuick
import QtQuick.Window
import QtTest
import ovrin.lumetra
import "qrc:/qt/qml/ovrin/lumetra/corners.mjs" as Corners

TestCase {
    id: testCase

    function isWhole(value: real): bool {
        return Math.abs(value - Math.round(value)) < 1e-6;
    }

    function test_whole_pixel_radius_data() {
        return [{
                "tag": "100 %: as asked",
                "radius": 15,
                "ratio": 1,
                "expected": 15
            }, {
                "tag": "200 %: as asked",
                "radius": 15,
                "ratio": 2,
                "expected": 15
            }, {
                "tag": "150 %: an even radius",
                "radius": 15,
                "ratio": 1.5,
                "expected": 14
            }, {
                "tag": "150 %: even already",
                "radius": 20,
                "ratio": 1.5,
                "expected": 20
            }, {
                "tag": "125 %: four pixels a step",
                "radius": 15,
                "ratio": 1.25,
                "expected": 12
            }, {
                "tag": "175 %: four pixels a step",
                "radius": 15,
                "ratio": 1.75,
                "expected": 12
            }, {
                "tag": "a fraction asked",
                "radius": 37.5,
                "ratio": 1,
                "expected": 37
            }, {
                "tag": "nothing asked",
                "radius": 0,
                "ratio": 1.5,
                "expected": 0
            }, {
                "tag": "a negative radius",
                "radius": -3,
                "ratio": 1.5,
                "expected": 0
            }, {
                "tag": "no ratio known",
                "radius": 15,
                "ratio": 0,
                "expected": 15
            },
            // No whole radius at this scale down to half the one asked: the one asked.
            {
                "tag": "an odd scale",
                "radius": 3,
                "ratio": 1.1,
                "expected": 3
            }];
    }

    function test_whole_pixel_radius(data) {
        compare(Corners.wholePixelRadius(data.radius, data.ratio), data.expected);
    }

    // A button's ends are a quarter of its width round, at most half its height, whole on screen.
    function test_button_radius_data() {
        const rows = [];
        for (const ratio of [1, 1.25, 1.5, 1.75, 2, 3]) {
            for (const size of [Qt.size(150, 30), Qt.size(200, 40), Qt.size(40, 30), Qt.size(300, 61)])
                rows.push({
                        "tag": `${size.width}x${size.height} at ${ratio * 100} %`,
                        "size": size,
                        "ratio": ratio
                    });
        }
        return rows;
    }

    function test_button_radius(data) {
        const radius = Corners.buttonRadius(data.size.width, data.size.height, data.ratio);
        const limit = Math.min(data.size.width / 4, data.size.height / 2);
        verify(radius <= limit, `${radius} is within ${limit}`);
        verify(radius >= limit / 2, `${radius} is still round for ${limit}`);
        verify(isWhole(radius) && isWhole(radius * data.ratio), `${radius} px is whole at ${data.ratio}`);
    }

    // The stage as drawn, in the screen's pixels. TestCase.grabImage crops the window's image by
    // the item's logical geometry, which Qt 6.4's software renderer gives in screen pixels without
    // saying so: an item at the origin larger than the window by the scale takes in all of it.
    function grabStage(): var {
        const image = grabImage(wholeStage);
        compare(image.width, Math.round(stage.width * Screen.devicePixelRatio), "the image is in screen pixels");
        return image;
    }

    // How far in from each side of the box the shape begins on every row of it: "lit" is anything
    // clearly brighter than the black stage.
    function insets(image: var, box: rect): var {
        const rows = [];
        for (let y = box.y; y < box.y + box.height; ++y) {
            let left = -1, right = -1;
            for (let x = box.x; x < box.x + box.width; ++x) {
                if (image.red(x, y) + image.green(x, y) + image.blue(x, y) > 3 * 80) {
                    if (left < 0)
                        left = x - box.x;
                    right = x - box.x;
                }
            }
            if (left >= 0)
                rows.push({
                        "left": left,
                        "right": box.width - 1 - right
                    });
        }
        return rows;
    }

    function test_rounded_ends_data() {
        const rows = [];
        for (const kind of ["BlueButton", "ToggleButton", "StyledComboBox"]) {
            for (const at of [Qt.point(10, 10), Qt.point(11, 11), Qt.point(10.5, 20.25)])
                rows.push({
                        "tag": `${kind} at ${at.x},${at.y}`,
                        "kind": kind,
                        "at": at
                    });
        }
        return rows;
    }

    // A pill is the same mirrored left to right and top to bottom; the renderer's steps break
    // that by several pixels, antialiasing by at most one.
    function test_rounded_ends(data) {
        const component = {
            "BlueButton": blueComponent,
            "ToggleButton": toggleComponent,
            "StyledComboBox": comboComponent
        }[data.kind];
        const control = createTemporaryObject(component, stage.contentItem, {
                "x": data.at.x,
                "y": data.at.y
            });
        verify(control);
        waitForRendering(control);
        const ratio = Screen.devicePixelRatio;
        // The control with a margin of the stage around it.
        const box = Qt.rect(Math.floor(control.x * ratio) - 3, Math.floor(control.y * ratio) - 3, Math.ceil(control.width * ratio) + 7, Math.ceil(control.height * ratio) + 7);
        const rows = insets(grabStage(), box);
        verify(rows.length >= control.height * Screen.devicePixelRatio - 2, `${rows.length} rows drawn of the control's ${control.height * Screen.devicePixelRatio}`);
        for (let i = 0; i < rows.length; ++i) {
            const mirrored = rows[rows.length - 1 - i];
            verify(Math.abs(rows[i].left - mirrored.left) <= 1, `row ${i} of ${rows.length} begins ${rows[i].left} px in, its mirror row ${mirrored.left} px (at ${Screen.devicePixelRatio * 100} %)`);
            verify(Math.abs(rows[i].left - rows[i].right) <= 1, `row ${i} of ${rows.length} begins ${rows[i].left} px in from the left, ${rows[i].right} px from the right`);
        }
    }

    name: "ButtonShapes"
    when: windowShown

    Component {
        id: blueComponent

        BlueButton {
            text: "Settings"
        }
    }

    Component {
        id: toggleComponent

        ToggleButton {
            text: "Visual Active"
        }
    }

    Component {
        id: comboComponent

        StyledComboBox {
        }
    }

    Window {
        id: stage

        width: 300
        height: 120
        color: "black"
        visible: true

        Item {
            id: wholeStage

            width: stage.width * Screen.devicePixelRatio
            height: stage.height * Screen.devicePixelRatio
        }
    }
}

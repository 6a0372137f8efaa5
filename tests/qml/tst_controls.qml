// Tests of the settings window's styled controls: the toggle button and the sound drop-down.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import ovrin.lumetra

TestCase {
    id: testCase

    function createControl(kind: string, properties: var): var {
        const component = kind === "ToggleButton" ? toggleComponent : comboComponent;
        const control = createTemporaryObject(component, stage.contentItem, properties);
        verify(control, kind + " is created");
        return control;
    }

    // Moves the pointer onto the control, or to an empty spot of the test window.
    function hover(control: Item, on: bool) {
        if (on)
            mouseMove(control, control.width / 2, control.height / 2);
        else
            mouseMove(stage.contentItem, stage.width - 5, stage.height - 5);
        tryCompare(control, "hovered", on);
    }

    function colorIs(actual: color, expected: color): bool {
        return Qt.colorEqual(actual, expected);
    }

    function test_sizes_and_shape_data() {
        return [{
                "tag": "ToggleButton",
                "kind": "ToggleButton"
            }, {
                "tag": "StyledComboBox",
                "kind": "StyledComboBox"
            }];
    }

    function test_sizes_and_shape(data) {
        const control = createControl(data.kind, {});
        compare(control.implicitWidth, 150);
        compare(control.implicitHeight, 30);
        compare(control.hoverEnabled, true);
        compare(control.toolTipText, "");
        compare(control.background.border.width, 5);
        compare(control.background.radius, 15, "rounded ends: half the height");
        control.width = 200;
        compare(control.background.radius, 15, "a wider control keeps its rounded ends");
        control.width = 40;
        compare(control.background.radius, 10, "a quarter of the width where that is less");
    }

    function test_toggle_button_defaults() {
        const button = createControl("ToggleButton", {});
        verify(colorIs(button.buttonColor, "#4490ed"));
        compare(button.buttonState, false);
        verify(colorIs(button.background.color, "#4490ed"));
        verify(colorIs(button.background.border.color, "darkgray"));
        button.buttonState = true;
        compare(button.text, "", "the owner chooses the label; the state alone changes nothing");
        verify(colorIs(button.background.color, "#4490ed"));
    }

    // Hovered, both controls take the same light fill and border; leaving, the fill fades back to
    // the resting colour (the toggle's own colour, the drop-down's fixed blue).
    function test_hover_colours_data() {
        return [{
                "tag": "ToggleButton, yellow",
                "kind": "ToggleButton",
                "properties": {
                    "buttonColor": "yellow"
                },
                "resting": "yellow"
            }, {
                "tag": "ToggleButton, blue",
                "kind": "ToggleButton",
                "properties": {
                    "buttonColor": "#4490ed"
                },
                "resting": "#4490ed"
            }, {
                "tag": "StyledComboBox",
                "kind": "StyledComboBox",
                "properties": {
                    "model": ["Bell", "Chime"]
                },
                "resting": "#4490ed"
            }];
    }

    function test_hover_colours(data) {
        const control = createControl(data.kind, data.properties);
        const background = control.background;
        const behavior = findChild(control, "colorBehavior");
        verify(behavior, "the fill colour has a behaviour");
        compare(behavior.targetProperty.name, "color");
        verify(colorIs(background.color, data.resting));
        hover(control, true);
        verify(colorIs(background.border.color, "lightyellow"));
        verify(colorIs(behavior.targetValue, "#66a8ff"));
        tryVerify(() => colorIs(background.color, "#66a8ff"), 2000, "hover fill");
        // The behaviour makes its animation on the first change.
        const animation = behavior.animation;
        verify(animation, "the change to the hover fill was animated");
        compare(animation.duration, 150);
        animationRuns.target = animation;
        animationRuns.clear();
        hover(control, false);
        verify(colorIs(background.border.color, "darkgray"));
        verify(colorIs(behavior.targetValue, data.resting));
        tryVerify(() => colorIs(background.color, data.resting), 2000, "resting fill");
        verify(animationRuns.count > 0, "the change back was animated");
    }

    function test_button_colour_changes_while_not_hovered() {
        const button = createControl("ToggleButton", {});
        button.buttonColor = "yellow";
        tryVerify(() => colorIs(button.background.color, "yellow"), 2000);
        hover(button, true);
        button.buttonColor = "#4490ed";
        wait(300);
        verify(colorIs(button.background.color, "#66a8ff"), "hovered, the fill stays the hover fill");
        hover(button, false);
        tryVerify(() => colorIs(button.background.color, "#4490ed"), 2000);
    }

    function test_tool_tip_data() {
        return [{
                "tag": "ToggleButton",
                "kind": "ToggleButton",
                "properties": {
                    "text": "Test Sound",
                    "toolTipText": "  Preview the current sound selection "
                }
            }, {
                "tag": "StyledComboBox",
                "kind": "StyledComboBox",
                "properties": {
                    "model": ["Bell", "Chime"],
                    "toolTipText": "  Select the sound for the audio alert  "
                }
            }];
    }

    function test_tool_tip(data) {
        const control = createControl(data.kind, data.properties);
        const tip = findChild(control, "toolTip");
        verify(tip, "the control has its own tooltip");
        compare(tip.delay, 500);
        compare(tip.text, data.properties.toolTipText);
        verify(colorIs(tip.background.color, "#FFF8DC"));
        verify(colorIs(tip.background.border.color, "black"));
        compare(tip.background.border.width, 2);
        hover(control, true);
        compare(tip.visible, false, "the tooltip waits before it shows");
        tryCompare(tip, "visible", true, 3000);
        compare(tip.background.radius, Math.floor(tip.background.height / 2), "rounded ends: half its height");
        hover(control, false);
        tryCompare(tip, "visible", false, 3000);
    }

    function test_combo_box_tool_tip_gives_way_to_its_list() {
        const combo = createControl("StyledComboBox", {
                "model": ["Bell", "Chime", "Ping", "Custom WAV..."],
                "toolTipText": "tip"
            });
        const tip = findChild(combo, "toolTip");
        hover(combo, true);
        tryCompare(tip, "visible", true, 3000);
        mouseClick(combo);
        tryCompare(combo.popup, "opened", true);
        tryCompare(tip, "visible", false, 3000);
        combo.popup.close();
        tryCompare(combo.popup, "visible", false);
    }

    function test_combo_box_content() {
        const combo = createControl("StyledComboBox", {
                "model": ["Bell", "Chime", "Ping", "Custom WAV..."]
            });
        combo.currentIndex = 2;
        const content = combo.contentItem;
        compare(content.text, "Ping");
        compare(content.leftPadding, 12);
        compare(content.rightPadding, combo.indicator.width + 12);
        compare(content.horizontalAlignment, Text.AlignHCenter);
        compare(content.verticalAlignment, Text.AlignVCenter);
        compare(content.elide, Text.ElideRight);
        verify(colorIs(content.color, "black"));
        compare(content.font, combo.font);
    }

    // Relative luminance and contrast ratio as the web's accessibility guidelines define them.
    function luminance(c: color): real {
        const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    }

    function contrast(a: color, b: color): real {
        const la = luminance(a), lb = luminance(b);
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
    }

    // In the open list the row the keyboard is on stands out from the rows beside it, and its
    // text from it, at 3:1 or more.
    function test_combo_box_highlighted_row_contrast() {
        const combo = createControl("StyledComboBox", {
                "model": ["Bell", "Chime", "Ping", "Custom WAV..."]
            });
        mouseClick(combo);
        tryCompare(combo.popup, "opened", true);
        // What Down does in the open list.
        combo.incrementCurrentIndex();
        tryCompare(combo, "highlightedIndex", 1);
        const rows = [0, 1, 2].map(i => findChild(combo.popup.contentItem, "soundRow" + i));
        rows.forEach((row, i) => verify(row, "row " + i + " is in the list"));
        const highlighted = rows[1].background.color;
        for (const neighbour of [rows[0], rows[2]])
            verify(contrast(highlighted, neighbour.background.color) >= 3, "the highlighted row " + highlighted + " against " + neighbour.background.color);
        verify(contrast(highlighted, rows[1].contentItem.color) >= 3, "its text against it");
        combo.popup.close();
        tryCompare(combo.popup, "visible", false);
    }

    // The indicator is a small black arrow pointing down, drawn at the right end of the control.
    function test_combo_box_arrow() {
        const combo = createControl("StyledComboBox", {
                "model": ["Bell"]
            });
        const arrow = combo.indicator;
        compare(arrow.width, 10);
        compare(arrow.height, 6);
        compare(arrow.x, combo.width - 10 - 12);
        compare(arrow.y, (combo.height - 6) / 2);
        const x = arrow.x, y = arrow.y;
        tryVerify(() => colorIs(grabImage(combo).pixel(x + 5, y + 1), "black"), 3000, "the arrow's middle, near its top edge, is black");
        const image = grabImage(combo);
        verify(colorIs(image.pixel(x + 2, y + 1), "black"), "the top edge spans the width");
        verify(colorIs(image.pixel(x + 7, y + 1), "black"));
        verify(colorIs(image.pixel(x + 4, y + 3), "black"), "it narrows to the middle");
        verify(colorIs(image.pixel(x + 1, y + 5), "#4490ed"), "below the left end is the background");
        verify(colorIs(image.pixel(x + 9, y + 5), "#4490ed"), "below the right end is the background");
    }

    // The drop-down opens on the stored sound once; later changes of the sound type leave it.
    function test_combo_box_starts_on_sound_type_data() {
        return [0, 1, 2, 3].map(type => ({
                        "tag": "sound type " + type,
                        "type": type
                    }));
    }

    function test_combo_box_starts_on_sound_type(data) {
        SettingsManager.setSoundType(data.type);
        const combo = createControl("StyledComboBox", {
                "model": ["Bell", "Chime", "Ping", "Custom WAV..."]
            });
        compare(combo.currentIndex, data.type);
        SettingsManager.setSoundType((data.type + 1) % 4);
        compare(combo.currentIndex, data.type, "it does not follow later changes");
    }

    function cleanup() {
        SettingsManager.setSoundType(0);
    }

    name: "Controls"
    when: windowShown

    Component {
        id: toggleComponent

        ToggleButton {
            x: 20
            y: 20
        }
    }

    Component {
        id: comboComponent

        StyledComboBox {
            x: 20
            y: 20
        }
    }

    // The controls live in a window of their own: the test case itself is not visible.
    Window {
        id: stage

        width: 400
        height: 300
        visible: true
    }

    SignalSpy {
        id: animationRuns

        signalName: "runningChanged"
    }
}

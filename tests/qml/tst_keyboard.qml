// Keyboard use and what screen readers are told: the focus ring, Return and Enter on buttons, the
// switches' checked state, the keys of the alert and settings windows, and Ctrl+Q.
import QtQuick
import QtQuick.Controls
import QtTest
import QtMultimedia
import ovrin.lumetra

TestCase {
    id: testCase

    property var main: null

    SoundService {
        id: sound
        testCase: testCase
    }

    // Whether the window is the one that receives keys (the test program's Focus object).
    function hasKeyboard(window: var): bool {
        return Focus.hasKeyboard(window);
    }

    // Activates a window, as the user would, and waits until it receives keys.
    function activate(window: var) {
        tryVerify(() => {
                if (!testCase.hasKeyboard(window))
                    window.requestActivate();
                return testCase.hasKeyboard(window);
            }, 10000, "the window receives keys");
    }

    // Gives the keyboard focus to a control of a window, as a Tab would.
    function focusByTab(window: var, control: var) {
        activate(window);
        control.forceActiveFocus(Qt.TabFocusReason);
        tryVerify(() => control.activeFocus, 10000, "the control has the keyboard focus");
    }

    function ring(control: var): var {
        const found = findChild(control, "focusRing");
        verify(found, "the control has a focus ring");
        return found;
    }

    function mainButton(name: string): var {
        const search = item => {
            if (item.text === name && item.clicked !== undefined)
                return item;
            for (let i = 0; i < item.children.length; ++i) {
                const found = search(item.children[i]);
                if (found)
                    return found;
            }
            return null;
        };
        const button = search(main.contentItem);
        verify(button, "the main window has a button " + name);
        return button;
    }

    function openSettings(): var {
        main.openSettings();
        const window = main.settingsWindow;
        verify(window, "a settings window opens");
        waitForRendering(window.contentItem);
        return window;
    }

    function openAlert(): var {
        const window = main.openAlertWindow();
        verify(window, "an alert window opens");
        waitForRendering(window.contentItem);
        return window;
    }

    function init() {
        main = createTemporaryObject(mainComponent, testCase);
        verify(main);
        main.timerActive = false;
        main.autoCloseEnabled = false;
        main.visualActive = true;
        main.audioActive = true;
        SettingsManager.stopSound();
    }

    function cleanup() {
        if (main && main.settingsWindow)
            main.settingsWindow.close();
        const alert = main ? findChild(main, "alertwindow") : null;
        if (alert)
            alert.exit();
        tryVerify(() => !main || (main.settingsWindow === null && findChild(main, "alertwindow") === null), 10000, "the windows of the last test are gone");
        SettingsManager.stopSound();
    }

    // The ring shows only while a control has the focus from the keyboard; a click that gives it
    // the focus leaves it looking as it does without the focus.
    function test_focus_ring_data() {
        return [{
                "tag": "activate button",
                "control": () => testCase.mainButton("Activate Timer")
            }, {
                "tag": "BlueButton",
                "control": () => testCase.mainButton("Settings")
            }, {
                "tag": "ToggleButton",
                "window": "settings",
                "control": window => findChild(window, "toggleAudio")
            }, {
                "tag": "StyledComboBox",
                "window": "settings",
                "control": window => findChild(window, "soundCombo")
            }, {
                "tag": "slider",
                "window": "settings",
                "control": window => findChild(window, "volumeSlider")
            }];
    }

    function test_focus_ring(data) {
        const window = data.window === "settings" ? openSettings() : main;
        const control = data.control(window);
        verify(control);
        if (data.window === "settings")
            findChild(window, "intervalButton").forceActiveFocus(Qt.TabFocusReason);
        compare(ring(control).visible, false, "no ring without the focus");
        focusByTab(window, control);
        compare(ring(control).visible, true, "a ring with the focus from the keyboard");
        const ringArea = ring(control).mapToItem(window.contentItem, 0, 0, ring(control).width, ring(control).height);
        const controlArea = control.mapToItem(window.contentItem, 0, 0, control.width, control.height);
        verify(ringArea.x < controlArea.x && ringArea.y < controlArea.y && ringArea.x + ringArea.width > controlArea.x + controlArea.width && ringArea.y + ringArea.height > controlArea.y + controlArea.height, "the ring lies around the control");
        control.focusReason = Qt.MouseFocusReason;
        compare(control.activeFocus, true);
        compare(ring(control).visible, false, "no ring with the focus from a click");
    }

    // Return and keypad Enter press a focused button as Space does.
    function test_return_and_enter_press_buttons_data() {
        const rows = [];
        const buttons = [{
                "name": "activate button",
                "control": () => testCase.mainButton("Activate Timer"),
                "effect": () => testCase.main.timerActive
            }, {
                "name": "BlueButton",
                "control": () => testCase.mainButton("Settings"),
                "effect": () => testCase.main.settingsWindow !== null
            }];
        for (const button of buttons)
            for (const key of [Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space])
                rows.push({
                        "tag": button.name + ", " + (key === Qt.Key_Return ? "Return" : key === Qt.Key_Enter ? "Enter" : "Space"),
                        "control": button.control,
                        "effect": button.effect,
                        "key": key
                    });
        return rows;
    }

    function test_return_and_enter_press_buttons(data) {
        const control = data.control();
        focusByTab(main, control);
        compare(data.effect(), false);
        keyClick(data.key);
        tryVerify(() => data.effect(), 5000, "the key pressed the button");
    }

    // Return presses on the key's press; its release does nothing more.
    function test_return_presses_once() {
        const control = mainButton("Activate Timer");
        focusByTab(main, control);
        keyPress(Qt.Key_Return);
        compare(main.timerActive, true);
        keyRelease(Qt.Key_Return);
        compare(main.timerActive, true, "one Return pressed the button once");
    }

    // The switches are buttons that screen readers name by the text they show, and describe by
    // what pressing them does in the state they show, whichever way they are pressed; a switch
    // pressed from the keyboard says its new text and description. The button itself is never
    // checked (and so keeps its look).
    function test_switches_named_as_they_read_data() {
        return [{
                "tag": "visual",
                "name": "toggleVisual",
                "property": "visualActive",
                "on": ["Visual Active", "Alerts open a window. Press to mute it."],
                "off": ["Visual Muted", "Alerts open no window. Press to turn it on."]
            }, {
                "tag": "audio",
                "name": "toggleAudio",
                "property": "audioActive",
                "on": ["Audio Active", "Alerts play the sound. Press to mute it."],
                "off": ["Audio Muted", "Alerts are silent. Press to turn the sound on."]
            }, {
                "tag": "clock format",
                "name": "clockFormatButton",
                "property": "use24HourClock",
                "on": ["24 Hour Format", "Press for the 12 hour clock."],
                "off": ["12 Hour Format", "Press for the 24 hour clock."]
            }, {
                "tag": "UTC",
                "name": "utcSwitch",
                "property": "useUtcTime",
                "on": ["UTC", "The clock shows UTC. Press for local time."],
                "off": ["Local Time", "The clock shows local time. Press for UTC."]
            }, {
                "tag": "manual / auto",
                "name": "manualSwitch",
                "property": "autoCloseEnabled",
                "inverted": true,
                "on": ["Manual", "Alert windows wait for a click. Press to have them close by themselves."],
                "off": ["Auto", "Alert windows close by themselves after 10 seconds. Press to have them wait for a click."]
            }];
    }

    function test_switches_named_as_they_read(data) {
        const window = openSettings();
        const button = findChild(window, data.name);
        const announcer = findChild(window, "announcer");
        verify(button);
        compare(button.checkable, false);
        const shown = () => data.inverted ? !main[data.property] : main[data.property];
        const told = () => [button.Accessible.name, button.Accessible.description];
        compare(button.buttonState, shown());
        compare(told(), button.buttonState ? data.on : data.off);
        compare(button.text, told()[0], "named as it reads");
        focusByTab(window, button);
        const presses = [() => mouseClick(button), () => keyClick(Qt.Key_Space), () => keyClick(Qt.Key_Return), () => keyClick(Qt.Key_Enter), () => button.Accessible.pressAction()];
        for (let i = 0; i < presses.length; ++i) {
            const before = button.buttonState;
            presses[i]();
            tryCompare(button, "buttonState", !before, 5000, "press " + i + " flipped the switch");
            compare(shown(), button.buttonState, "press " + i + " set the main window's switch");
            compare(told(), button.buttonState ? data.on : data.off, "press " + i + " told screen readers the new state");
            compare([announcer.text, announcer.details], told(), "press " + i + " said the new state");
            compare(button.checked, false, "press " + i + " left the button looking unchecked");
        }
        // Restored from the stored buttons when the window opens again.
        main.settingsWindow.close();
        tryVerify(() => main.settingsWindow === null);
        const again = findChild(openSettings(), data.name);
        compare(again.buttonState, shown());
        compare([again.Accessible.name, again.Accessible.description], again.buttonState ? data.on : data.off);
    }

    function test_plain_buttons_are_not_check_boxes_data() {
        return [{
                "tag": "Test Sound",
                "name": "testSoundButton",
                "description": "Preview the current sound selection"
            }, {
                "tag": "interval",
                "name": "intervalButton",
                "description": "Select the time between alerts"
            }];
    }

    function test_plain_buttons_are_not_check_boxes(data) {
        const window = openSettings();
        const button = findChild(window, data.name);
        compare(button.checkable, false);
        compare(button.Accessible.name, button.text);
        compare(button.Accessible.description, data.description);
        button.Accessible.toggleAction();
        compare(button.checked, false);
        compare(button.Accessible.checked, false);
    }

    function test_interval_button_by_keyboard() {
        const window = openSettings();
        main.timerMinutes = 10;
        const button = findChild(window, "intervalButton");
        focusByTab(window, button);
        keyClick(Qt.Key_Return);
        compare(main.timerMinutes, 15);
        keyClick(Qt.Key_Enter);
        compare(main.timerMinutes, 20);
        button.Accessible.pressAction();
        compare(main.timerMinutes, 30);
    }

    function test_names_for_screen_readers() {
        compare(main.title, "Tavrel");
        const window = openSettings();
        const slider = findChild(window, "volumeSlider");
        compare(slider.Accessible.name, "Audio Volume Control");
        compare([slider.minimumValue, slider.maximumValue], [0, 100]);
        const combo = findChild(window, "soundCombo");
        compare(combo.Accessible.name, "Alert Sound: " + combo.displayText);
        compare(combo.Accessible.description, "Select the sound for the audio alert");
        compare(combo.contentItem.Accessible.name, combo.displayText);
        combo.currentIndex = 2;
        compare(combo.contentItem.Accessible.name, "Ping");
        const alert = openAlert();
        const area = findChild(alert, "dismissArea");
        compare(area.Accessible.role, Accessible.AlertMessage);
        compare(area.Accessible.name, "Time to ID!");
    }

    // The settings window opens with the focus shown on its first control.
    function test_settings_window_focuses_its_first_control() {
        const window = openSettings();
        const combo = findChild(window, "soundCombo");
        tryVerify(() => combo.activeFocus, 10000, "the drop-down has the focus");
        compare(combo.visualFocus, true);
        compare(ring(combo).visible, true);
    }

    // Escape and Ctrl+W close the settings window as its close button does: the sound stops and
    // the main window forgets the window. Escape in an open drop-down list closes only the list.
    function test_settings_window_closing_keys_data() {
        return [{
                "tag": "Escape",
                "key": Qt.Key_Escape,
                "modifiers": Qt.NoModifier
            }, {
                "tag": "Ctrl+W",
                "key": Qt.Key_W,
                "modifiers": Qt.ControlModifier
            }];
    }

    function test_settings_window_closing_keys(data) {
        const window = openSettings();
        const slider = findChild(window, "volumeSlider");
        focusByTab(window, slider);
        closingSpy.target = window;
        closingSpy.clear();
        SettingsManager.playSound();
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        // Pressed and released apart: the release goes to whichever window has the keys then.
        keyPress(data.key, data.modifiers);
        keyRelease(data.key, data.modifiers);
        tryVerify(() => !window.visible && main.settingsWindow === null, 10000, "the settings window is hidden and forgotten");
        compare(closingSpy.count, 1);
        compare(main.settingsWindow, null);
        compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState);
    }

    // Up and Down in the closed sound list step through the sounds, over "Custom WAV..." to the
    // tones and back, without opening the file dialog; Return on it in the open list opens the
    // dialog.
    function test_arrows_pass_over_the_custom_sound() {
        SettingsManager.setSoundType(0);
        const window = openSettings();
        const combo = findChild(window, "soundCombo");
        const dialog = findChild(window, "fileDialog");
        focusByTab(window, combo);
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Down);
        compare(combo.currentIndex, 3);
        compare(SettingsManager.soundType, 3, "the custom sound is chosen");
        wait(300);
        compare(dialog.visible, false, "the arrows did not open the file dialog");
        // Past it, the tones.
        keyClick(Qt.Key_Down);
        compare(SettingsManager.soundType, 4, "the low tone is chosen");
        compare(combo.displayText, "Tone 500 Hz");
        keyClick(Qt.Key_Up);
        compare(SettingsManager.soundType, 3);
        compare(dialog.visible, false, "the arrows did not open the file dialog");
        keyClick(Qt.Key_Up);
        compare(SettingsManager.soundType, 2);
        keyClick(Qt.Key_Space);
        tryCompare(combo.popup, "opened", true);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Return);
        tryCompare(dialog, "visible", true);
        dialog.reject();
    }

    // Page Up and Page Down move the volume by 10, Home and End to 0 and 100.
    function test_volume_keys_data() {
        return [{
                "tag": "Page Up",
                "key": Qt.Key_PageUp,
                "volume": 80
            }, {
                "tag": "Page Down",
                "key": Qt.Key_PageDown,
                "volume": 60
            }, {
                "tag": "Home",
                "key": Qt.Key_Home,
                "volume": 0
            }, {
                "tag": "End",
                "key": Qt.Key_End,
                "volume": 100
            }, {
                "tag": "Left",
                "key": Qt.Key_Left,
                "volume": 69
            }];
    }

    function test_volume_keys(data) {
        SettingsManager.volume = 70;
        const window = openSettings();
        const slider = findChild(window, "volumeSlider");
        focusByTab(window, slider);
        keyClick(data.key);
        tryCompare(SettingsManager, "volume", data.volume);
        compare(slider.value, data.volume);
    }

    function test_volume_keys_stop_at_the_ends() {
        SettingsManager.volume = 95;
        const window = openSettings();
        const slider = findChild(window, "volumeSlider");
        focusByTab(window, slider);
        keyClick(Qt.Key_PageUp);
        tryCompare(SettingsManager, "volume", 100);
        SettingsManager.volume = 4;
        keyClick(Qt.Key_PageDown);
        tryCompare(SettingsManager, "volume", 0);
    }

    // In the list opened from the keyboard the focus is on the highlighted row, named by its text
    // for screen readers, and follows the arrows; Return chooses the row as the user's choice
    // ("Custom WAV..." then opens the file dialog) and gives the focus back to the drop-down.
    function test_open_list_rows_take_the_focus() {
        SettingsManager.setSoundType(1);
        const window = openSettings();
        const combo = findChild(window, "soundCombo");
        focusByTab(window, combo);
        keyClick(Qt.Key_Space);
        tryCompare(combo.popup, "opened", true);
        const row = index => combo.popup.contentItem.itemAtIndex(index);
        tryVerify(() => row(1) && row(1).activeFocus, 5000, "the highlighted row has the focus");
        compare([row(1).Accessible.role, row(1).Accessible.name], [Accessible.ListItem, "Chime"]);
        keyClick(Qt.Key_Down);
        tryVerify(() => row(2).activeFocus, 5000, "the focus follows the highlight down");
        keyClick(Qt.Key_Down);
        tryVerify(() => row(3).activeFocus, 5000, "and down again");
        compare(row(3).Accessible.description, "Opens a file dialog to choose a WAV file");
        keyClick(Qt.Key_Up);
        tryVerify(() => row(2).activeFocus, 5000, "and up");
        keyClick(Qt.Key_Return);
        tryCompare(combo.popup, "visible", false);
        compare(SettingsManager.soundType, 2, "Return chose the row");
        tryVerify(() => combo.activeFocus, 5000, "the drop-down has the focus back");
        keyClick(Qt.Key_Space);
        tryVerify(() => row(2) && row(2).activeFocus && combo.popup.opened, 5000, "the list opened again on its choice");
        keyClick(Qt.Key_Down);
        tryVerify(() => row(3).activeFocus, 5000, "on Custom WAV...");
        keyClick(Qt.Key_Return);
        tryCompare(findChild(window, "fileDialog"), "visible", true);
        compare(SettingsManager.soundType, 3);
        findChild(window, "fileDialog").reject();
        tryCompare(SettingsManager, "soundType", 2, 5000, "cancelled, the sound before");
    }

    function test_escape_in_an_open_list_closes_the_list() {
        const window = openSettings();
        const combo = findChild(window, "soundCombo");
        focusByTab(window, combo);
        keyClick(Qt.Key_Space);
        tryCompare(combo.popup, "opened", true);
        keyClick(Qt.Key_Escape);
        tryCompare(combo.popup, "visible", false);
        compare(main.settingsWindow, window, "the settings window stays open");
        keyClick(Qt.Key_Escape);
        tryCompare(main, "settingsWindow", null);
    }

    // Once the alert window has the keyboard focus, Escape, Return, Enter and Space dismiss it as
    // a click does; other keys, and the repeats of a key held since before, do not (Qt Quick Test
    // sends no repeats, so those are asked of the window's rule).
    function test_alert_keys_data() {
        return [{
                "tag": "Escape",
                "key": Qt.Key_Escape,
                "dismisses": true
            }, {
                "tag": "Return",
                "key": Qt.Key_Return,
                "dismisses": true
            }, {
                "tag": "keypad Enter",
                "key": Qt.Key_Enter,
                "dismisses": true
            }, {
                "tag": "Space",
                "key": Qt.Key_Space,
                "dismisses": true
            }, {
                "tag": "a letter",
                "key": Qt.Key_A,
                "dismisses": false
            }, {
                "tag": "Tab",
                "key": Qt.Key_Tab,
                "dismisses": false
            }];
    }

    function test_alert_keys(data) {
        const window = openAlert();
        const area = findChild(window, "dismissArea");
        // Activated by the user a second after it opened (the test platform focuses every window
        // as it shows: that focus is the desktop's).
        main.clockAhead = 1000;
        activate(main);
        tryVerify(() => !area.activeFocus, 10000);
        activate(window);
        tryVerify(() => area.activeFocus, 10000, "the activated alert window has the keyboard focus");
        SettingsManager.playSound();
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        compare(window.dismissesOnKey(data.key, true), false, "the repeats of a held key do not dismiss");
        compare(window.dismissesOnKey(data.key, false), data.dismisses);
        keyPress(data.key);
        keyRelease(data.key);
        if (data.dismisses) {
            tryCompare(main, "alertActive", false);
            compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState);
            tryVerify(() => findChild(main, "alertwindow") === null, 5000, "the alert window is released");
        } else {
            compare(window.visible, true);
            compare(main.alertActive, true);
        }
    }

    // Whether the focus the alert window gets is the user's: not when it comes with the window,
    // on any platform (desktops may focus a window that asked not to be).
    function test_alert_focus_from_user_data() {
        const shown = new Date(2026, 11, 18, 10, 15, 0);
        const after = ms => new Date(shown.getTime() + ms);
        return [{
                "tag": "focus on showing",
                "now": after(10),
                "before": false,
                "user": false
            }, {
                "tag": "focus just under a second",
                "now": after(999),
                "before": false,
                "user": false
            }, {
                "tag": "a second after showing",
                "now": after(1000),
                "before": false,
                "user": true
            }, {
                "tag": "focus back after losing it",
                "now": after(300),
                "before": true,
                "user": true
            }, {
                "tag": "clock set back since showing",
                "now": after(-3600000),
                "before": false,
                "user": true
            }];
    }

    function test_alert_focus_from_user(data) {
        const window = openAlert();
        compare(window.focusFromUser(new Date(2026, 11, 18, 10, 15, 0), data.now, data.before), data.user);
    }

    // A focus that came with the window turns no key on until the window gets the focus back
    // after losing it; and in the window's first second no key dismisses it, whoever gave it the
    // focus. A click does at once.
    function test_alert_keys_in_the_first_second() {
        const window = openAlert();
        const area = findChild(window, "dismissArea");
        activate(window);
        tryVerify(() => area.activeFocus, 10000);
        compare(window.keysDismiss, false, "the focus came with the window");
        for (const key of [Qt.Key_Return, Qt.Key_Escape, Qt.Key_Space]) {
            keyPress(key);
            keyRelease(key);
        }
        compare(window.visible, true, "keys on a window focused as it opened leave the alert");
        activate(main);
        tryVerify(() => !area.activeFocus, 10000);
        activate(window);
        tryVerify(() => window.keysDismiss, 10000, "the focus that came back turns the keys on");
        keyPress(Qt.Key_Escape);
        keyRelease(Qt.Key_Escape);
        compare(window.visible, true, "Escape in the first second leaves the alert");
        compare(main.alertActive, true);
        main.clockAhead = 1000;
        keyPress(Qt.Key_Escape);
        keyRelease(Qt.Key_Escape);
        tryCompare(main, "alertActive", false);
    }

    function test_alert_click_in_the_first_second() {
        const window = openAlert();
        activate(window);
        mouseClick(window.contentItem);
        tryCompare(main, "alertActive", false);
    }

    // Return on "Display Alert" opens an alert window, which asks to be shown without being
    // activated. (The test platform activates every window it shows; what a window manager does
    // with the request is seen in the end-to-end test.)
    function test_display_alert_by_keyboard() {
        focusByTab(main, mainButton("Display Alert"));
        keyClick(Qt.Key_Return);
        const window = findChild(main, "alertwindow");
        verify(window, "Return on Display Alert opened an alert window");
        compare(window._q_showWithoutActivating, true);
        verify(window.transientParent === main, "the main window stays the alert window's parent");
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
    }

    // Ctrl+Q closes the main window, which ends the program as closing it does.
    function test_ctrl_q_closes_the_main_window() {
        focusByTab(main, mainButton("Settings"));
        let hidden = false;
        main.visibleChanged.connect(() => hidden = !main.visible);
        keyClick(Qt.Key_Q, Qt.ControlModifier);
        tryVerify(() => hidden, 5000, "Ctrl+Q closed the main window");
    }

    name: "Keyboard"
    when: windowShown

    Component {
        id: mainComponent

        Main {
            // The clock's time: the wall clock's, moved on by this many milliseconds.
            property real clockAhead: 0

            function currentTime(): date {
                return new Date(Date.now() + clockAhead);
            }
        }
    }

    SignalSpy {
        id: closingSpy

        signalName: "windowClosing"
    }
}

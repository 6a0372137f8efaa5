// Tests of the settings window and of how the main window's "Settings" button opens it.
import QtQuick
import QtQuick.Controls
import QtTest
import QtMultimedia
import ovrin.lumetra

TestCase {
    id: testCase

    property var main: null
    property var window: null
    readonly property string bellSource: "qrc:/qt/qml/ovrin/lumetra/sounds/bell.wav"
    readonly property string chimeSource: "qrc:/qt/qml/ovrin/lumetra/sounds/chime.wav"
    // The packaged sounds as files in the source tree, for the file dialog.
    readonly property url soundsFolder: Qt.resolvedUrl("../../sounds")

    SoundService {
        id: sound
        testCase: testCase
    }

    function part(name: string): var {
        const found = findChild(window, name);
        verify(found, name + " is in the settings window");
        return found;
    }

    function openSettings(): var {
        main.openSettings();
        window = main.settingsWindow;
        verify(window, "a settings window opens");
        waitForRendering(window.contentItem);
        return window;
    }

    function closeSettings() {
        const closing = window;
        closing.close();
        tryVerify(() => !closing.visible && main.settingsWindow === null, 5000, "the closed settings window is hidden and forgotten");
        window = null;
    }

    // The stored text of a key of the settings file ("Group/key").
    function stored(key: string): string {
        return String(IniFile.value(key, ""));
    }

    function store(key: string, value: var) {
        IniFile.setValue(key, value);
    }

    function colorIs(actual: color, expected: color): bool {
        return Qt.colorEqual(actual, expected);
    }

    // The main window's "Settings" button, found by its text.
    function settingsButton(): var {
        const search = item => {
            if (item.text === "Settings" && item.clicked !== undefined)
                return item;
            for (let i = 0; i < item.children.length; ++i) {
                const found = search(item.children[i]);
                if (found)
                    return found;
            }
            return null;
        };
        const button = search(main.contentItem);
        verify(button, "the main window has a Settings button");
        return button;
    }

    function init() {
        main = createTemporaryObject(mainComponent, testCase);
        verify(main);
        main.visualActive = true;
        main.audioActive = true;
        main.use24HourClock = false;
        main.useUtcTime = false;
        main.autoCloseEnabled = true;
        main.timerMinutes = 0;
        main.showBothTimes = false;
        main.alertMode = "OnTheHour";
        main.rigAddress = "localhost:4532";
        SettingsManager.stopSound();
        SettingsManager.saveWavFile("");
        SettingsManager.setSoundType(0);
        SettingsManager.volume = 100;
    }

    function cleanup() {
        if (window)
            closeSettings();
        main = null;
    }

    function test_window() {
        // Where main + 150 lies wholly on the screen (the rule for the rest: screens_two.qml).
        main.x = 20;
        main.y = 30;
        openSettings();
        compare(window.title, "Settings Menu");
        compare(window.visible, true);
        compare(window.width, 400);
        compare(window.height, 360);
        verify(colorIs(window.color, "#DBC1C5"));
        compare(window.x, main.x + 150);
        compare(window.y, main.y + 150);
        main.x += 20;
        tryCompare(window, "x", main.x + 150, 5000, "it keeps to the main window");
        verify(window.transientParent === main, "the main window is its parent");
    }

    // On a small screen the window is as large as the screen allows and shows its content scaled
    // down: every control lies wholly inside it. The line about unsaved changes shows only while
    // changes cannot be saved.
    function test_smallWindowShowsEveryControl_data() {
        return [{
                "tag": "320x240 screen",
                "width": 318,
                "height": 215
            }, {
                "tag": "480x320 screen",
                "width": 400,
                "height": 295
            }];
    }

    function test_smallWindowShowsEveryControl(data) {
        openSettings();
        window.width = data.width;
        window.height = data.height;
        tryVerify(() => window.width === data.width && window.height === data.height, 5000, "resized");
        waitForRendering(window.contentItem);
        verify(window.contentScale <= 1);
        for (const name of ["soundCombo", "testSoundButton", "volumeSlider", "toggleVisual", "toggleAudio", "clockFormatButton", "utcSwitch", "intervalButton", "manualSwitch", "bothTimesSwitch", "alertModeCombo"]) {
            const item = part(name);
            const topLeft = item.mapToItem(window.contentItem, 0, 0);
            const bottomRight = item.mapToItem(window.contentItem, item.width, item.height);
            verify(topLeft.x >= 0 && topLeft.y >= 0, name + " starts inside the window");
            verify(bottomRight.x <= data.width && bottomRight.y <= data.height, name + " ends inside the window (" + bottomRight + ")");
        }
        compare(SettingsManager.saveProblem, "");
        compare(part("saveProblemLabel").visible, false);
    }

    // The rows from top to bottom, each control with its text and tooltip.
    function test_rows_and_texts() {
        openSettings();
        const rows = [["soundCombo", "testSoundButton"], ["fileNameLabel"], ["volumeSlider"], ["toggleVisual", "toggleAudio"], ["clockFormatButton", "utcSwitch"], ["intervalButton", "manualSwitch"], ["bothTimesSwitch", "alertModeCombo"]];
        let previousBottom = -1;
        for (const row of rows) {
            const top = part(row[0]).mapToItem(window.contentItem, 0, 0).y;
            verify(top >= previousBottom, row[0] + " is below the row before");
            for (const name of row) {
                const item = part(name);
                compare(item.mapToItem(window.contentItem, 0, 0).y, top, name + " is in the row of " + row[0]);
                verify(item.mapToItem(window.contentItem, item.width, 0).x <= window.width, name + " fits in the window");
            }
            previousBottom = top + part(row[0]).height;
        }
        verify(part("fileNameLabel").mapToItem(window.contentItem, 0, 0).x > 0, "the file label is centred");
        const combo = part("soundCombo");
        // The index is the sound's type: the tones come after Custom's 3.
        compare(combo.count, 7);
        compare([0, 1, 2, 3, 4, 5, 6].map(i => combo.textAt(i)), ["Bell", "Chime", "Ping", "Custom WAV...", "Tone 500 Hz", "Tone 1000 Hz", "Tone 2000 Hz"]);
        const tips = {
            "soundCombo": "  Select the sound for the audio alert  ",
            "testSoundButton": "  Preview the current sound selection ",
            "toggleVisual": "  Turn on/off the visual indicator  ",
            "toggleAudio": "Turn on/off the audible indicator",
            "clockFormatButton": "  Toggle between 12 hour and 24 hour clock format  ",
            "utcSwitch": "  Toggle between local and UTC time  ",
            "intervalButton": "  Select the time between alerts  ",
            "manualSwitch": "  Have the alert screen automatically dismissed\n" + " ".repeat(16) + "or require a mouse click  ",
            "bothTimesSwitch": "  Show local time and UTC together  ",
            "alertModeCombo": "  Count the interval from the full hour, from activating\n" + " ".repeat(16) + "the timer or from the first key-down  "
        };
        for (const name in tips)
            compare(part(name).toolTipText, tips[name], name);
        compare(part("testSoundButton").text, "Test Sound");
        compare(part("intervalButton").text, "Interval: 0 Min");
        const slider = part("volumeSlider");
        compare([slider.from, slider.to, slider.stepSize], [0, 100, 1]);
        const search = item => item.text === "Audio Volume Control" || Array.from(item.children).some(search);
        verify(search(window.contentItem), "the slider's caption is shown");
    }

    // What the toggles show when the window opens: the main window's switches, whatever group
    // "Buttons" of the settings file says.
    function test_opening_states_data() {
        return [{
                "tag": "defaults",
                "visual": true,
                "audio": true,
                "h24": false,
                "utc": false,
                "autoClose": true,
                "both": false,
                "mode": "OnTheHour",
                "buttons": {}
            }, {
                "tag": "everything switched",
                "visual": false,
                "audio": false,
                "h24": true,
                "utc": true,
                "autoClose": false,
                "both": true,
                "mode": "FromStart",
                "buttons": {}
            }, {
                "tag": "on the air",
                "visual": true,
                "audio": true,
                "h24": false,
                "utc": false,
                "autoClose": true,
                "both": false,
                "mode": "OnTheAir",
                "buttons": {}
            }, {
                "tag": "stored buttons contradict the switches",
                "visual": false,
                "audio": true,
                "h24": true,
                "utc": false,
                "autoClose": true,
                "both": true,
                "mode": "OnTheHour",
                "buttons": {
                    "toggleVisualactivateState": true,
                    "toggleVisualactivateColor": "#4490ed",
                    "toggleAudioactivateState": false,
                    "toggleAudioactivateColor": "yellow",
                    "clockformatButtonState": false,
                    "utcSwitchButtonState": true,
                    "utcSwitchButtonColor": "yellow",
                    "manualSwitchButtonState": true,
                    "manualSwitchButtonColor": "yellow"
                }
            }];
    }

    function test_opening_states(data) {
        main.visualActive = data.visual;
        main.audioActive = data.audio;
        main.use24HourClock = data.h24;
        main.useUtcTime = data.utc;
        main.autoCloseEnabled = data.autoClose;
        main.showBothTimes = data.both;
        main.alertMode = data.mode;
        for (const key in data.buttons)
            store("Buttons/" + key, data.buttons[key]);
        openSettings();
        const expected = [["toggleVisual", data.visual, data.visual ? "Visual Active" : "Visual Muted", data.visual ? "#4490ed" : "yellow"], ["toggleAudio", data.audio, data.audio ? "Audio Active" : "Audio Muted", data.audio ? "#4490ed" : "yellow"], ["clockFormatButton", data.h24, data.h24 ? "24 Hour Format" : "12 Hour Format", data.h24 ? "yellow" : "#4490ed"], ["utcSwitch", data.utc, data.utc ? "UTC" : "Local Time", data.utc ? "yellow" : "#4490ed"], ["manualSwitch", !data.autoClose, data.autoClose ? "Auto" : "Manual", data.autoClose ? "#4490ed" : "yellow"], ["bothTimesSwitch", data.both, "Show Both Times", data.both ? "yellow" : "#4490ed"]];
        for (const [name, state, label, colour] of expected) {
            const button = part(name);
            compare(button.buttonState, state, name);
            compare(button.text, label, name);
            verify(colorIs(button.buttonColor, colour), name + " is " + colour + ", not " + button.buttonColor);
        }
        const modeNames = {
            "OnTheHour": "On the Hour",
            "FromStart": "From Start",
            "OnTheAir": "On the Air"
        };
        compare(part("alertModeCombo").displayText, modeNames[data.mode]);
        compare(part("alertModeCombo").Accessible.name, "Count: " + modeNames[data.mode]);
        compare(part("rigAddressField").visible, data.mode === "OnTheAir", "the rig's address is asked for in \"On the Air\" only");
        // The group keeps what the window shows.
        tryVerify(() => stored("Buttons/toggleVisualactivateState") === String(data.visual), 5000, "the visual toggle's state is stored");
        compare(stored("Buttons/manualSwitchButtonState"), String(!data.autoClose));
    }

    function test_toggle_click_data() {
        return [{
                "tag": "visual",
                "name": "toggleVisual",
                "property": "visualActive",
                "flipped": false,
                "labels": ["Visual Active", "Visual Muted"],
                "colours": ["#4490ed", "yellow"],
                "stateKey": "toggleVisualactivateState",
                "colourKey": "toggleVisualactivateColor"
            }, {
                "tag": "audio",
                "name": "toggleAudio",
                "property": "audioActive",
                "flipped": false,
                "labels": ["Audio Active", "Audio Muted"],
                "colours": ["#4490ed", "yellow"],
                "stateKey": "toggleAudioactivateState",
                "colourKey": "toggleAudioactivateColor"
            }, {
                "tag": "clock format",
                "name": "clockFormatButton",
                "property": "use24HourClock",
                "flipped": false,
                "labels": ["24 Hour Format", "12 Hour Format"],
                "colours": ["yellow", "#4490ed"],
                "stateKey": "clockformatButtonState",
                "colourKey": "clockformatButtonColor"
            }, {
                "tag": "UTC",
                "name": "utcSwitch",
                "property": "useUtcTime",
                "flipped": false,
                "labels": ["UTC", "Local Time"],
                "colours": ["yellow", "#4490ed"],
                "stateKey": "utcSwitchButtonState",
                "colourKey": "utcSwitchButtonColor"
            }, {
                "tag": "manual / auto",
                "name": "manualSwitch",
                "property": "autoCloseEnabled",
                "flipped": true,
                "labels": ["Manual", "Auto"],
                "colours": ["yellow", "#4490ed"],
                "stateKey": "manualSwitchButtonState",
                "colourKey": "manualSwitchButtonColor"
            }];
    }

    // The switches of the main window's display and count, which the main window keeps itself:
    // the property's value off and on, the button's labels on and off, and the key in group
    // "MainWindow".
    function test_count_and_display_switches_data() {
        return [{
                "tag": "both times",
                "name": "bothTimesSwitch",
                "property": "showBothTimes",
                "values": [false, true],
                "labels": ["Show Both Times", "Show Both Times"],
                "accessibleName": "Show Both Times"
            }];
    }

    // The count's mode is chosen from a drop-down that shows all three, by mouse and by keyboard;
    // the choice is the main window's and is stored, and "On the Air" asks for the rig's address.
    function test_alertModeChoice() {
        openSettings();
        const combo = part("alertModeCombo");
        compare(combo.count, 3);
        compare([0, 1, 2].map(i => combo.textAt(i)), ["On the Hour", "From Start", "On the Air"]);
        compare(main.alertMode, "OnTheHour");
        compare(combo.Accessible.name, "Count: On the Hour");
        mouseClick(combo);
        tryVerify(() => combo.popup.opened, 5000, "the list opens");
        const row = findChild(combo.popup.contentItem, "modeRow2");
        verify(row, "the list shows \"On the Air\"");
        mouseClick(row);
        tryVerify(() => !combo.popup.visible, 5000, "the list closes");
        compare(main.alertMode, "OnTheAir");
        compare(combo.Accessible.name, "Count: On the Air");
        tryVerify(() => stored("MainWindow/alertMode") === "OnTheAir", 5000, "the mode is stored");
        const field = part("rigAddressField");
        verify(field.visible, "the rig's address is asked for");
        compare(field.text, "localhost:4532");
        compare(field.Accessible.name, "Rig address (rigctld host:port)");
        field.forceActiveFocus();
        field.selectAll();
        keyClick(Qt.Key_Delete);
        field.insert(0, "  shack:4575 ");
        keyClick(Qt.Key_Return);
        compare(main.rigAddress, "shack:4575", "the address is taken without the spaces around it");
        tryVerify(() => stored("MainWindow/rigAddress") === "shack:4575", 5000, "the address is stored");
        field.selectAll();
        keyClick(Qt.Key_Delete);
        keyClick(Qt.Key_Return);
        compare(main.rigAddress, "localhost:4532", "an empty address is the default");
        field.selectAll();
        keyClick(Qt.Key_Delete);
        field.insert(0, "   ");
        keyClick(Qt.Key_Return);
        compare(main.rigAddress, "localhost:4532", "an address of spaces only is the default");
        // By keyboard: up goes back to "From Start" without opening the list.
        combo.forceActiveFocus();
        keyClick(Qt.Key_Up);
        compare(main.alertMode, "FromStart");
        verify(!field.visible, "no address outside \"On the Air\"");
        keyClick(Qt.Key_Up);
        compare(main.alertMode, "OnTheHour");
    }

    function test_count_and_display_switches(data) {
        openSettings();
        const button = part(data.name);
        compare(button.Accessible.name, data.accessibleName);
        compare(main[data.property], data.values[0]);
        for (let click = 1; click <= 2; ++click) {
            const on = click === 1;
            mouseClick(button);
            compare(main[data.property], data.values[on ? 1 : 0], "click " + click + ": the main window's setting");
            compare(button.buttonState, on, "click " + click);
            compare(button.Accessible.name, data.labels[on ? 0 : 1], "click " + click + ": what screen readers are told");
            compare(button.text, data.labels[on ? 0 : 1], "click " + click);
            verify(colorIs(button.buttonColor, on ? "yellow" : "#4490ed"), "click " + click + ": colour " + button.buttonColor);
            tryVerify(() => stored("MainWindow/" + data.property) === String(data.values[on ? 1 : 0]), 5000, "click " + click + ": the setting is stored");
        }
    }

    function test_toggle_click(data) {
        openSettings();
        const button = part(data.name);
        const start = main[data.property];
        for (let click = 1; click <= 2; ++click) {
            mouseClick(button);
            const value = click === 1 ? !start : start;
            const state = data.flipped ? !value : value;
            compare(main[data.property], value, "click " + click + ": the main window's switch");
            compare(button.buttonState, state, "click " + click);
            compare(button.text, data.labels[state ? 0 : 1], "click " + click);
            verify(colorIs(button.buttonColor, data.colours[state ? 0 : 1]), "click " + click + ": colour " + button.buttonColor);
            tryVerify(() => stored("Buttons/" + data.stateKey) === String(state), 5000, "click " + click + ": the state is stored");
        }
        // The colour is kept in the settings file's serialized form; one of the two was written.
        verify(stored("Buttons/" + data.colourKey) !== "", "the colour is stored");
    }

    function test_interval_cycle_data() {
        return [[0, 1], [1, 5], [5, 10], [10, 15], [15, 20], [20, 30], [30, 1], [7, 1]].map(step => ({
                        "tag": step[0] + " -> " + step[1],
                        "from": step[0],
                        "to": step[1]
                    }));
    }

    function test_interval_cycle(data) {
        main.timerMinutes = data.from;
        openSettings();
        const button = part("intervalButton");
        compare(button.text, "Interval: " + data.from + " Min");
        mouseClick(button);
        compare(main.timerMinutes, data.to);
        compare(button.text, "Interval: " + data.to + " Min");
    }

    function test_file_label_data() {
        return [{
                "tag": "packaged sound",
                "type": 1,
                "file": "file:///home/me/alarm.wav",
                "label": " "
            }, {
                "tag": "custom sound, no file",
                "type": 3,
                "file": "",
                "label": "No file selected"
            }, {
                "tag": "custom sound with a file",
                "type": 3,
                "file": "file:///home/me/alarm.wav",
                "label": "file:///home/me/alarm.wav"
            }];
    }

    // The stored file is shown when the window opens; the label follows later changes too.
    function test_file_label(data) {
        SettingsManager.saveWavFile(data.file);
        SettingsManager.setSoundType(data.type);
        openSettings();
        compare(window.selectedFile, data.file);
        compare(part("fileNameLabel").text, data.label);
        SettingsManager.setSoundType(data.type === 3 ? 0 : 3);
        compare(part("fileNameLabel").text, data.type === 3 ? " " : data.file);
    }

    function test_combo_box_starts_on_stored_sound_data() {
        return [{
                "tag": "Chime",
                "type": 1
            }, {
                "tag": "Custom WAV...",
                "type": 3
            }];
    }

    function test_combo_box_starts_on_stored_sound(data) {
        SettingsManager.setSoundType(data.type);
        openSettings();
        const combo = part("soundCombo");
        compare(combo.currentIndex, data.type);
        compare(combo.displayText, data.tag);
    }

    function test_volume_slider() {
        SettingsManager.volume = 40;
        openSettings();
        const slider = part("volumeSlider");
        compare(slider.value, 40, "the stored volume positions the slider");

        // Every step the slider takes is written at once.
        volumeChanges.clear();
        slider.increase();
        slider.increase();
        slider.increase();
        compare(volumeChanges.count, 3);
        compare(SettingsManager.volume, 43);
        compare(stored("Sound/Volume"), "43");

        // Dragging writes whole numbers only, whatever the pointer's position.
        const handleY = slider.height / 2;
        mousePress(slider, slider.leftPadding + slider.availableWidth * 0.43, handleY);
        for (let i = 0; i <= 40; ++i) {
            mouseMove(slider, slider.leftPadding + slider.availableWidth * (0.43 + i * 0.0137), handleY);
            compare(SettingsManager.volume, Math.trunc(slider.value));
            compare(SettingsManager.volume % 1, 0);
        }
        mouseRelease(slider, slider.leftPadding + slider.availableWidth * 0.98, handleY);
        verify(SettingsManager.volume > 90, "the drag moved the volume up, to " + SettingsManager.volume);
        compare(slider.value, SettingsManager.volume);

        // A value between steps loses its fraction.
        for (const [value, volume] of [[37.9, 37], [0.4, 0], [99.99, 99], [100, 100]]) {
            window.setVolume(value);
            compare(SettingsManager.volume, volume, String(value));
        }
    }

    function test_test_sound_and_preview_timer() {
        SettingsManager.setSoundType(1);
        openSettings();
        const timer = part("previewTimer");
        compare(timer.interval, 10000);
        compare(timer.repeat, false);
        compare(timer.running, false);
        mouseClick(part("testSoundButton"));
        compare(sound.settledPlayer().source, chimeSource);
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        compare(timer.running, true);

        // The preview ends when the timer fires.
        timer.triggered();
        compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState);
    }

    // What choosing a sound in the drop-down does; the custom entry opens the file dialog.
    function test_choose_sound_data() {
        return [0, 1, 2, 3].map(index => ({
                        "tag": "entry " + index,
                        "index": index
                    }));
    }

    function test_choose_sound(data) {
        SettingsManager.setSoundType(data.index === 0 ? 2 : 0);
        openSettings();
        const combo = part("soundCombo");
        mouseClick(combo);
        tryCompare(combo.popup, "opened", true);
        const entry = combo.popup.contentItem.itemAtIndex(data.index);
        verify(entry);
        mouseClick(entry);
        compare(SettingsManager.soundType, data.index);
        compare(stored("Sound/Type"), String(data.index));
        compare(part("fileDialog").visible, data.index === 3);
        if (data.index === 3) {
            compare(part("fileNameLabel").text, "No file selected");
            part("fileDialog").reject();
        }
        tryCompare(part("fileDialogWindow"), "visible", false);
    }

    // The accept sequence: the label, the stored file, the custom sound playing it, the preview.
    function test_accept_file_data() {
        return [{
                "tag": "a WAV file",
                "file": Qt.resolvedUrl("../../sounds/ping.wav"),
                "plays": true
            }, {
                "tag": "not a sound",
                "file": Qt.resolvedUrl("tst_settingswindow.qml"),
                "plays": false
            }, {
                "tag": "missing",
                "file": Qt.resolvedUrl("no-such-sound.wav"),
                "plays": false
            }];
    }

    function test_accept_file(data) {
        openSettings();
        compare(sound.settledPlayer().source, bellSource);
        window.acceptFile(data.file);
        const text = String(data.file);
        compare(window.selectedFile, text);
        compare(SettingsManager.loadWavFile(), text);
        compare(stored("Sound/WavFile"), text);
        compare(SettingsManager.soundType, 3);
        compare(part("fileNameLabel").text, text, "the label shows the file, playable or not");
        compare(String(sound.settledPlayer().source), text, "the new file is the player's source");
        compare(part("previewTimer").running, true);
        if (data.plays) {
            tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        } else {
            tryVerify(() => sound.player().error !== MediaPlayer.NoError, 5000, "the player gives up on it");
        }
        // The window goes on working.
        mouseClick(part("intervalButton"));
        compare(main.timerMinutes, 1);
    }

    // Qt Quick's own file dialog, used here since the offscreen platform has no native one,
    // opens in a window of its own (Qt 6.4: the settings window's own dialog window, into which it
    // is moved; Qt 6.8: a popup window Qt makes for it); choosing a file there runs the accept
    // sequence.
    function test_fallback_file_dialog() {
        openSettings();
        const dialog = part("fileDialog");
        const dialogWindow = part("fileDialogWindow");
        compare(dialog.title, "Select a WAV File");
        compare(dialog.nameFilters, ["WAV files (*.wav)", "All files (*)"]);
        dialog.currentFolder = soundsFolder;
        window.chooseSound(3);
        compare(dialog.visible, true);
        let list = null;
        tryVerify(() => (list = Focus.findShownItem("fileDialogListView")) !== null, 5000, "the dialog's file list is shown");
        const listWindow = list.Window.window;
        verify(listWindow !== window, "the dialog shows in its own window, not in the settings window");
        compare(listWindow.title, "Select a WAV File");
        verify(listWindow.width >= 480 && listWindow.height >= 360, "the dialog has room: " + listWindow.width + " x " + listWindow.height);
        let chime = null;
        tryVerify(() => {
                for (let i = 0; i < 10 && !chime; ++i) {
                    const delegate = findChild(listWindow.contentItem, "fileDialogDelegate" + i);
                    if (delegate && delegate.fileName === "chime.wav")
                        chime = delegate;
                }
                return chime !== null;
            }, 5000, "chime.wav is listed");
        waitForRendering(listWindow.contentItem);
        mouseDoubleClickSequence(chime);
        tryCompare(dialog, "visible", false);
        tryCompare(listWindow, "visible", false);
        compare(dialogWindow.visible, false);
        const chimeFile = String(soundsFolder) + "/chime.wav";
        compare(window.selectedFile, chimeFile);
        compare(part("fileNameLabel").text, chimeFile);
        compare(SettingsManager.loadWavFile(), chimeFile);
        compare(SettingsManager.soundType, 3);
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        compare(part("previewTimer").running, true);

        // The next time it opens in a window of its own again, and closing that window cancels
        // the dialog.
        window.chooseSound(3);
        tryVerify(() => (list = Focus.findShownItem("fileDialogListView")) !== null, 5000, "the dialog's file list is shown again");
        const againWindow = list.Window.window;
        verify(againWindow !== window, "the dialog shows in its own window again");
        againWindow.close();
        tryCompare(dialog, "visible", false);
        tryCompare(againWindow, "visible", false);
        compare(window.selectedFile, chimeFile, "closing its window cancels the dialog");
    }

    // Cancelling keeps the custom type; without a file ever chosen the player keeps the sound
    // it had, and a file chosen earlier stays.
    // Cancelling the dialog goes back to the sound chosen before "Custom WAV...", which "Test
    // Sound" then plays; a file chosen before stays kept for the next time.
    function test_cancel_data() {
        return [{
                "tag": "no file chosen before",
                "file": ""
            }, {
                "tag": "a file chosen before",
                "file": String(Qt.resolvedUrl("../../sounds/ping.wav"))
            }];
    }

    function test_cancel(data) {
        SettingsManager.setSoundType(1);
        SettingsManager.saveWavFile(data.file);
        openSettings();
        window.chooseSound(3);
        const dialog = part("fileDialog");
        compare(dialog.visible, true);
        compare(part("fileNameLabel").text, data.file === "" ? "No file selected" : data.file, "the custom sound chosen while the dialog is open");
        dialog.reject();
        compare(dialog.visible, false);
        tryCompare(part("fileDialogWindow"), "visible", false);
        compare(SettingsManager.soundType, 1, "back to the sound before");
        compare(part("soundCombo").currentIndex, 1);
        compare(stored("Sound/Type"), "1");
        compare(window.selectedFile, data.file);
        compare(SettingsManager.loadWavFile(), data.file);
        compare(part("fileNameLabel").text, " ");
        compare(part("previewTimer").running, false);
        compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState, "cancelling plays nothing");
        mouseClick(part("testSoundButton"));
        compare(String(sound.settledPlayer().source), "qrc:/qt/qml/ovrin/lumetra/sounds/chime.wav");
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
    }

    function test_closing_stops_the_sound_and_hides_the_window() {
        openSettings();
        mouseClick(part("testSoundButton"));
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        closingSpy.target = window;
        closingSpy.clear();
        closeSettings();
        compare(closingSpy.count, 1);
        compare(main.settingsWindow, null);
        compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState, "closing stops the sound");

        // The next opening shows the same window again, as things are now, with the focus on
        // its first control.
        const closed = main.closedSettingsWindow;
        compare(findChild(closed, "previewTimer").running, false, "no preview of the closed window stops a later sound");
        main.timerMinutes = 15;
        main.use24HourClock = true;
        SettingsManager.setSoundType(2);
        openSettings();
        verify(window === closed, "the closed window is shown again");
        compare(window.visible, true);
        compare(part("intervalButton").text, "Interval: 15 Min");
        compare(part("clockFormatButton").text, "24 Hour Format");
        compare(part("soundCombo").currentIndex, 2);
        tryCompare(part("soundCombo"), "activeFocus", true);
    }

    function test_settings_button_opens_one_window() {
        const button = settingsButton();
        mouseClick(button);
        window = main.settingsWindow;
        verify(window, "the click opened the settings window");
        compare(window.title, "Settings Menu");
        tryCompare(window, "visible", true);
        windowChanges.target = main;
        windowChanges.clear();
        main.requestActivate();
        mouseClick(button);
        compare(windowChanges.count, 0, "no second window");
        verify(main.settingsWindow === window);
        compare(window.visible, true);
        tryCompare(window, "active", true, 5000, "the open window is raised and activated");
    }

    name: "SettingsWindow"
    when: windowShown

    Component {
        id: mainComponent

        Main {
        }
    }

    SignalSpy {
        id: volumeChanges

        target: SettingsManager
        signalName: "volumeChanged"
    }

    SignalSpy {
        id: closingSpy

        signalName: "windowClosing"
    }

    SignalSpy {
        id: windowChanges

        signalName: "settingsWindowChanged"
    }
}

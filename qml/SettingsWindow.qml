// The settings window: alert sound and volume, the alert switches, clock options and interval.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import "components"
import "alertrule.mjs" as AlertRule
import "placement.mjs" as Placement

ApplicationWindow {
    id: menuWindow

    property string selectedFile: ""
    // The sound chosen before "Custom WAV...", which cancelling the file dialog goes back to.
    property int soundBeforeFile: -1
    property bool movingFileDialog: false
    // Where the window is: following the main window, wholly on a screen; taller than its usual
    // 360 where the lines that tell of a problem (no sound device, changes not saved) need it.
    readonly property var placed: Placement.place(Qt.rect(root.x + 150, root.y + 150, 400, Math.max(360, Math.ceil(content.implicitHeight))), Screens.availableAreas, root.frameMargins) // qmllint disable unqualified
    property bool firstControlFocused: false
    // A window smaller than the content (on a small screen) shows it scaled down as a whole, so
    // that every control stays in view and can be clicked.
    readonly property real contentScale: Placement.fitScale(width, height, content.implicitWidth, content.implicitHeight)

    signal windowClosing

    // The file label: the custom file (or a hint that none is chosen) while the custom sound is
    // selected, a single space otherwise.
    function fileLabelText(soundType: int, file: string): string {
        if (soundType !== 3)
            return " ";
        return file.length > 0 ? file : qsTr("No file selected");
    }

    // Interval cycle 1, 5, 10, 15, 20, 30; any other value starts it again at 1.
    function nextInterval(minutes: int): int {
        switch (minutes) {
        case 1:
            return 5;
        case 5:
            return 10;
        case 10:
            return 15;
        case 15:
            return 20;
        case 20:
            return 30;
        default:
            return 1;
        }
    }

    // Where the platform has no native file dialog, Qt Quick's own opens as a popup in this
    // window's overlay, and at 400 x 360 its rows overlap. A popup that appears there on open()
    // is that dialog: it moves to a window of its own, sized for it, and opens there from then
    // on. A native dialog stays a child of this window.
    function openFileDialog() {
        if (fileDialog.parentWindow === fileDialogWindow) {
            fileDialogWindow.show();
            fileDialog.open();
            return;
        }
        const overlay = Overlay.overlay;
        const popups = Array.from(overlay.children);
        fileDialog.open();
        if (Array.from(overlay.children).some(item => !popups.includes(item))) {
            // Closed only to move: no cancel of the user's.
            movingFileDialog = true;
            fileDialog.close();
            movingFileDialog = false;
            fileDialog.parentWindow = fileDialogWindow;
            fileDialogWindow.show();
            fileDialog.open();
        }
    }

    // Once the file dialog has closed (chosen, cancelled or closed by its window), the keyboard
    // focus is back on the sound list it was opened from, shown as after a Tab. Qt 6.11 opens its
    // own file dialog in a window of its own and, when that window closes, leaves this one with
    // no focused control, where the keys then reach nothing (Escape and the arrows among them).
    function fileDialogClosed() {
        fileDialogWindow.hide();
        if (!visible)
            return;
        soundCombo.forceActiveFocus();
        soundCombo.focusReason = Qt.TabFocusReason;
    }

    // The functions below reach the sound service and the main window (`root`), both from the
    // context this window is created in.
    // qmllint disable unqualified

    // The custom sound is selected first, so the dialog's file becomes the sound; cancelling the
    // dialog goes back to the sound chosen before.
    function chooseSound(index: int) {
        if (index === 3 && SettingsManager.soundType !== 3)
            soundBeforeFile = SettingsManager.soundType;
        SettingsManager.setSoundType(index);
        if (index === 3)
            openFileDialog();
    }

    function fileDialogCancelled() {
        if (movingFileDialog || soundBeforeFile < 0)
            return;
        SettingsManager.setSoundType(soundBeforeFile);
        soundCombo.currentIndex = soundBeforeFile;
        soundBeforeFile = -1;
    }

    // Up and Down in the closed drop-down step through the sounds, and pass over "Custom
    // WAV..." without opening the file dialog; a choice in the open list (Return or a click)
    // opens it.
    function soundActivated(index: int, fromList: bool) {
        if (fromList)
            chooseSound(index);
        else
            SettingsManager.setSoundType(index);
    }

    function testSound() {
        SettingsManager.playSound();
        previewTimer.restart();
    }

    // The file dialog's choice. On Qt 6.4 the dialog's selectedFile is only reliable inside its
    // accepted handler, so the handler passes it in.
    function acceptFile(fileUrl: url) {
        soundBeforeFile = -1;
        selectedFile = String(fileUrl);
        SettingsManager.saveWavFile(selectedFile);
        SettingsManager.setSoundType(3);
        SettingsManager.playSound();
        previewTimer.restart();
        fileDialog.close();
    }

    // The volume after Up or Down (1 up or down), Page Up or Page Down (10 up or down) or Home or
    // End (0 or 100); -1 for other keys, which the slider handles itself (Left and Right move it
    // by 1).
    function volumeAfterKey(key: int, volume: real): real {
        switch (key) {
        case Qt.Key_Up:
            return Math.min(100, volume + 1);
        case Qt.Key_Down:
            return Math.max(0, volume - 1);
        case Qt.Key_PageUp:
            return Math.min(100, volume + 10);
        case Qt.Key_PageDown:
            return Math.max(0, volume - 10);
        case Qt.Key_Home:
            return 0;
        case Qt.Key_End:
            return 100;
        default:
            return -1;
        }
    }

    // The volume is a whole percentage; the fractional part is dropped.
    function setVolume(value: real) {
        SettingsManager.volume = Math.trunc(value);
    }

    function stopPreview() {
        SettingsManager.stopSound();
    }

    // Closing hides the window, and the main window keeps it for the next "Settings" click
    // rather than releasing it. On Qt 6.4.2, with a screen reader (any AT-SPI client) connected,
    // releasing a window whose drop-down list or file dialog has been open crashes the program
    // about two seconds later, in the deferred delete: items of the list and of the dialog,
    // destroyed after the window they were in, tell the accessibility bridge and their own
    // listeners that they are hidden. A window that is only hidden never gets there.
    function windowHidden() {
        soundCombo.popup.close();
        alertModeCombo.popup.close();
        // No control keeps the focus, so that the next opening moves it to the first control,
        // which screen readers then name.
        content.forceActiveFocus();
        previewTimer.stop();
        fileDialog.close();
        SettingsManager.stopSound();
        windowClosing();
    }

    // Shows the kept window again as a new one would open: the stored file, the switches and the
    // sound as they are now, and the keyboard focus on the first control.
    function reopen() {
        soundCombo.currentIndex = SettingsManager.soundType;
        firstControlFocused = false;
        show();
        windowOpened();
    }

    // The toggles show the switches the program acts on, whatever group "Buttons" held.
    function showMainWindowSwitches() {
        toggleVisual.show(root.visualActive, "#4490ed", "yellow");
        toggleAudio.show(root.audioActive, "#4490ed", "yellow");
        clockFormatButton.show(root.use24HourClock, "yellow", "#4490ed");
        utcSwitch.show(root.useUtcTime, "yellow", "#4490ed");
        manualSwitch.show(!root.autoCloseEnabled, "yellow", "#4490ed");
        bothTimesSwitch.show(root.showBothTimes, "yellow", "#4490ed");
        alertModeCombo.currentIndex = Math.max(0, AlertRule.modes.indexOf(root.alertMode));
        rigAddressField.text = root.rigAddress;
    }

    // The window asks to be activated when it opens.
    function windowOpened() {
        selectedFile = SettingsManager.loadWavFile();
        showMainWindowSwitches();
        requestActivate();
    }

    // The first time the window is active, the keyboard focus goes to its first control and is
    // shown there, as after a Tab.
    function focusFirstControl() {
        if (!active || firstControlFocused)
            return;
        firstControlFocused = true;
        soundCombo.forceActiveFocus();
        soundCombo.focusReason = Qt.TabFocusReason;
    }

    function toggleVisualAlert() {
        root.visualActive = toggleVisual.flip("#4490ed", "yellow");
    }

    function toggleAudioAlert() {
        root.audioActive = toggleAudio.flip("#4490ed", "yellow");
    }

    function toggleClockFormat() {
        root.use24HourClock = clockFormatButton.flip("yellow", "#4490ed");
    }

    function toggleUtc() {
        root.useUtcTime = utcSwitch.flip("yellow", "#4490ed");
    }

    function toggleAutoClose() {
        root.autoCloseEnabled = !root.autoCloseEnabled;
        manualSwitch.flip("yellow", "#4490ed");
    }

    function toggleBothTimes() {
        root.showBothTimes = bothTimesSwitch.flip("yellow", "#4490ed");
    }

    // "On the Hour" counts the interval from the full hour, "From Start" from the moment the timer
    // is armed, "On the Air" from the first key-down since the last ID.
    function chooseAlertMode(index: int) {
        root.alertMode = AlertRule.modes[index];
    }

    // The rig's address as typed; an empty one is the default.
    function takeRigAddress(text: string) {
        // The white space at the ends taken off as trim() does: Qt 6.4's qmllint crashes on that
        // call here now and then.
        const address = text.replace(/^\s+|\s+$/g, "");
        root.rigAddress = address.length > 0 ? address : "localhost:4532";
        rigAddressField.text = root.rigAddress;
    }

    // A switch pressed from the keyboard says what it shows now and what pressing it again does.
    function sayChange(button: ToggleButton) {
        if (button.activeFocus)
            announcer.say(button.text, button.pressText);
    }

    function stepInterval() {
        root.timerMinutes = nextInterval(root.timerMinutes);
    }

    // qmllint enable unqualified
    x: placed.x
    y: placed.y
    width: placed.width
    height: placed.height
    color: "#DBC1C5"
    title: qsTr("Settings Menu")
    visible: true
    onVisibleChanged: {
        if (!visible)
            windowHidden();
    }
    Component.onCompleted: windowOpened()
    onActiveChanged: focusFirstControl()

    // Ctrl+W (and the platform's other keys for closing) and Escape close the window, as its
    // close button does. Escape is left to an open drop-down list first, which it closes.
    Shortcut {
        sequences: [StandardKey.Close] // qmllint disable unqualified
        onActivated: menuWindow.close()
    }

    IniSettings {
        property alias toggleVisualactivateColor: toggleVisual.buttonColor
        property alias toggleVisualactivateState: toggleVisual.buttonState
        property alias toggleAudioactivateColor: toggleAudio.buttonColor
        property alias toggleAudioactivateState: toggleAudio.buttonState
        property alias clockformatButtonColor: clockFormatButton.buttonColor
        property alias clockformatButtonState: clockFormatButton.buttonState
        property alias utcSwitchButtonColor: utcSwitch.buttonColor
        property alias utcSwitchButtonState: utcSwitch.buttonState
        property alias manualSwitchButtonState: manualSwitch.buttonState
        property alias manualSwitchButtonColor: manualSwitch.buttonColor

        category: "Buttons"
    }

    ColumnLayout {
        id: content

        width: menuWindow.width / menuWindow.contentScale
        height: menuWindow.height / menuWindow.contentScale
        scale: menuWindow.contentScale
        transformOrigin: Item.TopLeft
        spacing: 5
        Keys.onEscapePressed: menuWindow.close()

        Item {
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter | Qt.AlignBottom
            spacing: 40

            StyledComboBox {
                id: soundCombo

                objectName: "soundCombo"
                model: SettingsManager.soundNames // qmllint disable unqualified
                // The chosen sound, as it is shown, in the name that is read on the focus.
                Accessible.name: qsTr("Alert Sound: %1").arg(displayText)
                toolTipText: qsTr("  Select the sound for the audio alert  ")
                rowDescriptions: ({
                        "3": qsTr("Opens a file dialog to choose a WAV file")
                    })
                onActivated: index => menuWindow.soundActivated(index, popup.visible)
                onCurrentIndexChanged: {
                    if (activeFocus && !popup.visible)
                        announcer.say(textAt(currentIndex), "");
                }
            }

            ToggleButton {
                id: testSoundButton

                objectName: "testSoundButton"
                text: qsTr("Test Sound")
                toolTipText: qsTr("  Preview the current sound selection ")
                onClicked: menuWindow.testSound()
            }
        }

        // Said where no sound can be played, as it stays silent otherwise.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            visible: !SoundDevices.available // qmllint disable unqualified

            Label {
                id: noSoundLabel

                objectName: "noSoundLabel"
                text: qsTr("No sound device: alerts are silent")
                // Set, as on every text (see FittedLabel).
                horizontalAlignment: Text.AlignLeft
                color: "#8b0000"
                font.bold: true
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter

            Label {
                id: fileNameLabel

                objectName: "fileNameLabel"
                Layout.maximumWidth: Math.max(380, menuWindow.width - 20)
                text: menuWindow.fileLabelText(SettingsManager.soundType, menuWindow.selectedFile) // qmllint disable unqualified
                elide: Text.ElideMiddle
                // Set, as on every text (see FittedLabel).
                horizontalAlignment: Text.AlignLeft
                // The single space that keeps the row's height is nothing to read.
                Accessible.ignored: text.trim().length === 0
            }
        }

        // Shown only while the custom sound names something that is not played.
        ProblemLabel {
            objectName: "soundFileProblemLabel"
            text: SettingsManager.soundFileProblem // qmllint disable unqualified
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            spacing: 5

            RowLayout {
                Slider {
                    id: volumeSlider

                    // Qt 6.4's accessibility reads a slider's range from properties of these
                    // names, which Slider lacks (it has from and to): without them screen
                    // readers are told the range 0..0.
                    readonly property real minimumValue: from
                    readonly property real maximumValue: to

                    objectName: "volumeSlider"
                    from: 0
                    to: 100
                    stepSize: 1
                    value: SettingsManager.volume // qmllint disable unqualified
                    Accessible.name: qsTr("Audio Volume Control")
                    onValueChanged: menuWindow.setVolume(value)
                    Keys.onPressed: event => {
                        const volume = menuWindow.volumeAfterKey(event.key, value);
                        if (volume < 0)
                            return;
                        event.accepted = true;
                        menuWindow.setVolume(volume);
                    }

                    FocusRing {
                        controlRadius: volumeSlider.height / 2
                        visible: volumeSlider.visualFocus
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter

                Label {
                    text: qsTr("Audio Volume Control")
                    // Set, as on every text (see FittedLabel).
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            spacing: 50

            ToggleButton {
                id: toggleVisual

                objectName: "toggleVisual"
                text: buttonState ? qsTr("Visual Active") : qsTr("Visual Muted")
                pressText: buttonState ? qsTr("Alerts open a window. Press to mute it.") : qsTr("Alerts open no window. Press to turn it on.")
                toolTipText: qsTr("  Turn on/off the visual indicator  ")
                onClicked: menuWindow.toggleVisualAlert()
                onPressTextChanged: menuWindow.sayChange(toggleVisual)
            }

            ToggleButton {
                id: toggleAudio

                objectName: "toggleAudio"
                text: buttonState ? qsTr("Audio Active") : qsTr("Audio Muted")
                pressText: buttonState ? qsTr("Alerts play the sound. Press to mute it.") : qsTr("Alerts are silent. Press to turn the sound on.")
                toolTipText: qsTr("Turn on/off the audible indicator")
                onClicked: menuWindow.toggleAudioAlert()
                onPressTextChanged: menuWindow.sayChange(toggleAudio)
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            spacing: 50

            ToggleButton {
                id: clockFormatButton

                objectName: "clockFormatButton"
                text: buttonState ? qsTr("24 Hour Format") : qsTr("12 Hour Format")
                pressText: buttonState ? qsTr("Press for the 12 hour clock.") : qsTr("Press for the 24 hour clock.")
                toolTipText: qsTr("  Toggle between 12 hour and 24 hour clock format  ")
                onClicked: menuWindow.toggleClockFormat()
                onPressTextChanged: menuWindow.sayChange(clockFormatButton)
            }

            ToggleButton {
                id: utcSwitch

                objectName: "utcSwitch"
                text: buttonState ? qsTr("UTC") : qsTr("Local Time")
                pressText: buttonState ? qsTr("The clock shows UTC. Press for local time.") : qsTr("The clock shows local time. Press for UTC.")
                toolTipText: qsTr("  Toggle between local and UTC time  ")
                onClicked: menuWindow.toggleUtc()
                onPressTextChanged: menuWindow.sayChange(utcSwitch)
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            spacing: 50

            ToggleButton {
                id: intervalButton

                objectName: "intervalButton"
                text: qsTr("Interval: %1 Min").arg(root.timerMinutes) // qmllint disable unqualified
                toolTipText: qsTr("  Select the time between alerts  ")
                onClicked: menuWindow.stepInterval()
                onTextChanged: {
                    if (activeFocus)
                        announcer.say(text, "");
                }
            }

            ToggleButton {
                id: manualSwitch

                objectName: "manualSwitch"
                text: buttonState ? qsTr("Manual") : qsTr("Auto")
                pressText: buttonState ? qsTr("Alert windows wait for a click. Press to have them close by themselves.") : qsTr("Alert windows close by themselves after 10 seconds. Press to have them wait for a click.")
                toolTipText: qsTr("  Have the alert screen automatically dismissed\n                or require a mouse click  ")
                onClicked: menuWindow.toggleAutoClose()
                onPressTextChanged: menuWindow.sayChange(manualSwitch)
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            spacing: 50

            ToggleButton {
                id: bothTimesSwitch

                objectName: "bothTimesSwitch"
                text: qsTr("Show Both Times")
                pressText: buttonState ? qsTr("Local time and UTC are shown together. Press to show one.") : qsTr("Press to show local time and UTC together.")
                toolTipText: qsTr("  Show local time and UTC together  ")
                onClicked: menuWindow.toggleBothTimes()
                onPressTextChanged: menuWindow.sayChange(bothTimesSwitch)
            }

            // The entries in the order of the alert rule's modes.
            StyledComboBox {
                id: alertModeCombo

                objectName: "alertModeCombo"
                model: [qsTr("On the Hour"), qsTr("From Start"), qsTr("On the Air")]
                startIndex: Math.max(0, AlertRule.modes.indexOf(root.alertMode)) // qmllint disable unqualified
                rowName: "modeRow"
                Accessible.name: qsTr("Count: %1").arg(displayText)
                toolTipText: qsTr("  Count the interval from the full hour, from activating\n                the timer or from the first key-down  ")
                onActivated: index => menuWindow.chooseAlertMode(index)
                onCurrentIndexChanged: {
                    if (activeFocus && !popup.visible)
                        announcer.say(textAt(currentIndex), "");
                }
            }
        }

        // Where the rig is asked, while counting "On the Air".
        RowLayout {
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            visible: alertModeCombo.currentIndex === AlertRule.modes.indexOf(AlertRule.onTheAir)
            spacing: 10

            Label {
                text: qsTr("Rig (rigctld):")
                color: "black"
                font.pixelSize: 15
                Accessible.ignored: true
            }

            TextField {
                id: rigAddressField

                objectName: "rigAddressField"
                implicitWidth: 200
                font.pixelSize: 15
                placeholderText: "localhost:4532"
                selectByMouse: true
                Accessible.name: qsTr("Rig address (rigctld host:port)")
                onEditingFinished: menuWindow.takeRigAddress(text)
            }
        }

        // Shown only while changes cannot reach the settings file.
        ProblemLabel {
            objectName: "saveProblemLabel"
            text: SettingsManager.saveProblem // qmllint disable unqualified
        }

        // Shown only where a settings file was found that could not be read.
        ProblemLabel {
            objectName: "readProblemLabel"
            text: SettingsManager.readProblem // qmllint disable unqualified
        }

        // Room below the lowest row, as above the highest.
        Item {
        }
    }

    Announcer {
        id: announcer
    }

    Timer {
        id: previewTimer

        objectName: "previewTimer"
        interval: 10000
        onTriggered: menuWindow.stopPreview()
    }

    FileDialog {
        id: fileDialog

        objectName: "fileDialog"
        title: qsTr("Select a WAV File")
        nameFilters: [qsTr("WAV files (*.wav)"), qsTr("All files (*)")]
        onAccepted: menuWindow.acceptFile(selectedFile)
        onRejected: menuWindow.fileDialogCancelled()
        onVisibleChanged: {
            if (!visible)
                menuWindow.fileDialogClosed();
        }
    }

    Window {
        id: fileDialogWindow

        // Centred on the settings window, wholly on a screen.
        readonly property var placed: Placement.place(Qt.rect(menuWindow.x + (menuWindow.width - 640) / 2, menuWindow.y + (menuWindow.height - 460) / 2, 640, 460), Screens.availableAreas, root.frameMargins) // qmllint disable unqualified

        objectName: "fileDialogWindow"
        x: placed.x
        y: placed.y
        width: placed.width
        height: placed.height
        minimumWidth: 480
        minimumHeight: 360
        title: fileDialog.title
        transientParent: menuWindow
        modality: Qt.WindowModal
        onClosing: fileDialog.reject()
    }
}

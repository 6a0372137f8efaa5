// The main window: the clock, the interval alert and the state the other windows share.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import "components"
import "alertrule.mjs" as AlertRule
import "placement.mjs" as Placement
import "storedvalues.mjs" as StoredValues

ApplicationWindow {
    id: root

    // The settings file as a URL (the settings elements address it through IniSettings).
    readonly property string iniFile: SettingsManager.iniFileUrl() // qmllint disable unqualified
    property string time: "12:59:59"
    property string date: ""
    property int timerMinutes: 0
    property bool alertActive: false
    property bool timerActive: false
    property bool visualActive: true
    property bool audioActive: true
    // Until the user chooses, the clock shows the hours as the locale does (24 for de_DE).
    property bool use24HourClock: StoredValues.uses24HourClock(Qt.locale().name, Qt.locale().timeFormat(Locale.ShortFormat))
    property bool useUtcTime: false
    property bool autoCloseEnabled: true
    // How alerts are counted: "OnTheHour" (multiples of the interval and every full hour),
    // "FromStart" (every interval from `timerStart`) or "OnTheAir" (an interval from the first
    // key-down since the last ID, as the rig at `rigAddress` tells it).
    property string alertMode: AlertRule.onTheHour
    // Where Hamlib's rigctld answers for the station's rig ("host:port").
    property string rigAddress: "localhost:4532"
    // The "OnTheAir" count: the last ID point and the first key-down since (ms from the epoch;
    // NaN: none yet). A clock started armed counts its last ID from its first tick.
    property var airCount: ({
            "lastId": NaN,
            "keyDown": NaN
        })
    readonly property bool onTheAir: alertMode === AlertRule.onTheAir
    // When the timer was last armed, as ISO 8601 UTC text ("2026-12-18T10:23:17.000Z"); kept so
    // that a clock restarted while armed keeps its count.
    property string timerStart: ""
    // Whether the other zone's time is shown under the clock's own.
    property bool showBothTimes: false
    // "Next alert 10:30 · in 4:32" while armed, else empty; shown as its words, which change
    // with the next alert, and its countdown, which changes every second.
    property string nextAlert: ""
    property string nextAlertLead: ""
    property string nextAlertCountdown: ""
    // When the next alert comes, on the clock's time: what the activate switch describes.
    property string nextAlertTime: ""
    // The other zone's time and its name while both times are shown, else empty.
    property string otherTime: ""
    // Whether this clock runs without the one-clock guard: the name of its settings file's lock
    // is held by a program that is not a clock of this user (set at the start).
    property bool unguarded: false
    // The main window's place and size as kept: those the user gave it. The window's own follow
    // them at the start; afterwards they follow the window's where the window system tells the
    // place, and its size where the desktop does not force it (`keepMainWindowGeometry`).
    property int mainWindowX: 600
    property int mainWindowY: 400
    property int mainWindowWidth: 400
    property int mainWindowHeight: 360
    // Whether the window system tells where the windows are (native Wayland does not): only then
    // are places taken from the windows and kept.
    readonly property bool placesKnown: Placement.placesKnown(Qt.platform.pluginName)
    property int alertwindowPosX: 200
    property int alertwindowPosY: 200
    property int alertwindowHighX: 400
    property int alertwindowVertY: 300
    // The switches kept in group "MainWindow" and their defaults, which a stored value that is no
    // switch reads as.
    readonly property var switchDefaults: ({
            "timerActive": false,
            "visualActive": true,
            "audioActive": true,
            "use24HourClock": StoredValues.uses24HourClock(Qt.locale().name, Qt.locale().timeFormat(Locale.ShortFormat)),
            "useUtcTime": false,
            "autoCloseEnabled": true,
            "showBothTimes": false
        })
    readonly property size alertDefaultSize: Qt.size(400, 300)
    // The least size of the alert window that shows its texts: both at the smallest size they
    // shrink to, one above the other.
    readonly property size alertLeastSize: Qt.size(Math.ceil(Math.max(alertTitleMetrics.advanceWidth, alertHintMetrics.advanceWidth)), Math.ceil(alertTitleMetrics.boundingRect.height + alertHintMetrics.boundingRect.height) + 5)
    property var settingsWindow: null
    // The alert window last opened, until it is dismissed.
    property var alertWindow: null
    // The settings window while it is closed, kept for the next opening.
    property var closedSettingsWindow: null
    // Whether the keyboard focus has been put on the first control, when the window first opened.
    property bool firstControlFocused: false
    // The margins of the window manager's frame around the main window, once it has framed the
    // window (all 0 before, and where windows get no frame). The clock's other decorated windows
    // get frames of the same style.
    property var frameMargins: ({
            "left": 0,
            "top": 0,
            "right": 0,
            "bottom": 0
        })

    // Instant (ms from the epoch) of the previous tick and the due instant of the last alert
    // raised, and every due instant that raised an alert within `alertMemoryMs` of the latest one,
    // so a due instant alerts on its first tick only and never twice, however the wall clock is
    // set back and forth meanwhile.
    property real previousTick: -1
    property real lastAlertDue: -1
    property var alertedDues: []
    readonly property real alertMemoryMs: 12 * 60 * 60000
    // How far ahead of a minute its sound starts so that its first sample sounds on the minute:
    // the output latency the sound service has measured (0: not ahead).
    // qmllint disable unqualified
    property int soundLead: SettingsManager.outputLatency
    // qmllint enable unqualified
    // Due instant (ms from the epoch) whose alert sound was started ahead of it, or -1.
    property real leadSoundDue: -1
    // The instants (ms from the epoch) where the day that `date` shows begins and ends, and whether
    // that day is the UTC one, so the date is formatted once a day.
    property real dateFrom: 0
    property real dateUntil: 0
    property bool dateInUtc: false
    // How much later than aimed for (just after the whole second) a tick may come before the tick
    // timer is lined up with the second again.
    readonly property int tickLateness: 5
    // The content's natural width where it cannot shrink (the time and the date shrink their text
    // to the width there is). A window too small for the content at that width and its natural
    // height (on a small screen) shows it scaled down as a whole, so that every control stays in
    // view and can be clicked; `contentWidth` is the window's width in the content's units.
    readonly property real narrowestWidth: Math.max(activate.implicitWidth, utcIndicator.implicitWidth, menu.implicitWidth, displayAlertRow.implicitWidth) + 20
    readonly property real contentScale: Placement.fitScale(width, height - 2 * layout.anchors.topMargin, narrowestWidth, layout.implicitHeight)
    readonly property real contentWidth: width / contentScale
    // The height of the next-alert line's room, with the gaps above and below it.
    readonly property int lineRoom: 32

    // The one place that reads the wall clock.
    function currentTime(): date {
        return new Date();
    }

    // Minutes and seconds are padded to two digits, and so are the hours of the 24-hour clock.
    function formatTime(hours: int, minutes: int, seconds: int, use24Hour: bool): string {
        const rest = (minutes < 10 ? ":0" : ":") + minutes + (seconds < 10 ? ":0" : ":") + seconds;
        if (use24Hour)
            return (hours < 10 ? "0" : "") + hours + rest;
        const hour = hours % 12 === 0 ? 12 : hours % 12;
        return hour + rest + (hours >= 12 ? " PM" : " AM");
    }

    // The long date in the default locale; in UTC mode the UTC calendar date, rendered as local
    // noon of that day, so a zone's daylight-saving change near midnight cannot shift it.
    function formatDate(instant: date, utc: bool): string {
        const shown = utc ? new Date(instant.getUTCFullYear(), instant.getUTCMonth(), instant.getUTCDate(), 12) : instant;
        return shown.toLocaleDateString(Qt.locale(), Locale.LongFormat);
    }

    // Shows the date of the day an instant falls on, on the displayed clock, and notes where that
    // day begins and ends.
    function showDate(instant: date, utc: bool) {
        date = formatDate(instant, utc);
        if (utc) {
            dateFrom = Date.UTC(instant.getUTCFullYear(), instant.getUTCMonth(), instant.getUTCDate());
            dateUntil = Date.UTC(instant.getUTCFullYear(), instant.getUTCMonth(), instant.getUTCDate() + 1);
        } else {
            dateFrom = new Date(instant.getFullYear(), instant.getMonth(), instant.getDate()).getTime();
            dateUntil = new Date(instant.getFullYear(), instant.getMonth(), instant.getDate() + 1).getTime();
        }
        dateInUtc = utc;
    }

    // The alert rule as it stands: mode, interval, start of the count and the displayed zone.
    function alertRule(): var {
        return {
            "mode": alertMode,
            "interval": timerMinutes,
            "start": onTheAir ? AlertRule.airCountStart(airCount, rigLink()) : Date.parse(timerStart),
            "offsetAt": AlertRule.zoneOffsets(useUtcTime)
        };
    }

    // Forgets every alert raised so far, so any qualifying minute may alert again.
    function forgetAlerts() {
        alertedDues = [];
        lastAlertDue = -1;
    }

    // Milliseconds from this instant to just after the next whole second. A tick that still comes
    // early reads the old second and re-arms for a few milliseconds later.
    function msUntilNextTick(instant: date): int {
        // The milliseconds past the second from the instant's number, not getMilliseconds() (the
        // same in every zone): Qt 6.4's qmllint crashes on that call here.
        const pastSecond = (Number(instant) % 1000 + 1000) % 1000;
        return 1000 - pastSecond + 5;
    }

    // The interval the tick timer runs at after a tick at this instant: a whole second while the
    // ticks come just after the whole second (no more than `tickLateness` ms later than aimed
    // for), else the time until just after the next one.
    function tickInterval(instant: date): int {
        const wait = msUntilNextTick(instant);
        return wait <= 1000 && wait > 1000 - tickLateness ? 1000 : wait;
    }

    // Plans the sound of the next alert, due at `due`, ahead of it, when that alert, with sound,
    // is near (also while an alert window is open: that alert is due all the same).
    function planLeadSound(instant: date, rule: var, due: real) {
        if (!timerActive || !audioActive || leadSoundTimer.running)
            return;
        const wait = AlertRule.msUntilLeadSound(instant.getTime(), soundLead, rule, due);
        if (wait < 0)
            return;
        leadSoundTimer.due = due;
        leadSoundTimer.interval = Math.max(1, wait);
        leadSoundTimer.start();
    }

    // Starts the planned alert's sound, unless the alert no longer applies or the clock has moved
    // away from its due instant meanwhile. A timer may fire some milliseconds early (more so on a
    // busy machine): the sound then waits for the rest, as started early it would sound before
    // the minute.
    function startLeadSound(instant: date, due: real) {
        const untilDue = due - instant.getTime();
        if (!timerActive || !audioActive || alertedDues.includes(due) || untilDue > soundLead + 100 || untilDue < -1000)
            return;
        if (untilDue > soundLead) {
            leadSoundTimer.due = due;
            leadSoundTimer.interval = Math.ceil(untilDue - soundLead);
            leadSoundTimer.start();
            return;
        }
        leadSoundDue = due;
        SettingsManager.playSound(); // qmllint disable unqualified
    }

    // Stops the sound of a dismissed alert, unless it is already the sound of the next one, started
    // ahead of its minute.
    function stopAlertSound() {
        if (leadSoundDue < 0)
            SettingsManager.stopSound(); // qmllint disable unqualified
    }

    // Drops a planned sound; one started ahead of an alert whose instant has not come is silenced.
    function cancelLeadSound() {
        leadSoundTimer.stop();
        if (leadSoundDue >= 0 && currentTime().getTime() < leadSoundDue)
            SettingsManager.stopSound(); // qmllint disable unqualified
        leadSoundDue = -1;
    }

    // The other zone's time and its name: UTC under local time, local time under UTC.
    function formatOtherTime(instant: date, utc: bool, use24Hour: bool): string {
        if (utc)
            return formatTime(instant.getHours(), instant.getMinutes(), instant.getSeconds(), use24Hour) + "  Local";
        return formatTime(instant.getUTCHours(), instant.getUTCMinutes(), instant.getUTCSeconds(), use24Hour) + "  UTC";
    }

    // The next due instant after this one while the timer is armed, else NaN.
    function comingDue(instant: real, rule: var): real {
        return timerActive ? AlertRule.nextDue(instant, rule) : NaN;
    }

    // How the rig link stands ("answering", ...; see the alert rule).
    function rigLink(): string {
        return Rig.link; // qmllint disable unqualified
    }

    // Whether the rig says the transmitter is keyed, and is followed.
    function rigKeyed(): bool {
        return Rig.keyed && AlertRule.rigFollowed(rigLink()); // qmllint disable unqualified
    }

    // The rig's word has changed: a key-down starts the count, and the line says how it stands.
    function followRig() {
        if (onTheAir && timerActive && rigKeyed())
            airCount = AlertRule.airKeyed(airCount, currentTime().getTime());
        showSettingsNow();
    }

    // Speaks the next-alert line, as it stands now, through the screen reader.
    function sayNextAlert() {
        if (nextAlert !== "")
            announcer.say(AlertRule.spokenLine(nextAlert), "");
    }

    // "I have just identified": the count restarts from now, as after an alert.
    function identified() {
        if (!onTheAir || !timerActive)
            return;
        cancelLeadSound();
        airCount = AlertRule.airIdentified(currentTime().getTime(), rigKeyed());
        showSettingsNow();
    }

    // Tells how the "OnTheAir" count stands, its next alert due at `due`.
    function showAirLine(instant: date, rule: var, due: real) {
        const line = AlertRule.airLine(instant.getTime(), rule, airCount, rigLink(), rigAddress, use24HourClock, due);
        nextAlertTime = isNaN(due) ? "" : AlertRule.minuteText(due, rule, use24HourClock);
        nextAlertCountdown = line.countdown;
        nextAlertLead = line.lead;
        nextAlert = AlertRule.nextAlertLine(line.lead, line.countdown);
    }

    // Tells when the next alert, due at `due`, comes, while the timer is armed.
    function showNextAlert(instant: date, rule: var, due: real) {
        if (onTheAir && timerActive) {
            showAirLine(instant, rule, due);
            return;
        }
        nextAlertTime = timerActive ? AlertRule.nextDueText(instant.getTime(), rule, use24HourClock, due) : "";
        const lead = AlertRule.nextAlertLead(nextAlertTime);
        nextAlertCountdown = lead === "" ? "" : AlertRule.countdownText(instant.getTime(), due);
        nextAlertLead = lead;
        nextAlert = AlertRule.nextAlertLine(lead, nextAlertCountdown);
    }

    // The texts that follow the settings, shown again at once when one changes rather than at
    // the next tick, for the time the last tick showed (the clock is read only by the tick).
    function showSettingsNow() {
        if (previousTick < 0)
            return;
        const shown = new Date(previousTick);
        otherTime = showBothTimes ? formatOtherTime(shown, useUtcTime, use24HourClock) : "";
        const rule = alertRule();
        showNextAlert(shown, rule, comingDue(previousTick, rule));
    }

    // The whole second an instant falls in, as the text `timerStart` keeps.
    function secondText(instant: real): string {
        return new Date(instant - instant % 1000).toISOString();
    }

    // Arms or disarms the timer. Arming starts the count of "FromStart" alerts, at the whole
    // second the button is pressed in.
    function toggleTimer() {
        if (!timerActive) {
            timerStart = secondText(currentTime().getTime());
            airCount = AlertRule.airIdentified(Date.parse(timerStart), false);
        }
        timerActive = !timerActive;
    }

    // Hours, minutes and seconds are those of the displayed clock: UTC or local.
    function tick(instant: date) {
        const utc = useUtcTime;
        const minutes = utc ? instant.getUTCMinutes() : instant.getMinutes();
        const seconds = utc ? instant.getUTCSeconds() : instant.getSeconds();
        time = formatTime(utc ? instant.getUTCHours() : instant.getHours(), minutes, seconds, use24HourClock);
        const now = instant.getTime();
        if (now < dateFrom || now >= dateUntil || utc !== dateInUtc)
            showDate(instant, utc);
        if (timerStart === "")
            timerStart = secondText(now);
        if (isNaN(airCount.lastId))
            airCount = AlertRule.airIdentified(now, rigKeyed());
        otherTime = showBothTimes ? formatOtherTime(instant, utc, use24HourClock) : "";
        const rule = alertRule();
        // Asked once a tick: for OnTheHour it is a search through the coming minutes.
        const coming = comingDue(now, rule);
        showNextAlert(instant, rule, coming);
        // An alert window still open does not hold a due time back: that alert is raised as well.
        const due = timerActive ? AlertRule.alertDue(now, previousTick, alertedDues, rule) : NaN;
        previousTick = now;
        if (!isNaN(due)) {
            alertedDues = AlertRule.rememberAlert(alertedDues, due, alertMemoryMs);
            lastAlertDue = due;
            // An alert is an ID point.
            if (onTheAir)
                airCount = AlertRule.airIdentified(due, rigKeyed());
            raiseAlert(leadSoundDue === due);
        } else {
            planLeadSound(instant, rule, coming);
        }
    }

    function createWindow(fileName: string): var {
        const component = Qt.createComponent(fileName);
        if (component.status !== Component.Ready)
            return null;
        return component.createObject(root);
    }

    // Where a window with this geometry and a frame with these margins opens: wholly on a screen.
    function placeOnScreen(geometry: rect, margins: var): rect {
        return placeWithin(geometry, margins, Screens.availableAreas); // qmllint disable unqualified
    }

    // The same within these available areas (the primary screen's first).
    function placeWithin(geometry: rect, margins: var, areas: var): rect {
        const placed = Placement.place(geometry, areas, margins);
        return Qt.rect(placed.x, placed.y, placed.width, placed.height);
    }

    // Brings a window, with a frame of these margins, wholly onto one of these areas, and returns
    // where it is then. One wholly on an area already is left alone; one that moves gets its new
    // geometry in one request, which leaves the bindings of its geometry in place.
    function fitWindow(window: var, margins: var, areas: var): rect {
        const current = Qt.rect(window.x, window.y, window.width, window.height);
        const placed = placeWithin(current, margins, areas);
        if (placed.x !== current.x || placed.y !== current.y || placed.width !== current.width || placed.height !== current.height)
            window.setGeometry(placed.x, placed.y, placed.width, placed.height);
        return placed;
    }

    // Brings the restored main window, with a frame of these margins, wholly onto a screen.
    function placeMainWindow(margins: var) {
        fitWindow(root, margins, Screens.availableAreas); // qmllint disable unqualified
    }

    // Whether a window's size is the user's and not one the desktop forced on it (its place is
    // then the user's as well, where the window system tells it), the window shown as `visibility`
    // says, in a frame of these margins (a frame Qt draws itself on Wayland included: there a
    // window given the whole screen is the screen less its frame).
    function sizeIsUsers(window: var, visibility: int, margins: var): bool {
        return Placement.sizeIsUsers(visibility === Window.Windowed, Qt.size(window.width + margins.left + margins.right, window.height + margins.top + margins.bottom), Qt.size(window.screen.width, window.screen.height));
    }

    // The main window's place and size, kept where they are the user's.
    function keepMainWindowGeometry() {
        if (!sizeIsUsers(root, visibility, Screens.frameMargins(root))) // qmllint disable unqualified
            return;
        mainWindowWidth = width;
        mainWindowHeight = height;
        if (!placesKnown)
            return;
        mainWindowX = x;
        mainWindowY = y;
    }

    // The geometry the next alert window opens at (and which is stored).
    function storeAlertGeometry(geometry: rect) {
        alertwindowPosX = geometry.x;
        alertwindowPosY = geometry.y;
        alertwindowHighX = geometry.width;
        alertwindowVertY = geometry.height;
    }

    // After a screen went or shrank (these are the available areas now): the main window, an open
    // alert window and the stored alert geometry that it left (partly) off every screen come
    // wholly onto one, so none waits for a restart and the settings file holds a place that can
    // be seen. An open alert window is what the stored geometry becomes on dismissal, so it is
    // stored at once, and its binding to the stored geometry keeps it where it is.
    function keepWindowsOnScreen(areas: var) {
        fitWindow(root, frameMargins, areas);
        if (!fitOpenAlertWindow(areas))
            storeAlertGeometry(placeWithin(Qt.rect(alertwindowPosX, alertwindowPosY, alertwindowHighX, alertwindowVertY), frameMargins, areas));
    }

    // Brings an open alert window, with its frame, wholly onto one of these areas, and stores
    // where it is then; returns whether one is open.
    function fitOpenAlertWindow(areas: var): bool {
        const open = alertActive && placesKnown ? alertWindow : null;
        if (open)
            storeAlertGeometry(fitWindow(open, frameMargins, areas));
        return open !== null;
    }

    function keepWindowsOnScreens() {
        keepWindowsOnScreen(Screens.availableAreas); // qmllint disable unqualified
    }

    // Opens an alert window at the stored geometry (brought wholly onto a screen), unless one is
    // open already. Returns the new window, or null.
    function openAlertWindow(): var {
        if (alertActive)
            return null;
        storeAlertGeometry(placeOnScreen(Qt.rect(alertwindowPosX, alertwindowPosY, alertwindowHighX, alertwindowVertY), frameMargins));
        // One still there is one that could not be shown (a shown one counts as open until
        // dismissed): it makes way for this one.
        if (alertWindow)
            alertWindow.discard();
        const window = createWindow("AlertWindow.qml");
        alertWindow = window;
        if (window)
            window.show();
        return window;
    }

    // Raises an alert. Its sound, unless it was started ahead of the minute, starts first (again,
    // where the last alert's still plays), and the window follows in the next turn of the event
    // loop, so building it does not hold the sound back. An alert window still open is the new
    // alert's window: it is renewed.
    function raiseAlert(soundStartedAhead: bool) {
        const soundNow = audioActive && !soundStartedAhead;
        leadSoundDue = -1;
        if (soundNow)
            SettingsManager.playSound(); // qmllint disable unqualified
        if (!visualActive)
            return;
        if (soundNow)
            Qt.callLater(showAlertWindow);
        else
            showAlertWindow();
    }

    // Shows the alert window: the one still open, renewed, or a new one.
    function showAlertWindow() {
        if (alertActive && alertWindow)
            alertWindow.renew();
        else
            openAlertWindow();
    }

    function displayAlertNow() {
        leadSoundTimer.stop();
        leadSoundDue = -1;
        SettingsManager.playSound(); // qmllint disable unqualified
        Qt.callLater(showAlertWindow);
    }

    // A copy of the clock with a settings file of its own may have stored the place of another
    // clock's main window: it opens cascaded from there, a title bar's height on, so both are
    // seen.
    function keepClearOfOtherClocks() {
        const others = Screens.otherClockWindows(); // qmllint disable unqualified
        if (others.length === 0)
            return;
        const stored = Qt.rect(x, y, width, height);
        const area = Placement.areaFor(stored, Screens.availableAreas); // qmllint disable unqualified
        const placed = Placement.cascade(stored, others, 30, area);
        x = placed.x;
        y = placed.y;
    }

    // Takes the main window's frame margins once the window manager has framed the window, and
    // brings its frame, and an open alert window's, wholly onto the screen where they are not.
    // Returns whether they are known.
    function takeFrameMargins(): bool {
        const margins = Screens.frameMargins(root); // qmllint disable unqualified
        if (margins.left === 0 && margins.top === 0 && margins.right === 0 && margins.bottom === 0)
            return false;
        if (margins.left !== frameMargins.left || margins.top !== frameMargins.top || margins.right !== frameMargins.right || margins.bottom !== frameMargins.bottom)
            frameMargins = margins;
        placeMainWindow(margins);
        // An alert window that opened before the window manager framed the main window was
        // placed without its frame, which may reach past the screen.
        fitOpenAlertWindow(Screens.availableAreas); // qmllint disable unqualified
        return true;
    }

    // The settings window, once closed, is kept hidden and shown again (see SettingsWindow).
    function openSettings() {
        if (settingsWindow) {
            settingsWindow.raise();
            settingsWindow.requestActivate();
            return;
        }
        if (closedSettingsWindow) {
            settingsWindow = closedSettingsWindow;
            closedSettingsWindow = null;
            settingsWindow.reopen();
            return;
        }
        const window = createWindow("SettingsWindow.qml");
        if (!window)
            return;
        settingsWindow = window;
        window.windowClosing.connect(() => {
                root.closedSettingsWindow = window;
                root.settingsWindow = null;
                // The keys come back here, not to an alert window the desktop would focus next.
                root.requestActivate();
            });
    }

    // Stored values the clock cannot use read as their defaults: a switch that is neither true nor
    // false, an alert window too small to show its texts.
    function keepUsableStoredValues() {
        const stored = {};
        for (const name in switchDefaults)
            stored[name] = mainWindowSettings.value(name);
        for (const name of StoredValues.unusableSwitches(stored, switchDefaults))
            root[name] = switchDefaults[name];
        alertMode = StoredValues.choice(mainWindowSettings.value("alertMode"), AlertRule.modes);
        // A start that is no instant is replaced by the first tick's second.
        timerStart = StoredValues.instantText(timerStart, "");
        const size = StoredValues.alertSize(Qt.size(alertwindowHighX, alertwindowVertY), alertLeastSize, alertDefaultSize);
        alertwindowHighX = size.width;
        alertwindowVertY = size.height;
    }

    // On a key missing from the file, Qt 6.4's settings element records every value at once, also
    // those it has not read yet, and writes that record half a second later: stored values read
    // after the missing key would be overwritten with their defaults. Changing a kept value back
    // and forth once everything is read makes each element record the values in use (here values
    // that nothing in this window follows, so nothing else is done twice).
    function refreshStoredSettings() {
        autoCloseEnabled = !autoCloseEnabled;
        autoCloseEnabled = !autoCloseEnabled;
        alertwindowPosX += 1;
        alertwindowPosX -= 1;
    }

    // Whenever the window becomes active, the keyboard focus is shown as after a Tab: on the
    // first control when the window opens, and where it was when another window (the settings
    // window, an alert, a dialog) closes.
    function showKeyboardFocus() {
        if (!active)
            return;
        if (!firstControlFocused) {
            firstControlFocused = true;
            if (!isControl(activeFocusItem))
                activate.forceActiveFocus();
        }
        if (isControl(activeFocusItem))
            showFocusOn(activeFocusItem);
    }

    function isControl(item: var): bool {
        return item !== null && item.focusReason !== undefined;
    }

    // The ring shows as after a Tab.
    function showFocusOn(control: var) {
        control.focusReason = Qt.TabFocusReason;
    }

    // What pressing the activate switch does, and while armed when the next alert comes.
    function activateDescription(armed: bool, nextTime: string): string {
        if (!armed)
            return qsTr("Press to arm the interval alert.");
        if (nextTime.length === 0)
            return qsTr("Press to disarm.");
        return qsTr("Next alert %1. T says the time left; press to disarm.").arg(nextTime);
    }

    // The activate button is a switch for screen readers, checked while the timer is armed.
    function describeTimerState() {
        if (activate.Accessible.checked !== timerActive)
            activate.Accessible.checked = timerActive;
    }

    // The timer repeats by itself, so a failure in a tick's work cannot stop the clock. While the
    // ticks come in time it runs on untouched; a tick that comes early or late re-arms it to line
    // the next tick up with the next second, and the tick after that sets it back to a second.
    function onTimerTick() {
        if (!timer1.running)
            timer1.start();
        const now = currentTime();
        const interval = tickInterval(now);
        if (interval !== 1000 || timer1.interval !== 1000) {
            timer1.interval = interval;
            timer1.restart();
        }
        tick(now);
    }

    x: 600
    y: 400
    width: 400
    height: 360
    // Down to half the natural size, the content scaled to fit.
    minimumWidth: Math.ceil(narrowestWidth / 2)
    minimumHeight: Math.ceil(layout.implicitHeight / 2) + 2 * layout.anchors.topMargin
    title: "Tavrel"
    // Shown once its stored place is set (at the end of Component.onCompleted): some window
    // managers (Weston's XWayland one) place a window only where it is first mapped.
    visible: false
    // The activation comes before the focus is given back to the window's control.
    onActiveChanged: focusShower.restart()
    onTimerActiveChanged: {
        describeTimerState();
        showSettingsNow();
        if (!timerActive)
            cancelLeadSound();
    }
    onAlertModeChanged: showSettingsNow()
    onRigAddressChanged: showSettingsNow()
    onTimerMinutesChanged: showSettingsNow()
    onTimerStartChanged: showSettingsNow()
    onUseUtcTimeChanged: showSettingsNow()
    onUse24HourClockChanged: showSettingsNow()
    onShowBothTimesChanged: showSettingsNow()
    onXChanged: keepMainWindowGeometry()
    onYChanged: keepMainWindowGeometry()
    onWidthChanged: keepMainWindowGeometry()
    onHeightChanged: keepMainWindowGeometry()
    onAudioActiveChanged: {
        if (!audioActive)
            cancelLeadSound();
    }
    Component.onCompleted: {
        keepUsableStoredValues();
        refreshStoredSettings();
        setGeometry(mainWindowX, mainWindowY, mainWindowWidth, mainWindowHeight);
        keepClearOfOtherClocks();
        placeMainWindow(frameMargins);
        visible = true;
        onTimerTick();
    }

    // The window manager frames a window some time after it is shown, and says nothing to Qt
    // about it: look for the frame for a while (windows without a frame never get one). A busy
    // window manager may still carry out the clock's earlier requests for the window's place after
    // it has framed it, so the probe runs on, keeping the frame on the screen, until the frame and
    // the window's place have held for two seconds.
    Timer {
        id: frameProbe

        property int probes: 0
        property int steadyProbes: 0
        property string lastSeen: ""

        interval: 100
        repeat: true
        running: root.visible && frameProbe.steadyProbes < 20 && frameProbe.probes < 100
        onTriggered: {
            frameProbe.probes += 1;
            const framed = root.takeFrameMargins();
            const seen = JSON.stringify([root.frameMargins, root.x, root.y, root.width, root.height]);
            frameProbe.steadyProbes = framed && seen === frameProbe.lastSeen ? frameProbe.steadyProbes + 1 : 0;
            frameProbe.lastSeen = seen;
        }
    }

    // A screen that goes or shrinks takes the windows on it along with it: they come back once
    // the screens have settled (a change comes as several signals, taken up together in the
    // next turn of the event loop).
    Connections {
        function onAvailableAreasChanged() {
            screensSettle.restart();
        }

        target: Screens // qmllint disable unqualified
    }

    Timer {
        id: screensSettle

        interval: 0
        onTriggered: root.keepWindowsOnScreens()
    }

    IniSettings {
        id: mainWindowSettings

        property alias mainWindowX: root.mainWindowX
        property alias mainWindowY: root.mainWindowY
        property alias mainWindowWidth: root.mainWindowWidth
        property alias mainWindowHeight: root.mainWindowHeight
        property alias timerActive: root.timerActive
        property alias visualActive: root.visualActive
        property alias audioActive: root.audioActive
        property alias use24HourClock: root.use24HourClock
        property alias useUtcTime: root.useUtcTime
        property alias timerMinutes: root.timerMinutes
        property alias autoCloseEnabled: root.autoCloseEnabled
        property alias alertMode: root.alertMode
        property alias rigAddress: root.rigAddress
        property alias timerStart: root.timerStart
        property alias showBothTimes: root.showBothTimes

        category: "MainWindow"
    }

    IniSettings {
        property alias alertwindowPosX: root.alertwindowPosX
        property alias alertwindowPosY: root.alertwindowPosY
        property alias alertwindowHighX: root.alertwindowHighX
        property alias alertwindowVertY: root.alertwindowVertY

        category: "AlertWindow"
    }

    // The alert window's texts at the smallest size they shrink to.
    TextMetrics {
        id: alertTitleMetrics

        text: qsTr("Time to ID!")
        font.pixelSize: 10
        font.bold: true
    }

    TextMetrics {
        id: alertHintMetrics

        text: qsTr("Click anywhere to dismiss!")
        font.pixelSize: 10
        font.bold: true
    }

    // Ctrl+Q quits, as closing the window does. Written out rather than as the standard key for
    // quitting, which the Windows key bindings (and platforms without a theme) leave empty.
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: root.close()
    }

    // Speaks the next-alert line on request; outside the layout, as it shows (undrawn) to speak.
    Announcer {
        id: announcer
    }

    // One key speaks the next-alert line through the screen reader, while armed.
    Shortcut {
        sequence: "T"
        enabled: root.timerActive
        onActivated: root.sayNextAlert()
    }

    // One key says "I have just identified" while an "On the Air" count runs.
    Shortcut {
        sequence: "I"
        enabled: root.onTheAir && root.timerActive
        onActivated: root.identified()
    }

    // The rig is asked only while an "On the Air" count runs.
    Binding {
        target: Rig // qmllint disable unqualified
        property: "enabled"
        value: root.onTheAir && root.timerActive
    }

    Binding {
        target: Rig // qmllint disable unqualified
        property: "address"
        value: root.rigAddress
    }

    Connections {
        function onLinkChanged() {
            root.followRig();
        }

        target: Rig // qmllint disable unqualified
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0.71
                color: "#000000"
            }
            GradientStop {
                position: 0.95
                color: "#d3d3d3"
            }
        }
    }

    ColumnLayout {
        id: layout

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 10
        spacing: 10
        scale: root.contentScale
        transformOrigin: Item.Top

        RowLayout {
            Layout.alignment: Qt.AlignHCenter

            // The time takes the room of its text at full size, as a label that shrinks its text
            // to fit does. The layout sees only this room, which changes only with the width the
            // time needs, not the label, whose text changes every second.
            Item {
                Layout.maximumWidth: root.contentWidth - 20
                implicitWidth: timeLabel.fullWidth
                implicitHeight: Math.ceil(timeLabel.fullHeight)

                FittedLabel {
                    id: timeLabel

                    objectName: "timeLabel"
                    anchors.fill: parent
                    room: root.contentWidth - 20
                    largestPixelSize: 60
                    smallestPixelSize: 10
                    text: root.time
                    color: "#fe4b17"
                    font.bold: true
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter

            Label {
                id: utcIndicator

                objectName: "utcIndicator"
                text: root.useUtcTime ? qsTr("Universal Time") : qsTr("Local Time")
                // Set, as on every text (see FittedLabel).
                horizontalAlignment: Text.AlignLeft
                color: "#fe4b17"
                font.pixelSize: 25
                font.bold: true
            }
        }

        // The other zone's time, while both are shown; made only then, as a label loads its font
        // even while hidden.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            visible: root.showBothTimes

            Loader {
                objectName: "otherTimeLoader"
                Layout.maximumWidth: root.contentWidth - 20
                active: root.showBothTimes

                // Qt 6.4's qmllint finds no ids of the document inside a component of it.
                sourceComponent: FittedLabel {
                    objectName: "otherTimeLabel"
                    room: root.contentWidth - 20 // qmllint disable unqualified
                    largestPixelSize: 20
                    smallestPixelSize: 10
                    text: root.otherTime // qmllint disable unqualified
                    color: "#fe4b17"
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter

            // Long dates of some locales are wider than the window: they shrink to fit, in the
            // room of their text at full size, as the time does.
            Item {
                Layout.maximumWidth: root.contentWidth - 20
                implicitWidth: dateLabel.fullWidth
                implicitHeight: Math.ceil(dateLabel.fullHeight)

                FittedLabel {
                    id: dateLabel

                    objectName: "dateLabel"
                    anchors.fill: parent
                    room: root.contentWidth - 20
                    largestPixelSize: 30
                    smallestPixelSize: 10
                    text: root.date
                    color: "yellow"
                    // Said as one utterance: a space after the day's full stop ("3. Januar") would
                    // end a sentence for the speech synthesiser, a no-break space does not.
                    Accessible.name: root.date.replace(/\. /g, ".\u00a0")
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter

            Button {
                id: activate

                objectName: "activate"
                text: root.timerActive ? qsTr("Timer Active") : qsTr("Activate Timer")
                font.pixelSize: 25
                hoverEnabled: false
                // Qt 6.4 gives a button the check box role only when it is checkable. A click then
                // checks it by itself, which is undone at once; the click handler arms the timer.
                checkable: true
                // Named as the eye reads it; its state says whether the timer is armed, and its
                // description what pressing it does and, while armed, when the next alert comes
                // (the time left is the T key's, which says it on request).
                Accessible.name: text
                Accessible.description: root.activateDescription(root.timerActive, root.nextAlertTime)
                // A screen reader's press or toggle is a click.
                Accessible.onPressAction: clicked()
                Accessible.onToggleAction: clicked()
                Accessible.onCheckedChanged: root.describeTimerState()
                Component.onCompleted: root.describeTimerState()
                onToggled: checked = false
                // Return and keypad Enter press the button as Space does.
                Keys.onReturnPressed: event => {
                    if (!event.isAutoRepeat)
                        clicked();
                }
                Keys.onEnterPressed: event => {
                    if (!event.isAutoRepeat)
                        clicked();
                }
                onClicked: root.toggleTimer()

                background: Rectangle {
                    implicitWidth: 200
                    implicitHeight: 40
                    color: root.timerActive ? "#00b200" : "#fe5602"
                    border.color: "lightgray"
                    border.width: 5
                    radius: width / 4
                }

                FocusRing {
                    controlRadius: activate.width / 4
                    visible: activate.visualFocus
                }
            }
        }

        // When the next alert comes, while armed: between the activate button and "Settings",
        // in room kept for it also while disarmed, so every other control keeps its place. Read
        // from across a desk: as large as the zone's label where it fits.
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitHeight: root.lineRoom - 2 * layout.spacing

            // Its words are laid out again only when the next alert changes, the countdown each
            // second; both at the size the whole line fits the window at.
            Row {
                id: nextAlertLabel

                readonly property string text: root.nextAlert

                objectName: "nextAlertLabel"
                anchors.centerIn: parent
                height: root.lineRoom
                visible: root.timerActive
                Accessible.role: Accessible.StaticText
                Accessible.name: AlertRule.spokenLine(text)

                FittedLabel {
                    id: nextAlertWords

                    height: parent.height
                    room: root.contentWidth - 20
                    largestPixelSize: 25
                    smallestPixelSize: 8
                    text: root.nextAlertLead
                    measuredText: root.nextAlert
                    color: "lightgreen"
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }

                Text {
                    height: parent.height
                    text: " " + root.nextAlertCountdown
                    // Set, as on every text (see FittedLabel).
                    horizontalAlignment: Text.AlignLeft
                    color: "lightgreen"
                    font: nextAlertWords.font
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignTop | Qt.AlignHCenter

            BlueButton {
                id: menu

                text: qsTr("Settings")
                onClicked: root.openSettings()
            }
        }

        Item {
        }

        RowLayout {
            id: displayAlertRow

            Layout.alignment: Qt.AlignTop | Qt.AlignHCenter
            spacing: 10

            BlueButton {
                id: displayAlert

                text: qsTr("Display Alert")
                onClicked: root.displayAlertNow()
            }

            // While counting "On the Air": the station has just given its call sign.
            BlueButton {
                id: identifiedButton

                objectName: "identifiedButton"
                visible: root.onTheAir
                enabled: root.timerActive
                text: qsTr("Identified")
                Accessible.description: qsTr("Restart the count to the next ID (key I)")
                onClicked: root.identified()
            }
        }

        // Made only when shown; a screen reader reads it with the window's other text.
        Loader {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.contentWidth - 20
            active: root.unguarded
            visible: active

            sourceComponent: Label {
                objectName: "unguardedLine"
                width: Math.min(implicitWidth, root.contentWidth - 20) // qmllint disable unqualified
                text: qsTr("Another clock's lock could not be checked; this clock runs unguarded.")
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                // Black, as it stands on the light end of the background.
                color: "#000000"
                font.pixelSize: 13
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Timer {
            id: leadSoundTimer

            // The due instant (ms from the epoch) whose sound this timer starts.
            property real due: -1

            objectName: "leadSoundTimer"
            onTriggered: root.startLeadSound(root.currentTime(), due)
        }

        Timer {
            id: focusShower

            interval: 0
            onTriggered: root.showKeyboardFocus()
        }

        Timer {
            id: timer1

            interval: 1000
            repeat: true
            onTriggered: root.onTimerTick()
        }
    }
}

// Tests of the alert window and of how the main window opens it and places windows on the screens.
import QtQuick
import QtTest
import QtMultimedia
import ovrin.lumetra

TestCase {
    id: testCase

    property var main: null
    // An alert window made here rather than by the main window finds the main window under the
    // name it knows it by.
    readonly property var root: main

    SoundService {
        id: sound
        testCase: testCase
    }

    function openAlert(): var {
        const window = main.openAlertWindow();
        verify(window, "an alert window opens");
        waitForRendering(window.contentItem);
        return window;
    }

    // Moves and resizes a window as the user would, and waits until the platform has done it.
    function setGeometry(window: var, geometry: rect) {
        const pending = {};
        const names = ["x", "y", "width", "height"];
        names.filter(name => window[name] !== geometry[name]).forEach(name => pending[name] = true);
        const handlers = names.map(name => () => delete pending[name]);
        names.forEach((name, i) => window[name + "Changed"].connect(handlers[i]));
        window.setGeometry(geometry.x, geometry.y, geometry.width, geometry.height);
        tryVerify(() => Object.keys(pending).length === 0, 5000, "the window has its new geometry");
        names.forEach((name, i) => window[name + "Changed"].disconnect(handlers[i]));
        compare(Qt.rect(window.x, window.y, window.width, window.height), geometry);
    }

    function alertWindow(): var {
        return findChild(main, "alertwindow");
    }

    function waitUntilReleased() {
        tryVerify(() => alertWindow() === null, 5000, "the hidden alert window is released");
    }

    // Closes the main window and opens a new one, which restores what the old one stored.
    function reopenMain() {
        const old = main;
        let gone = false;
        old.Component.destruction.connect(() => gone = true);
        main = null;
        old.destroy();
        tryVerify(() => gone, 5000, "the old main window is gone");
        main = createTemporaryObject(mainComponent, testCase);
        verify(main);
    }

    function init() {
        main = createTemporaryObject(mainComponent, testCase);
        verify(main);
        main.timerActive = false;
        main.autoCloseEnabled = true;
        main.visualActive = true;
        main.audioActive = true;
        main.alertwindowPosX = 200;
        main.alertwindowPosY = 200;
        main.alertwindowHighX = 400;
        main.alertwindowVertY = 300;
        SettingsManager.stopSound();
    }

    function cleanup() {
        const window = alertWindow();
        if (window)
            window.exit();
        waitUntilReleased();
    }

    function test_opens_as_the_active_alert() {
        main.alertwindowPosX = 30;
        main.alertwindowPosY = 40;
        main.alertwindowHighX = 350;
        main.alertwindowVertY = 250;
        const window = openAlert();
        compare(main.alertActive, true);
        compare(window.visible, true);
        compare(window.title, "Time to ID!");
        verify(Qt.colorEqual(window.color, "yellow"));
        compare(window.flags, Qt.Window | Qt.WindowTitleHint | Qt.WindowSystemMenuHint | Qt.WindowStaysOnTopHint);
        compare(Qt.rect(window.x, window.y, window.width, window.height), Qt.rect(30, 40, 350, 250));
        verify(window.transientParent === main, "the main window is the alert window's parent");
    }

    // An alert window that never gets on the screen stops counting as the open alert, so the next
    // minute alerts; the new window takes its place, and the first alert's sound plays on.
    function test_window_never_shown_does_not_block_the_next_minute() {
        const component = Qt.createComponent("qrc:/qt/qml/ovrin/lumetra/AlertWindow.qml");
        compare(component.status, Component.Ready);
        const unseen = component.createObject(main, {
                "visible": false,
                "showTimeout": 300
            });
        verify(unseen);
        unseen.objectName = "unseen alert";
        main.alertWindow = unseen;
        SettingsManager.playSound();
        compare(main.alertActive, true, "a new window counts as open at once");
        ignoreWarning(new RegExp("could not be shown within 300 ms"));
        tryCompare(main, "alertActive", false, 3000);
        compare(unseen.shown, false);
        const plays = sound.settledPlayer().plays;
        compare(sound.player().playbackState, MediaPlayer.PlayingState);
        main.timerActive = true;
        main.timerMinutes = 1;
        main.audioActive = false;
        main.tick(new Date(2026, 11, 18, 10, 15, 0, 5));
        tryVerify(() => findChild(main, "unseen alert") === null, 5000, "the unseen window makes way");
        tryVerify(() => alertWindow() !== null, 5000, "the minute opens an alert window");
        const window = alertWindow();
        compare(main.alertActive, true);
        compare(main.alertWindow, window);
        tryCompare(window, "shown", true);
        compare(sound.settledPlayer().plays, plays);
        compare(sound.player().playbackState, MediaPlayer.PlayingState, "the first alert's sound plays on");
        wait(400);
        compare(main.alertActive, true, "a shown window counts as open until dismissed");
        window.exit();
        compare(main.alertActive, false);
        compare(main.alertWindow, null);
    }

    function test_cleanup_hands_back_geometry_and_stops_the_sound() {
        const window = openAlert();
        setGeometry(window, Qt.rect(123, 77, 321, 222));
        SettingsManager.playSound();
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        window.cleanup();
        compare(main.alertActive, false);
        compare(Qt.rect(main.alertwindowPosX, main.alertwindowPosY, main.alertwindowHighX, main.alertwindowVertY), Qt.rect(123, 77, 321, 222));
        compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState);
        compare(window.visible, true, "cleanup alone leaves the window open");

        // A second run (as after exit(), when hiding runs it again) changes nothing.
        const changes = [];
        const names = ["alertActive", "alertwindowPosX", "alertwindowPosY", "alertwindowHighX", "alertwindowVertY"];
        const handlers = names.map(name => () => changes.push(name));
        names.forEach((name, i) => main[name + "Changed"].connect(handlers[i]));
        window.cleanup();
        names.forEach((name, i) => main[name + "Changed"].disconnect(handlers[i]));
        compare(changes, []);
        compare(Qt.rect(main.alertwindowPosX, main.alertwindowPosY, main.alertwindowHighX, main.alertwindowVertY), Qt.rect(123, 77, 321, 222));
    }

    function test_auto_close_timer_data() {
        return [{
                "tag": "on at opening",
                "atOpening": true,
                "switchedTo": undefined,
                "running": true
            }, {
                "tag": "off at opening",
                "atOpening": false,
                "switchedTo": undefined,
                "running": false
            }, {
                "tag": "switched on while open",
                "atOpening": false,
                "switchedTo": true,
                "running": true
            }, {
                "tag": "switched off while open",
                "atOpening": true,
                "switchedTo": false,
                "running": false
            }];
    }

    function test_auto_close_timer(data) {
        main.autoCloseEnabled = data.atOpening;
        const window = openAlert();
        const timer = findChild(window, "timer2");
        verify(timer);
        compare(timer.interval, 10000);
        compare(timer.repeat, false);
        if (data.switchedTo !== undefined)
            main.autoCloseEnabled = data.switchedTo;
        compare(timer.running, data.running);
        wait(50);
        compare(window.visible, true, "the countdown has not run out yet");
    }

    // A size the desktop forces on the alert window (maximised, full screen, the whole screen) is
    // not the user's: the stored geometry stays as it was, and so does its place.
    function test_forced_size_not_kept_data() {
        return [{
                "tag": "full screen",
                "how": "fullscreen"
            }, {
                "tag": "maximised",
                "how": "maximised"
            }, {
                "tag": "the whole screen",
                "how": "screen"
            }];
    }

    function test_forced_size_not_kept(data) {
        const window = openAlert();
        setGeometry(window, Qt.rect(61, 52, 410, 290));
        if (data.how === "fullscreen")
            window.showFullScreen();
        else if (data.how === "maximised")
            window.showMaximized();
        else
            window.setGeometry(window.screen.virtualX, window.screen.virtualY, window.screen.width, window.screen.height);
        tryVerify(() => window.width >= window.screen.width || window.visibility !== Window.Windowed, 5000, "the window is " + data.tag);
        const before = Qt.rect(main.alertwindowPosX, main.alertwindowPosY, main.alertwindowHighX, main.alertwindowVertY);
        window.exit();
        tryCompare(main, "alertActive", false);
        compare(Qt.rect(main.alertwindowPosX, main.alertwindowPosY, main.alertwindowHighX, main.alertwindowVertY), before);
        compare(before, Qt.rect(200, 200, 400, 300), "the geometry stored before the alert opened");
    }

    // Every way out has the same effect: alert cleared, geometry handed back, sound stopped, the
    // window hidden and released.
    function test_dismissal_data() {
        return [{
                "tag": "click in the middle",
                "how": "click",
                "at": 0.5
            }, {
                "tag": "click near a corner",
                "how": "click",
                "at": 0.02
            }, {
                "tag": "close button",
                "how": "close"
            }, {
                "tag": "auto-close timer",
                "how": "timer"
            }, {
                "tag": "exit()",
                "how": "exit"
            }];
    }

    function test_dismissal(data) {
        const window = openAlert();
        setGeometry(window, Qt.rect(61, 52, 410, 290));
        SettingsManager.playSound();
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        alertChanges.target = main;
        alertChanges.clear();
        if (data.how === "click")
            mouseClick(window.contentItem, window.width * data.at, window.height * data.at);
        else if (data.how === "close")
            window.close();
        else if (data.how === "timer")
            findChild(window, "timer2").triggered();
        else
            window.exit();
        // The close button's request reaches the window through the event loop.
        tryCompare(main, "alertActive", false);
        compare(alertChanges.count, 1);
        compare(Qt.rect(main.alertwindowPosX, main.alertwindowPosY, main.alertwindowHighX, main.alertwindowVertY), Qt.rect(61, 52, 410, 290));
        compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState);
        waitUntilReleased();
        compare(alertChanges.count, 1, "cleaning up again on hiding changes nothing");
        compare(Qt.rect(main.alertwindowPosX, main.alertwindowPosY, main.alertwindowHighX, main.alertwindowVertY), Qt.rect(61, 52, 410, 290));

        // The next alert is a new window, at the place the last one was left.
        const next = openAlert();
        compare(Qt.rect(next.x, next.y, next.width, next.height), Qt.rect(61, 52, 410, 290));
    }

    // While an alert window is open, no way of raising an alert opens another; "Display Alert"
    // still restarts the sound.
    function test_no_second_window_data() {
        return [{
                "tag": "Display Alert",
                "raise": () => testCase.main.displayAlertNow(),
                "sounds": true
            }, {
                "tag": "interval alert",
                "raise": () => testCase.main.raiseAlert(),
                "sounds": true
            }];
    }

    function test_no_second_window(data) {
        const first = openAlert();
        first.objectName = "first alert";
        compare(main.openAlertWindow(), null);
        compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState);
        data.raise();
        // A window would follow its sound in the next turn of the event loop.
        wait(50);
        compare(alertWindow(), null, "no second alert window");
        compare(main.alertActive, true);
        if (data.sounds)
            tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        first.exit();
        tryVerify(() => findChild(main, "first alert") === null);
    }

    // Replaces the main window by one whose clock stands at `main.now`, armed at every minute.
    function useClockedMain(autoClose: bool) {
        const old = main;
        let gone = false;
        old.Component.destruction.connect(() => gone = true);
        main = null;
        old.destroy();
        tryVerify(() => gone, 5000, "the old main window is gone");
        main = createTemporaryObject(clockedMain, testCase, {
                "now": new Date(2026, 11, 18, 9, 59, 50).getTime()
            });
        verify(main);
        main.autoCloseEnabled = autoClose;
        main.visualActive = true;
        main.audioActive = true;
        main.useUtcTime = false;
        main.use24HourClock = false;
        main.alertMode = "OnTheHour";
        main.timerMinutes = 1;
        main.timerActive = true;
    }

    // Moves the clocked main window's clock to this time of 2026-12-18 and ticks there.
    function tickAt(hours: int, minutes: int, seconds: int, ms: int) {
        main.now = new Date(2026, 11, 18, hours, minutes, seconds, ms).getTime();
        main.tick(new Date(main.now));
        // The window follows the sound in the next turn of the event loop.
        wait(0);
    }

    // Due times that come while an alert window is open alert as well, however the window came:
    // each starts the sound again and renews the window, which stays the one alert window; the
    // next-alert line goes on to the minute after.
    function test_due_times_while_open_data() {
        const open = {
            "by a due minute": () => testCase.tickAt(10, 0, 0, 5),
            "by Display Alert": () => testCase.main.displayAlertNow()
        };
        return [{
                "tag": "left open by hand over two more due minutes",
                "autoClose": false,
                "from": [9, 59, 55],
                "open": open["by a due minute"],
                "burst": 0,
                "ticks": [[10, 0, 30], [10, 1, 0], [10, 1, 30], [10, 2, 0], [10, 2, 1]],
                "dues": ["10:1", "10:2"]
            }, {
                "tag": "Display Alert 5 s before a due minute",
                "autoClose": true,
                "from": [10, 0, 55],
                "open": open["by Display Alert"],
                "burst": 0,
                "ticks": [[10, 0, 56], [10, 0, 59], [10, 1, 0], [10, 1, 1]],
                "dues": ["10:1"]
            }, {
                "tag": "a burst of Display Alert clicks across a due minute",
                "autoClose": true,
                "from": [10, 0, 55],
                "open": open["by Display Alert"],
                "burst": 50,
                "ticks": [[10, 0, 59], [10, 1, 0], [10, 1, 1], [10, 1, 2]],
                "dues": ["10:1"]
            }];
    }

    function test_due_times_while_open(data) {
        useClockedMain(data.autoClose);
        tickAt(data.from[0], data.from[1], data.from[2], 5);
        data.open();
        tryVerify(() => alertWindow() !== null, 5000, "an alert window opens");
        const window = alertWindow();
        window.objectName = "the first alert";
        waitForRendering(window.contentItem);
        const alerted = [];
        for (const at of data.ticks) {
            for (let i = 0; i < data.burst; ++i)
                main.displayAlertNow();
            const before = main.lastAlertDue;
            const plays = sound.settledPlayer().plays;
            tickAt(at[0], at[1], at[2], 5);
            if (main.lastAlertDue === before)
                continue;
            const due = new Date(main.lastAlertDue);
            alerted.push(due.getHours() + ":" + due.getMinutes());
            verify(sound.settledPlayer().plays > plays, "the sound starts again at " + at.join(":"));
            // Qt 6.8's player reports the play once it has loaded the sound on its own thread.
            tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState, 5000);
            verify(findChild(main, "the first alert") === window && window.visible, "the alert window stays open at " + at.join(":"));
            compare(alertWindow(), null, "no second alert window");
            compare(main.alertActive, true);
        }
        compare(alerted, data.dues);
        const last = data.ticks[data.ticks.length - 1];
        compare(main.nextAlertTime, "10:" + String(last[1] + 1).padStart(2, "0") + " AM");
        window.exit();
        tryCompare(main, "alertActive", false);
    }

    // A window renewed by a due time stays open its full auto-close time from then.
    function test_renewed_window_stays_its_full_time() {
        useClockedMain(true);
        tickAt(10, 0, 55, 5);
        main.displayAlertNow();
        tryVerify(() => alertWindow() !== null, 5000, "an alert window opens");
        const window = alertWindow();
        const autoCloseMs = 4000;
        const autoClose = findChild(window, "timer2");
        autoClose.interval = autoCloseMs;
        autoClose.restart();
        waitForRendering(window.contentItem);
        wait(1000);
        verify(window.visible, "the window is open when the minute comes");
        const renewedAt = Date.now();
        tickAt(10, 1, 0, 5);
        compare(new Date(main.lastAlertDue).getMinutes(), 1);
        tryCompare(main, "alertActive", false, 10000);
        // A coarse timer may fire up to 5 % early; without the renewal it would close 1 s early.
        const openFor = Date.now() - renewedAt;
        verify(openFor >= 0.9 * autoCloseMs, "closed " + openFor + " ms after the due minute");
    }

    function test_raising_an_alert_data() {
        return [{
                "tag": "interval alert, window and sound",
                "displayNow": false,
                "visual": true,
                "audio": true,
                "window": true,
                "sound": true
            }, {
                "tag": "interval alert, window only",
                "displayNow": false,
                "visual": true,
                "audio": false,
                "window": true,
                "sound": false
            }, {
                "tag": "interval alert, sound only",
                "displayNow": false,
                "visual": false,
                "audio": true,
                "window": false,
                "sound": true
            }, {
                "tag": "Display Alert with both switched off",
                "displayNow": true,
                "visual": false,
                "audio": false,
                "window": true,
                "sound": true
            }];
    }

    function test_raising_an_alert(data) {
        main.visualActive = data.visual;
        main.audioActive = data.audio;
        if (data.displayNow)
            main.displayAlertNow();
        else
            main.raiseAlert();
        // The window follows its sound in the next turn of the event loop.
        if (data.window)
            tryVerify(() => alertWindow() !== null);
        else
            wait(50);
        const window = alertWindow();
        compare(window !== null, data.window);
        compare(main.alertActive, data.window);
        if (data.window)
            verify(window.transientParent === main);
        if (data.sound)
            tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        else
            compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState);
    }

    // The real screens: one of the offscreen platform's. (The rule itself: tst_placement.qml.)
    function test_alert_stored_off_screen_opens_wholly_on_it() {
        const screen = Application.screens[0];
        main.alertwindowPosX = screen.virtualX + screen.width + 500;
        main.alertwindowPosY = 100;
        main.alertwindowHighX = 300;
        main.alertwindowVertY = screen.height + 1000;
        const window = openAlert();
        const expected = Qt.rect(screen.virtualX + screen.width - 300, screen.virtualY, 300, screen.height);
        compare(Qt.rect(main.alertwindowPosX, main.alertwindowPosY, main.alertwindowHighX, main.alertwindowVertY), expected);
        compare([window.x, window.width, window.height], [expected.x, expected.width, expected.height]);
        // The platform may nudge it down by its frame's top, which would lie off the screen.
        verify(window.y >= expected.y && window.y <= expected.y + 30, "at the top of the screen, y " + window.y);
    }

    function test_main_window_restored_off_screen_comes_back() {
        const screen = Application.screens[0];
        main.x = screen.virtualX + screen.width + 100;
        main.y = screen.virtualY + 50;
        main.width = 420;
        main.height = 380;
        reopenMain();
        const expected = Qt.rect(screen.virtualX + screen.width - 420, screen.virtualY + 50, 420, 380);
        compare(Qt.rect(main.x, main.y, main.width, main.height), expected);

        // A restored geometry wholly on the screen is kept as it was.
        main.x = screen.virtualX + 10;
        main.y = screen.virtualY + 20;
        reopenMain();
        compare(Qt.rect(main.x, main.y, main.width, main.height), Qt.rect(screen.virtualX + 10, screen.virtualY + 20, 420, 380));
    }

    name: "AlertWindow"
    when: windowShown

    Component {
        id: mainComponent

        Main {
        }
    }

    // A main window whose clock stands at `now`, so only the test moves it.
    Component {
        id: clockedMain

        Main {
            property real now: 0

            function currentTime(): date {
                return new Date(now);
            }
        }
    }

    SignalSpy {
        id: alertChanges

        signalName: "alertActiveChanged"
    }
}

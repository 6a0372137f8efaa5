// The windows on two screens side by side: a primary 1920x1080 and a 1366x768 to its right, as
// two-screens.json gives them to the offscreen platform. Run on its own with that platform
// configuration (its name keeps it out of the run of every tst_ file).
import QtQuick
import QtTest
import ovrin.lumetra

TestCase {
    id: testCase

    property var main: null

    function geometry(window: var): rect {
        return Qt.rect(window.x, window.y, window.width, window.height);
    }

    // A new main window that restores this geometry, as after a restart.
    function openMain(stored: rect) {
        if (main) {
            const old = main;
            let gone = false;
            old.Component.destruction.connect(() => gone = true);
            main = null;
            old.destroy();
            tryVerify(() => gone, 5000, "the old main window is gone");
        }
        const probe = createTemporaryObject(mainComponent, testCase);
        probe.x = stored.x;
        probe.y = stored.y;
        probe.width = stored.width;
        probe.height = stored.height;
        let gone = false;
        probe.Component.destruction.connect(() => gone = true);
        probe.destroy();
        tryVerify(() => gone, 5000, "the storing main window is gone");
        main = createTemporaryObject(mainComponent, testCase);
        verify(main);
    }

    function initTestCase() {
        compare(Application.screens.length, 2, "the offscreen platform reports the two screens");
        compare(Qt.rect(Application.screens[1].virtualX, Application.screens[1].virtualY, Application.screens[1].width, Application.screens[1].height), Qt.rect(1920, 0, 1366, 768));
    }

    function cleanup() {
        if (main && main.settingsWindow)
            main.settingsWindow.close();
        const alert = main ? findChild(main, "alertwindow") : null;
        if (alert)
            alert.exit();
    }

    function test_main_window_data() {
        return [{
                "tag": "wholly on the second screen: kept",
                "stored": Qt.rect(2500, 200, 400, 360),
                "placed": Qt.rect(2500, 200, 400, 360)
            }, {
                "tag": "past the second screen's right edge",
                "stored": Qt.rect(3100, 100, 400, 360),
                "placed": Qt.rect(2886, 100, 400, 360)
            }, {
                "tag": "below the second screen's bottom, mostly on it",
                "stored": Qt.rect(2000, 600, 400, 360),
                "placed": Qt.rect(2000, 408, 400, 360)
            }, {
                "tag": "on a screen that is gone",
                "stored": Qt.rect(4000, 300, 400, 360),
                "placed": Qt.rect(1520, 300, 400, 360)
            }];
    }

    function test_main_window(data) {
        openMain(data.stored);
        compare(geometry(main), data.placed);
    }

    function test_settings_window_follows_the_main_window_within_the_screen() {
        openMain(Qt.rect(2800, 300, 400, 360));
        main.openSettings();
        const settings = main.settingsWindow;
        verify(settings);
        // Main + 150 would reach x 3350 and y 810, past the second screen.
        compare(geometry(settings), Qt.rect(2886, 408, 400, 360));
        main.x = 2000;
        main.y = 100;
        tryCompare(settings, "x", 2150);
        tryCompare(settings, "y", 250);
        // Across to the primary screen, it follows there.
        main.x = 1000;
        main.y = 900;
        tryCompare(settings, "x", 1150);
        tryCompare(settings, "y", 720);
    }

    function test_alert_window_data() {
        return [{
                "tag": "on the second screen: kept",
                "stored": Qt.rect(2200, 300, 400, 300),
                "placed": Qt.rect(2200, 300, 400, 300)
            }, {
                "tag": "a strip on the second screen: moved onto it",
                "stored": Qt.rect(3200, 700, 400, 300),
                "placed": Qt.rect(2886, 468, 400, 300)
            }, {
                "tag": "on a screen that is gone",
                "stored": Qt.rect(5000, 900, 400, 300),
                "placed": Qt.rect(1520, 780, 400, 300)
            }];
    }

    function test_alert_window(data) {
        openMain(Qt.rect(100, 100, 400, 360));
        main.alertwindowPosX = data.stored.x;
        main.alertwindowPosY = data.stored.y;
        main.alertwindowHighX = data.stored.width;
        main.alertwindowVertY = data.stored.height;
        const alert = main.openAlertWindow();
        verify(alert);
        compare(geometry(alert), data.placed);
    }

    // The available areas as they are left when a screen goes or shrinks, given to the function
    // that takes up the change (the offscreen platform cannot take a screen away). The main window
    // and the stored alert geometry are where a restart would restore them from.
    function test_screen_gone_data() {
        const primary = Qt.rect(0, 0, 1920, 1080);
        const none = {
            "left": 0,
            "top": 0,
            "right": 0,
            "bottom": 0
        };
        const framed = {
            "left": 2,
            "top": 24,
            "right": 2,
            "bottom": 4
        };
        return [{
                "tag": "the second screen gone: both come onto the primary one",
                "areas": [primary],
                "margins": none,
                "main": Qt.rect(2500, 200, 400, 360),
                "alert": Qt.rect(2200, 300, 400, 300),
                "mainPlaced": Qt.rect(1520, 200, 400, 360),
                "alertPlaced": Qt.rect(1520, 300, 400, 300)
            }, {
                "tag": "at the second screen's left edge, framed: the frame comes onto the primary one",
                "areas": [primary],
                "margins": framed,
                "main": Qt.rect(1920, 400, 400, 360),
                "alert": Qt.rect(1900, 900, 400, 300),
                "mainPlaced": Qt.rect(1518, 400, 400, 360),
                "alertPlaced": Qt.rect(1518, 776, 400, 300)
            }, {
                "tag": "wholly on the primary screen: kept",
                "areas": [primary],
                "margins": framed,
                "main": Qt.rect(100, 100, 400, 360),
                "alert": Qt.rect(1000, 700, 400, 300),
                "mainPlaced": Qt.rect(100, 100, 400, 360),
                "alertPlaced": Qt.rect(1000, 700, 400, 300)
            }, {
                "tag": "the second screen shrunk: kept on it",
                "areas": [primary, Qt.rect(1920, 0, 1024, 600)],
                "margins": none,
                "main": Qt.rect(2800, 300, 400, 360),
                "alert": Qt.rect(2000, 500, 400, 300),
                "mainPlaced": Qt.rect(2544, 240, 400, 360),
                "alertPlaced": Qt.rect(2000, 300, 400, 300)
            }, {
                "tag": "a screen smaller than the window: shrunk to it",
                "areas": [Qt.rect(0, 100, 800, 300)],
                "margins": none,
                "main": Qt.rect(2500, 200, 400, 360),
                "alert": Qt.rect(2200, 300, 400, 300),
                "mainPlaced": Qt.rect(400, 100, 400, 300),
                "alertPlaced": Qt.rect(400, 100, 400, 300)
            }];
    }

    function storedAlert(): rect {
        return Qt.rect(main.alertwindowPosX, main.alertwindowPosY, main.alertwindowHighX, main.alertwindowVertY);
    }

    function storeAlert(geometry: rect) {
        main.alertwindowPosX = geometry.x;
        main.alertwindowPosY = geometry.y;
        main.alertwindowHighX = geometry.width;
        main.alertwindowVertY = geometry.height;
    }

    function test_screen_gone(data) {
        openMain(data.main);
        compare(geometry(main), data.main, "restored on the two screens as stored");
        main.frameMargins = data.margins;
        storeAlert(data.alert);
        main.keepWindowsOnScreen(data.areas);
        compare(geometry(main), data.mainPlaced, "the main window");
        compare(storedAlert(), data.alertPlaced, "the stored alert geometry");
    }

    // An open alert window comes back from where it is, wherever the stored geometry is, and
    // dismissed it leaves that place stored.
    function test_screen_gone_with_the_alert_window_open_data() {
        return test_screen_gone_data();
    }

    function test_screen_gone_with_the_alert_window_open(data) {
        openMain(Qt.rect(100, 100, 400, 360));
        main.frameMargins = data.margins;
        storeAlert(Qt.rect(300, 300, 400, 300));
        const alert = main.openAlertWindow();
        verify(alert);
        alert.setGeometry(data.alert.x, data.alert.y, data.alert.width, data.alert.height);
        tryCompare(alert, "x", data.alert.x);
        compare(geometry(alert), data.alert, "moved where the screen is to go");
        main.keepWindowsOnScreen(data.areas);
        compare(geometry(alert), data.alertPlaced, "the open alert window");
        compare(storedAlert(), data.alertPlaced, "the stored alert geometry");
        alert.exit();
        compare(storedAlert(), data.alertPlaced, "the stored alert geometry once dismissed");
    }

    // The screens' change reaches the windows: a window on no screen (as after a change of the
    // screens that the platform reports) comes back once the change is announced.
    function test_announced_change_brings_windows_back() {
        openMain(Qt.rect(100, 100, 400, 360));
        storeAlert(Qt.rect(300, 300, 400, 300));
        const alert = main.openAlertWindow();
        verify(alert);
        main.setGeometry(4000, 200, 400, 360);
        alert.setGeometry(5000, 900, 400, 300);
        tryCompare(main, "x", 4000);
        tryCompare(alert, "x", 5000);
        Screens.availableAreasChanged(); // qmllint disable unqualified
        tryCompare(main, "x", 1520);
        compare(geometry(main), Qt.rect(1520, 200, 400, 360));
        tryCompare(alert, "x", 1520);
        compare(geometry(alert), Qt.rect(1520, 780, 400, 300));
        compare(storedAlert(), Qt.rect(1520, 780, 400, 300));
    }

    name: "TwoScreens"
    when: windowShown

    Component {
        id: mainComponent

        Main {
        }
    }
}

// The main window: time texts, dates, the alert rule and the buttons.
import QtQuick
import QtTest
import ovrin.lumetra

TestCase {
    id: testCase

    property var window: null

    function init() {
        window = createTemporaryObject(mainComponent, testCase);
        verify(window !== null, "Main was not created");
        window.visualActive = false;
    }

    function test_timeText_data() {
        return [{
                "tag": "00:30:00",
                "hours": 0,
                "minutes": 30,
                "seconds": 0,
                "h12": "12:30:00 AM",
                "h24": "00:30:00"
            }, {
                "tag": "12:00:00",
                "hours": 12,
                "minutes": 0,
                "seconds": 0,
                "h12": "12:00:00 PM",
                "h24": "12:00:00"
            }, {
                "tag": "13:05:09",
                "hours": 13,
                "minutes": 5,
                "seconds": 9,
                "h12": "1:05:09 PM",
                "h24": "13:05:09"
            }, {
                "tag": "07:05:09",
                "hours": 7,
                "minutes": 5,
                "seconds": 9,
                "h12": "7:05:09 AM",
                "h24": "07:05:09"
            }, {
                "tag": "23:59:59",
                "hours": 23,
                "minutes": 59,
                "seconds": 59,
                "h12": "11:59:59 PM",
                "h24": "23:59:59"
            }];
    }

    function test_timeText(data) {
        compare(window.formatTime(data.hours, data.minutes, data.seconds, false), data.h12);
        compare(window.formatTime(data.hours, data.minutes, data.seconds, true), data.h24);
    }

    function test_tickShowsLocalOrUtc() {
        // 00:30:05 in Tokyo (UTC+9) is 15:30:05 of the previous day in UTC.
        const instant = new Date(2026, 11, 18, 0, 30, 5);
        window.use24HourClock = true;
        window.useUtcTime = false;
        window.tick(instant);
        compare(window.time, "00:30:05");
        compare(window.date, instant.toLocaleDateString(Qt.locale(), Locale.LongFormat));
        verify(window.date.indexOf("18") >= 0, window.date);
        window.useUtcTime = true;
        window.tick(instant);
        compare(window.time, "15:30:05");
        compare(window.date, new Date(2026, 11, 17, 12).toLocaleDateString(Qt.locale(), Locale.LongFormat));
        verify(window.date.indexOf("17") >= 0, window.date);
    }

    function test_labelsAndActivateButton() {
        const zone = findChild(window, "utcIndicator");
        const activate = findChild(window, "activate");
        verify(zone, "zone label");
        verify(activate, "activate button");
        window.timerActive = false;
        window.useUtcTime = false;
        compare(zone.text, "Local Time");
        compare(activate.text, "Activate Timer");
        compare(activate.background.color, Qt.color("#fe5602"));
        mouseClick(activate);
        compare(window.timerActive, true);
        compare(activate.text, "Timer Active");
        compare(activate.background.color, Qt.color("#00b200"));
        window.useUtcTime = true;
        compare(zone.text, "Universal Time");
    }

    // minutes, seconds, epoch minute, previous tick's minute, last alerted minute, interval, armed, alert open
    function test_alertDue_data() {
        const m = 29000000;
        return [{
                "tag": "interval 0 at minute 0",
                "args": [0, 0, m, m - 1, -1, 0, true, false],
                "due": true
            }, {
                "tag": "interval 0 at minute 30",
                "args": [30, 0, m, m - 1, -1, 0, true, false],
                "due": false
            }, {
                "tag": "interval 1 at minute 37",
                "args": [37, 0, m, m - 1, -1, 1, true, false],
                "due": true
            }, {
                "tag": "interval 7 at minute 56",
                "args": [56, 0, m, m - 1, -1, 7, true, false],
                "due": true
            }, {
                "tag": "interval 7 at minute 57",
                "args": [57, 0, m, m - 1, -1, 7, true, false],
                "due": false
            }, {
                "tag": "interval 7 at minute 0",
                "args": [0, 0, m, m - 1, -1, 7, true, false],
                "due": true
            }, {
                "tag": "interval 15 at minute 45",
                "args": [45, 0, m, m - 1, -1, 15, true, false],
                "due": true
            }, {
                "tag": "interval 15 at minute 50",
                "args": [50, 0, m, m - 1, -1, 15, true, false],
                "due": false
            }, {
                "tag": "interval 30 at minute 30",
                "args": [30, 0, m, m - 1, -1, 30, true, false],
                "due": true
            }, {
                "tag": "interval 30 at minute 15",
                "args": [15, 0, m, m - 1, -1, 30, true, false],
                "due": false
            }, {
                "tag": "disarmed",
                "args": [30, 0, m, m - 1, -1, 15, false, false],
                "due": false
            }, {
                "tag": "alert window open",
                "args": [30, 0, m, m - 1, -1, 15, true, true],
                "due": false
            }, {
                "tag": "late first tick at second 1",
                "args": [30, 1, m, m - 1, -1, 15, true, false],
                "due": true
            }, {
                "tag": "first tick at second 4",
                "args": [30, 4, m, m - 1, -1, 15, true, false],
                "due": true
            }, {
                "tag": "first tick at second 5",
                "args": [30, 5, m, m - 1, -1, 15, true, false],
                "due": false
            }, {
                "tag": "second tick in second 0",
                "args": [30, 0, m, m, -1, 15, true, false],
                "due": false
            }, {
                "tag": "minute already alerted",
                "args": [30, 0, m, m - 1, m, 15, true, false],
                "due": false
            }];
    }

    function test_alertDue(data) {
        compare(window.alertDue.apply(window, data.args), data.due);
    }

    // Drives the tick through a stretch of time and lists the minutes that raised an alert.
    function alertsOver(startHours, startMinutes, startSeconds, stepMs, count) {
        let instant = new Date(2026, 11, 18, startHours, startMinutes, startSeconds, 20);
        const alerted = [];
        for (let i = 0; i < count; ++i) {
            const before = window.lastAlertMinute;
            window.tick(instant);
            if (window.lastAlertMinute !== before)
                alerted.push(instant.getHours() + ":" + instant.getMinutes() + ":" + instant.getSeconds());
            instant = new Date(instant.getTime() + stepMs);
        }
        return alerted;
    }

    function test_ticksRaiseOneAlertPerMinute() {
        window.timerActive = true;
        window.timerMinutes = 15;
        // Once a second from 10:14:58: one alert at 10:15:00, none later in that minute.
        compare(alertsOver(10, 14, 58, 1000, 70), ["10:15:0"]);
    }

    function test_lateAndDoubledTicks() {
        window.timerActive = true;
        window.timerMinutes = 15;
        // Ticks every 1.3 s skip second 0 of 10:30 and land at 10:30:01.
        compare(alertsOver(10, 29, 56, 1300, 6), ["10:30:1"]);
        // Two ticks inside second 0 alert once.
        compare(alertsOver(10, 44, 59, 500, 6), ["10:45:0"]);
    }

    function test_armingMidMinuteRaisesNothing() {
        window.timerMinutes = 15;
        alertsOver(10, 15, 0, 1000, 2);
        window.timerActive = true;
        compare(alertsOver(10, 15, 2, 1000, 30), []);
    }

    function test_bothAlertsOffDoNothing() {
        window.timerActive = true;
        window.timerMinutes = 1;
        window.visualActive = false;
        window.audioActive = false;
        alertsOver(10, 0, 58, 1000, 4);
        compare(window.alertActive, false);
    }

    name: "Main"
    when: windowShown

    Component {
        id: mainComponent

        Main {
        }
    }
}

// The tick across clock changes: a clock set forward or back, the daylight-saving changes of
// Europe/Berlin and the 45-minute offset of Asia/Kathmandu, in local and UTC mode.
import QtQuick
import QtTest
import ovrin.lumetra

TestCase {
    id: testCase

    property var window: null

    // The zone the test runs in, told by its offsets in January and July 2026.
    function zone(): string {
        const winter = new Date(2026, 0, 15).getTimezoneOffset();
        const summer = new Date(2026, 6, 15).getTimezoneOffset();
        if (winter === -60 && summer === -120)
            return "Europe/Berlin";
        if (winter === -345 && summer === -345)
            return "Asia/Kathmandu";
        return "other";
    }

    function requireZone(name: string) {
        if (zone() !== name)
            skip("needs TZ=" + name);
    }

    function pad(value: int): string {
        return value < 10 ? "0" + value : "" + value;
    }

    // Ticks once a second from a UTC instant, ms milliseconds into its second, for count ticks, and
    // lists the alerts as hh:mm on the clock of the mode (local or UTC).
    function alertsOver(utcStart: real, count: int, utc: bool): var {
        window.useUtcTime = utc;
        const alerted = [];
        for (let i = 0; i < count; ++i) {
            const instant = new Date(utcStart + i * 1000 + 20);
            const before = window.lastAlertDue;
            window.tick(instant);
            if (window.lastAlertDue !== before)
                alerted.push(utc ? pad(instant.getUTCHours()) + ":" + pad(instant.getUTCMinutes()) : pad(instant.getHours()) + ":" + pad(instant.getMinutes()));
        }
        return alerted;
    }

    // The date text expected for a calendar day.
    function longDate(year: int, month: int, day: int): string {
        return new Date(year, month - 1, day, 12).toLocaleDateString(Qt.locale(), Locale.LongFormat);
    }

    function init() {
        window = createTemporaryObject(mainComponent, testCase);
        verify(window !== null, "Main was not created");
        window.visualActive = false;
        window.audioActive = false;
        window.use24HourClock = true;
        window.timerActive = true;
        window.alertMode = "OnTheHour";
    }

    // Local instants, ticked in order: the alerts they raise (as indexes into the list).
    function alertsAt(instants: var): var {
        const alerted = [];
        for (let i = 0; i < instants.length; ++i) {
            const before = window.lastAlertDue;
            window.tick(instants[i]);
            if (window.lastAlertDue !== before)
                alerted.push(i);
        }
        return alerted;
    }

    function test_clockSetForwardOrBack_data() {
        const at = (h, m, s) => new Date(2026, 11, 18, h, m, s, 20);
        return [{
                "tag": "forward past 10:15: nothing for it, 10:30 on time",
                "instants": [at(10, 14, 50), at(10, 16, 10), at(10, 16, 11), at(10, 29, 59), at(10, 30, 0)],
                "alerts": [4]
            }, {
                "tag": "forward into 10:15:03: within the first seconds, it alerts",
                "instants": [at(10, 14, 50), at(10, 15, 3), at(10, 15, 4)],
                "alerts": [1]
            }, {
                "tag": "forward into 10:15:07: too late for it",
                "instants": [at(10, 14, 50), at(10, 15, 7), at(10, 15, 8)],
                "alerts": []
            }, {
                "tag": "back by 5 s from 10:15:02: no second alert",
                "instants": [at(10, 14, 59), at(10, 15, 0), at(10, 15, 1), at(10, 15, 2), at(10, 14, 57), at(10, 14, 58), at(10, 14, 59), at(10, 15, 0), at(10, 15, 1)],
                "alerts": [1]
            }, {
                "tag": "back by 50 s from 10:15:40: no second alert",
                "instants": [at(10, 15, 0), at(10, 15, 40), at(10, 14, 50), at(10, 14, 59), at(10, 15, 0), at(10, 15, 1)],
                "alerts": [0]
            }, {
                "tag": "back an hour: the minute comes round again and alerts",
                "instants": [at(10, 15, 0), at(10, 15, 30), at(9, 14, 59), at(9, 15, 0)],
                "alerts": [0, 3]
            }, {
                "tag": "back an hour, then forward into the alerted 10:15: no second alert",
                "instants": [at(10, 15, 0), at(10, 15, 30), at(9, 29, 59), at(9, 30, 0), at(9, 30, 30), at(10, 14, 59), at(10, 15, 0), at(10, 15, 1), at(10, 29, 59), at(10, 30, 0)],
                "alerts": [0, 3, 9]
            }, {
                "tag": "forward an hour, then back into the alerted 10:15: no second alert",
                "instants": [at(10, 15, 0), at(11, 29, 59), at(11, 30, 0), at(10, 14, 58), at(10, 15, 0), at(10, 15, 2), at(10, 29, 59), at(10, 30, 0)],
                "alerts": [0, 2, 7]
            }, {
                "tag": "back and forth twice across 10:15 and 10:30: each alerts once",
                "instants": [at(10, 15, 0), at(10, 29, 59), at(10, 30, 0), at(10, 14, 59), at(10, 15, 0), at(10, 29, 59), at(10, 30, 0), at(10, 14, 59), at(10, 15, 0), at(10, 44, 59), at(10, 45, 0)],
                "alerts": [0, 2, 10]
            }];
    }

    function test_clockSetForwardOrBack(data) {
        window.timerMinutes = 15;
        compare(alertsAt(data.instants), data.alerts);
    }

    // Counted from the start, the clock set forward and back: each due instant alerts on its
    // first tick within its first seconds, once; a full hour is nothing special.
    function test_fromStartAcrossClockChanges() {
        const at = (h, m, s) => new Date(2026, 11, 18, h, m, s, 20);
        window.useUtcTime = false;
        window.timerMinutes = 10;
        window.alertMode = "FromStart";
        window.timerStart = new Date(2026, 11, 18, 10, 23, 17).toISOString();
        const instants = [at(10, 23, 18), at(10, 29, 59), at(10, 30, 0), at(10, 33, 16), at(10, 33, 17), at(10, 33, 18),
            // set back across 10:33:17, which has alerted
            at(10, 33, 10), at(10, 33, 17), at(10, 33, 18),
            // forward into 10:43:19: within the first seconds
            at(10, 43, 19), at(10, 43, 20),
            // forward past 10:53:17 by 13 s: too late for it
            at(10, 53, 30), at(11, 0, 0), at(11, 3, 16), at(11, 3, 17),
            // back an hour, before the start: nothing is due until an interval after it
            at(10, 3, 16), at(10, 3, 17), at(10, 3, 18), at(10, 13, 17), at(10, 23, 17)];
        compare(alertsAt(instants), [4, 9, 14]);
        compare(window.nextAlert, "Next alert 10:33:17 · in 10:00");
    }

    // 29 March 2026, 01:00 UTC: 02:00 CET becomes 03:00 CEST.
    function test_berlinSpringForward() {
        requireZone("Europe/Berlin");
        window.timerMinutes = 30;
        const start = Date.UTC(2026, 2, 29, 0, 29, 55);
        compare(alertsOver(start, 3620, false), ["01:30", "03:00", "03:30"]);
        window.forgetAlerts();
        compare(alertsOver(start, 3620, true), ["00:30", "01:00", "01:30"]);
    }

    // 25 October 2026, 01:00 UTC: 03:00 CEST becomes 02:00 CET; the hour from 02:00 comes twice,
    // and so do its alerts.
    function test_berlinFallBack() {
        requireZone("Europe/Berlin");
        window.timerMinutes = 30;
        const start = Date.UTC(2026, 9, 24, 23, 59, 55);
        compare(alertsOver(start, 5420, false), ["02:00", "02:30", "02:00", "02:30"]);
        window.forgetAlerts();
        compare(alertsOver(start, 5420, true), ["00:00", "00:30", "01:00", "01:30"]);
    }

    // Kathmandu is 5:45 ahead of UTC: local and UTC minutes differ by 45.
    function test_kathmanduOffset() {
        requireZone("Asia/Kathmandu");
        const start = Date.UTC(2026, 5, 1, 3, 59, 55); // 09:44:55 local
        window.timerMinutes = 20;
        compare(alertsOver(start, 2410, false), ["10:00", "10:20"]);
        window.forgetAlerts();
        compare(alertsOver(start, 2410, true), ["04:00", "04:20", "04:40"]);
        window.timerMinutes = 0;
        window.forgetAlerts();
        compare(alertsOver(start, 3600, false), ["10:00"]);
        window.forgetAlerts();
        compare(alertsOver(start, 3600, true), ["04:00"]);
    }

    // UTC instant, mode, and the time and date the clock shows.
    function test_textsAcrossChanges_data() {
        switch (zone()) {
        case "Europe/Berlin":
            return [{
                    "tag": "last second of CET in March",
                    "utc": Date.UTC(2026, 2, 29, 0, 59, 59),
                    "utcMode": false,
                    "time": "01:59:59",
                    "date": longDate(2026, 3, 29)
                }, {
                    "tag": "first second of CEST",
                    "utc": Date.UTC(2026, 2, 29, 1, 0, 0),
                    "utcMode": false,
                    "time": "03:00:00",
                    "date": longDate(2026, 3, 29)
                }, {
                    "tag": "first second of CEST, UTC mode",
                    "utc": Date.UTC(2026, 2, 29, 1, 0, 0),
                    "utcMode": true,
                    "time": "01:00:00",
                    "date": longDate(2026, 3, 29)
                }, {
                    "tag": "local midnight before spring, UTC mode",
                    "utc": Date.UTC(2026, 2, 28, 23, 0, 0),
                    "utcMode": true,
                    "time": "23:00:00",
                    "date": longDate(2026, 3, 28)
                }, {
                    "tag": "local midnight before spring",
                    "utc": Date.UTC(2026, 2, 28, 23, 0, 0),
                    "utcMode": false,
                    "time": "00:00:00",
                    "date": longDate(2026, 3, 29)
                }, {
                    "tag": "local midnight after spring, UTC mode",
                    "utc": Date.UTC(2026, 2, 29, 22, 0, 0),
                    "utcMode": true,
                    "time": "22:00:00",
                    "date": longDate(2026, 3, 29)
                }, {
                    "tag": "local midnight after spring",
                    "utc": Date.UTC(2026, 2, 29, 22, 0, 0),
                    "utcMode": false,
                    "time": "00:00:00",
                    "date": longDate(2026, 3, 30)
                }, {
                    "tag": "local midnight before autumn, UTC mode",
                    "utc": Date.UTC(2026, 9, 24, 22, 0, 0),
                    "utcMode": true,
                    "time": "22:00:00",
                    "date": longDate(2026, 10, 24)
                }, {
                    "tag": "local midnight before autumn",
                    "utc": Date.UTC(2026, 9, 24, 22, 0, 0),
                    "utcMode": false,
                    "time": "00:00:00",
                    "date": longDate(2026, 10, 25)
                }, {
                    "tag": "last second of CEST",
                    "utc": Date.UTC(2026, 9, 25, 0, 59, 59),
                    "utcMode": false,
                    "time": "02:59:59",
                    "date": longDate(2026, 10, 25)
                }, {
                    "tag": "first second of CET",
                    "utc": Date.UTC(2026, 9, 25, 1, 0, 0),
                    "utcMode": false,
                    "time": "02:00:00",
                    "date": longDate(2026, 10, 25)
                }, {
                    "tag": "first second of CET, UTC mode",
                    "utc": Date.UTC(2026, 9, 25, 1, 0, 0),
                    "utcMode": true,
                    "time": "01:00:00",
                    "date": longDate(2026, 10, 25)
                }, {
                    "tag": "half an hour into CET, UTC mode",
                    "utc": Date.UTC(2026, 9, 25, 1, 30, 0),
                    "utcMode": true,
                    "time": "01:30:00",
                    "date": longDate(2026, 10, 25)
                }, {
                    "tag": "local midnight after autumn",
                    "utc": Date.UTC(2026, 9, 25, 23, 0, 0),
                    "utcMode": false,
                    "time": "00:00:00",
                    "date": longDate(2026, 10, 26)
                }, {
                    "tag": "local midnight after autumn, UTC mode",
                    "utc": Date.UTC(2026, 9, 25, 23, 0, 0),
                    "utcMode": true,
                    "time": "23:00:00",
                    "date": longDate(2026, 10, 25)
                }];
        case "Asia/Kathmandu":
            return [{
                    "tag": "last second before local midnight",
                    "utc": Date.UTC(2026, 5, 1, 18, 14, 59),
                    "utcMode": false,
                    "time": "23:59:59",
                    "date": longDate(2026, 6, 1)
                }, {
                    "tag": "local midnight",
                    "utc": Date.UTC(2026, 5, 1, 18, 15, 0),
                    "utcMode": false,
                    "time": "00:00:00",
                    "date": longDate(2026, 6, 2)
                }, {
                    "tag": "local midnight, UTC mode",
                    "utc": Date.UTC(2026, 5, 1, 18, 15, 0),
                    "utcMode": true,
                    "time": "18:15:00",
                    "date": longDate(2026, 6, 1)
                }, {
                    "tag": "UTC midnight, UTC mode",
                    "utc": Date.UTC(2026, 5, 2, 0, 0, 0),
                    "utcMode": true,
                    "time": "00:00:00",
                    "date": longDate(2026, 6, 2)
                }, {
                    "tag": "UTC midnight",
                    "utc": Date.UTC(2026, 5, 2, 0, 0, 0),
                    "utcMode": false,
                    "time": "05:45:00",
                    "date": longDate(2026, 6, 2)
                }];
        }
        return [];
    }

    function test_textsAcrossChanges(data) {
        window.useUtcTime = data.utcMode;
        window.tick(new Date(data.utc));
        compare(window.time, data.time);
        compare(window.date, data.date);
        compare(window.formatDate(new Date(data.utc), data.utcMode), data.date);
    }

    name: "ClockChanges"
    when: windowShown

    Component {
        id: mainComponent

        Main {
        }
    }
}

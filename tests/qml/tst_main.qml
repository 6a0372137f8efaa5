// The main window: time texts, dates, the alert rule and the buttons.
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import QtMultimedia
import ovrin.lumetra

TestCase {
    id: testCase

    property var window: null

    function init() {
        window = createTemporaryObject(mainComponent, testCase);
        verify(window !== null, "Main was not created");
        window.visualActive = false;
        // The settings file is shared by the tests: what one stored, the next reads.
        window.showBothTimes = false;
        window.alertMode = "OnTheHour";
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

    // The tick timer runs at a whole second while the ticks come 5 to 9 ms after the second, and
    // is lined up with the next second (5 ms after it) by a tick that comes earlier or later.
    function test_tickInterval_data() {
        return [[0, 1005], [4, 1001], [5, 1000], [9, 1000], [10, 995], [500, 505], [998, 7]].map(row => ({
                        "tag": row[0] + " ms after the second",
                        "ms": row[0],
                        "interval": row[1]
                    }));
    }

    function test_tickInterval(data) {
        compare(window.tickInterval(new Date(2026, 11, 18, 10, 14, 56, data.ms)), data.interval);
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

    // Drives the tick through a stretch of time and lists the minutes that raised an alert.
    function alertsOver(startHours, startMinutes, startSeconds, stepMs, count) {
        let instant = new Date(2026, 11, 18, startHours, startMinutes, startSeconds, 20);
        const alerted = [];
        for (let i = 0; i < count; ++i) {
            const before = window.lastAlertDue;
            window.tick(instant);
            if (window.lastAlertDue !== before)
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

    // The next-alert line and the activate switch's description: nothing while disarmed; while
    // armed the next alert on the displayed clock. 10:25:28 in Tokyo is 01:25:28 UTC.
    function test_nextAlertLine_data() {
        return [{
                "tag": "disarmed",
                "armed": false,
                "h24": true,
                "utc": false,
                "line": "",
                "description": "Press to arm the interval alert."
            }, {
                "tag": "armed, 24-hour, local",
                "armed": true,
                "h24": true,
                "utc": false,
                "line": "Next alert 10:30 · in 4:32",
                "description": "Next alert 10:30. T says the time left; press to disarm."
            }, {
                "tag": "armed, 12-hour, local",
                "armed": true,
                "h24": false,
                "utc": false,
                "line": "Next alert 10:30 AM · in 4:32",
                "description": "Next alert 10:30 AM. T says the time left; press to disarm."
            }, {
                "tag": "armed, 24-hour, UTC",
                "armed": true,
                "h24": true,
                "utc": true,
                "line": "Next alert 01:30 · in 4:32",
                "description": "Next alert 01:30. T says the time left; press to disarm."
            }, {
                "tag": "armed, 12-hour, UTC",
                "armed": true,
                "h24": false,
                "utc": true,
                "line": "Next alert 1:30 AM · in 4:32",
                "description": "Next alert 1:30 AM. T says the time left; press to disarm."
            }];
    }

    function test_nextAlertLine(data) {
        window.timerMinutes = 10;
        window.timerActive = data.armed;
        window.use24HourClock = data.h24;
        window.useUtcTime = data.utc;
        window.tick(new Date(2026, 11, 18, 10, 25, 28, 5));
        const label = findChild(window, "nextAlertLabel");
        compare(label.text, data.line);
        compare(label.visible, data.armed);
        // Read with a comma where the eye sees a middle dot, which screen readers read out.
        compare(label.Accessible.name, data.line.replace(" · ", ", "));
        compare(findChild(window, "activate").Accessible.description, data.description);
    }

    // Arming the timer shows the line at once, not a second later; disarming takes it away.
    function test_nextAlertLineFollowsArming() {
        window.timerMinutes = 10;
        window.timerActive = true;
        verify(window.nextAlert.startsWith("Next alert "), window.nextAlert);
        window.timerActive = false;
        compare(window.nextAlert, "");
    }

    // The other zone's time, with its name, while both times are shown.
    function test_otherTime_data() {
        return [{
                "tag": "off",
                "both": false,
                "h24": true,
                "utc": false,
                "other": ""
            }, {
                "tag": "UTC under local",
                "both": true,
                "h24": true,
                "utc": false,
                "other": "01:25:28  UTC"
            }, {
                "tag": "local under UTC",
                "both": true,
                "h24": true,
                "utc": true,
                "other": "10:25:28  Local"
            }, {
                "tag": "12-hour",
                "both": true,
                "h24": false,
                "utc": false,
                "other": "1:25:28 AM  UTC"
            }];
    }

    function test_otherTime(data) {
        window.showBothTimes = data.both;
        window.use24HourClock = data.h24;
        window.useUtcTime = data.utc;
        window.tick(new Date(2026, 11, 18, 10, 25, 28, 5));
        // The label exists only while it is shown (one hidden before is deleted later).
        const label = findChild(window, "otherTimeLoader").item;
        compare(label !== null && label.objectName === "otherTimeLabel" && label.visible, data.both);
        if (data.both)
            compare(label.text, data.other);
        compare(window.time, data.utc ? (data.h24 ? "01:25:28" : "1:25:28 AM") : (data.h24 ? "10:25:28" : "10:25:28 AM"));
    }

    // "On the Air": the rig is asked only while that count runs; "Identified" shows in that mode,
    // and its click and key I restart the count at the whole second they come in.
    function test_onTheAirControls() {
        const clocked = createTemporaryObject(clockedMain, testCase, {
                "now": new Date(2026, 11, 18, 10, 23, 17, 412).getTime()
            });
        clocked.timerMinutes = 10;
        clocked.alertMode = "OnTheHour";
        clocked.timerActive = false;
        const button = findChild(clocked, "identifiedButton");
        compare(button.visible, false);
        compare(Rig.enabled, false, "no rig link in the other modes");
        clocked.alertMode = "OnTheAir";
        compare(button.visible, true);
        compare(button.enabled, false, "nothing to restart while disarmed");
        compare(Rig.enabled, false, "no rig link while disarmed");
        clocked.toggleTimer();
        compare(Rig.enabled, true);
        compare(Rig.address, "localhost:4532");
        compare(clocked.airCount.lastId, new Date(2026, 11, 18, 10, 23, 17).getTime());
        verify(isNaN(clocked.airCount.keyDown));
        compare(button.enabled, true);
        compare(button.Accessible.description, "Restart the count to the next ID (key I)");
        clocked.now = new Date(2026, 11, 18, 10, 30, 2, 999).getTime();
        mouseClick(button);
        compare(clocked.airCount.lastId, new Date(2026, 11, 18, 10, 30, 2).getTime());
        clocked.now = new Date(2026, 11, 18, 10, 31, 45, 5).getTime();
        clocked.requestActivate();
        tryVerify(() => clocked.active, 5000, "the window is active");
        keyClick(Qt.Key_I);
        compare(clocked.airCount.lastId, new Date(2026, 11, 18, 10, 31, 45).getTime());
        clocked.rigAddress = "127.0.0.1:1";
        compare(Rig.address, "127.0.0.1:1");
        tryCompare(Rig, "link", "notAnswering", 5000);
        clocked.tick(new Date(clocked.now));
        compare(clocked.nextAlert, "Rig not answering at 127.0.0.1:1 — reminding every 10 min");
        clocked.alertMode = "FromStart";
        compare(Rig.enabled, false, "the link ends with the mode");
        compare(button.visible, false);
    }

    // Key T speaks the next-alert line while armed, and nothing while disarmed.
    function test_keySpeaksTheLine() {
        const clocked = createTemporaryObject(clockedMain, testCase, {
                "now": new Date(2026, 11, 18, 10, 25, 28, 5).getTime()
            });
        clocked.timerMinutes = 10;
        clocked.use24HourClock = true;
        clocked.useUtcTime = false;
        clocked.alertMode = "OnTheHour";
        clocked.timerActive = false;
        clocked.requestActivate();
        tryVerify(() => clocked.active, 5000, "the window is active");
        const announcer = findChild(clocked, "announcer");
        keyClick(Qt.Key_T);
        compare(announcer.visible, false, "nothing to say while disarmed");
        clocked.timerActive = true;
        clocked.tick(new Date(clocked.now));
        keyClick(Qt.Key_T);
        compare(announcer.visible, true);
        compare(announcer.Accessible.role, Accessible.Notification);
        compare(announcer.Accessible.name, "Next alert 10:30, in 4:32", "spoken with a comma, not a middle dot");
    }

    // Arming starts the count at the whole second of the click; disarming keeps it; arming again
    // starts it anew.
    function test_armingStartsTheCount() {
        const clocked = createTemporaryObject(clockedMain, testCase, {
                "now": new Date(2026, 11, 18, 10, 23, 17, 412).getTime()
            });
        clocked.timerActive = false;
        clocked.toggleTimer();
        compare(clocked.timerActive, true);
        compare(clocked.timerStart, new Date(2026, 11, 18, 10, 23, 17).toISOString());
        clocked.now = new Date(2026, 11, 18, 10, 40, 2, 999).getTime();
        clocked.toggleTimer();
        compare(clocked.timerActive, false);
        compare(clocked.timerStart, new Date(2026, 11, 18, 10, 23, 17).toISOString());
        clocked.toggleTimer();
        compare(clocked.timerStart, new Date(2026, 11, 18, 10, 40, 2).toISOString());
    }

    // A qualifying minute passes without an alert while the timer is disarmed; an alert window
    // still open holds no minute back.
    function test_alertWhileArmedOnly_data() {
        return [{
                "tag": "disarmed",
                "armed": false,
                "open": false,
                "alerts": []
            }, {
                "tag": "alert window open",
                "armed": true,
                "open": true,
                "alerts": ["10:30:0"]
            }];
    }

    function test_alertWhileArmedOnly(data) {
        window.audioActive = false;
        window.timerMinutes = 15;
        window.timerActive = data.armed;
        window.alertActive = data.open;
        compare(alertsOver(10, 29, 58, 1000, 5), data.alerts);
        window.alertActive = false;
    }

    function test_bothAlertsOffDoNothing() {
        window.timerActive = true;
        window.timerMinutes = 1;
        window.visualActive = false;
        window.audioActive = false;
        alertsOver(10, 0, 58, 1000, 4);
        compare(window.alertActive, false);
    }

    SoundService {
        id: sound
        testCase: testCase
    }

    // The instant (ms from the epoch) a local minute of 2026-12-18 begins at.
    function minuteStart(hours: int, minutes: int): real {
        return new Date(2026, 11, 18, hours, minutes, 0).getTime();
    }

    // The sound started ahead of the minute is the alert's sound: the tick on the minute raises
    // the alert (its window at once) without starting the sound again, and only once.
    function test_leadSoundThenOneAlert() {
        window.soundLead = 150;
        window.audioActive = true;
        window.timerActive = true;
        window.timerMinutes = 15;
        window.visualActive = true;
        const minute = minuteStart(10, 15);
        window.tick(new Date(2026, 11, 18, 10, 14, 58, 5));
        verify(!leadTimer().running, "planned only from the last tick before the start");
        window.tick(new Date(2026, 11, 18, 10, 14, 59, 5));
        verify(leadTimer().running);
        compare(leadTimer().due, minute);
        compare(leadTimer().interval, 845);
        leadTimer().stop();
        window.startLeadSound(new Date(2026, 11, 18, 10, 14, 59, 850), minute);
        compare(window.leadSoundDue, minute);
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        soundStarts.target = sound.player();
        soundStarts.clear();
        window.tick(new Date(2026, 11, 18, 10, 15, 0, 5));
        compare(window.lastAlertDue, minute);
        compare(window.alertActive, true, "the window opens on the minute");
        wait(50);
        sound.settledPlayer();
        compare(soundStarts.count, 0, "the sound is not started a second time");
        compare(sound.settledPlayer().playbackState, MediaPlayer.PlayingState);
        compare(alertsOver(10, 15, 1, 1000, 10), []);
        findChild(window, "alertwindow").exit();
        tryCompare(window, "alertActive", false);
    }

    // A lead timer that fires early starts no sound: it waits for the rest, and the sound starts
    // no sooner than its lead ahead of the minute.
    function test_earlyLeadTimerWaits() {
        window.soundLead = 150;
        window.audioActive = true;
        window.timerActive = true;
        window.timerMinutes = 15;
        const minute = minuteStart(10, 15);
        window.tick(new Date(2026, 11, 18, 10, 14, 59, 5));
        verify(leadTimer().running);
        leadTimer().stop();
        window.startLeadSound(new Date(2026, 11, 18, 10, 14, 59, 827), minute);
        compare(window.leadSoundDue, -1, "no sound 23 ms early");
        // Looked at before waiting on the player, while the timer has not fired yet.
        verify(leadTimer().running, "the timer waits for the rest");
        compare(leadTimer().due, minute);
        compare(leadTimer().interval, 23);
        leadTimer().stop();
        compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState);
        window.startLeadSound(new Date(2026, 11, 18, 10, 14, 59, 850), minute);
        compare(window.leadSoundDue, minute);
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        SettingsManager.stopSound();
        window.timerActive = false;
    }

    // A planned sound that no longer applies when its timer fires is not started; the tick on the
    // minute then starts it, so the alert keeps its sound. (An alert window opened meanwhile is no
    // such reason: see AlertWindow's test_due_times_while_open.)
    function test_declinedLeadSound_data() {
        return [{
                "tag": "clock set back meanwhile",
                "at": new Date(2026, 11, 18, 10, 14, 40, 0)
            }, {
                "tag": "clock set forward past the minute",
                "at": new Date(2026, 11, 18, 10, 16, 30, 0)
            }];
    }

    function test_declinedLeadSound(data) {
        window.soundLead = 150;
        window.audioActive = true;
        window.timerActive = true;
        window.timerMinutes = 15;
        const minute = minuteStart(10, 15);
        window.tick(new Date(2026, 11, 18, 10, 14, 59, 5));
        verify(leadTimer().running);
        leadTimer().stop();
        window.startLeadSound(data.at, minute);
        compare(window.leadSoundDue, -1);
        compare(sound.settledPlayer().playbackState, MediaPlayer.StoppedState);
        window.tick(new Date(2026, 11, 18, 10, 15, 0, 5));
        compare(window.lastAlertDue, minute);
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        SettingsManager.stopSound();
    }

    // Disarming or switching the sound off before the minute drops the planned sound, and silences
    // one already started ahead of a minute that has not begun.
    function test_leadSoundCancelled_data() {
        return [{
                "tag": "disarmed",
                "change": () => testCase.window.timerActive = false
            }, {
                "tag": "audio off",
                "change": () => testCase.window.audioActive = false
            }];
    }

    function test_leadSoundCancelled(data) {
        window.soundLead = 150;
        window.audioActive = true;
        window.timerActive = true;
        window.timerMinutes = 1;
        // Planned, not yet started.
        window.tick(new Date(2026, 11, 18, 10, 14, 59, 5));
        verify(leadTimer().running);
        data.change();
        verify(!leadTimer().running);
        window.timerActive = true;
        window.audioActive = true;
        // Started ahead of a minute still to come on the real clock.
        const coming = (Math.floor(Date.now() / 60000) + 2) * 60000;
        window.startLeadSound(new Date(coming - 150), coming);
        compare(window.leadSoundDue, coming);
        tryCompare(sound.player(), "playbackState", MediaPlayer.PlayingState);
        data.change();
        tryCompare(sound.player(), "playbackState", MediaPlayer.StoppedState);
        compare(window.leadSoundDue, -1);
    }

    // The main window's fitted labels take the size that a label fitting its text by shrinking
    // (Text.Fit) takes, for the time's sizes and for the smaller lines'.
    function test_fittedPixelSize_data() {
        const rows = [];
        for (const text of ["10:14:56 AM", "1:05:09 PM", "12:00:00 PM", "23:59:59", "00:00:00"]) {
            for (const width of [700, 430, 400, 380, 333, 250, 150, 60, 20])
                rows.push({
                        "tag": text + " in " + width,
                        "label": "timeLabel",
                        "text": text,
                        "width": width,
                        "largest": 60,
                        "smallest": 10
                    });
        }
        for (const text of ["Next alert 10:30 AM · in 4:32", "Next alert 10:13:17 · in 1:09:59"]) {
            for (const width of [400, 230, 180, 120, 40])
                rows.push({
                        "tag": text + " in " + width,
                        "label": "timeLabel",
                        "text": text,
                        "width": width,
                        "largest": 15,
                        "smallest": 8
                    });
        }
        // The date, in the regular weight.
        for (const text of ["Friday, December 18, 2026", "Mittwoch, 30. September 2026"]) {
            for (const width of [700, 380, 300, 140, 20])
                rows.push({
                        "tag": text + " in " + width,
                        "label": "dateLabel",
                        "text": text,
                        "width": width,
                        "largest": 30,
                        "smallest": 10
                    });
        }
        return rows;
    }

    function test_fittedPixelSize(data) {
        const label = findChild(window, data.label);
        const shrinking = createTemporaryObject(fitLabel, testCase, {
                "text": data.text,
                "width": data.width,
                "font.pixelSize": data.largest,
                "font.bold": label.font.bold,
                "minimumPixelSize": data.smallest
            });
        label.largestPixelSize = data.largest;
        label.smallestPixelSize = data.smallest;
        label.text = data.text;
        label.room = data.width;
        compare(label.font.pixelSize, shrinking.fontInfo.pixelSize);
    }

    // The fitted size follows the text's width and the room, and is measured only when one of
    // them changes: a text of which only the digits change keeps its size unmeasured.
    function test_fittedLabelMeasuresOnlyWhenItsWidthCanChange() {
        const label = findChild(window, "timeLabel");
        label.text = "10:14:56 AM";
        label.room = 250;
        const key = label.fitKey;
        const size = label.font.pixelSize;
        verify(size < 60, "" + size);
        label.text = "10:14:57 AM";
        compare(label.fitKey, key);
        compare(label.font.pixelSize, size);
        label.text = "10:14:57";
        verify(label.fitKey !== key);
        verify(label.font.pixelSize > size, "" + label.font.pixelSize);
        label.room = 700;
        compare(label.font.pixelSize, 60);
    }

    // The main window's time label is fitted again as the window's width changes, and its text
    // is never wider than the room the layout gives it, in either clock format.
    function test_timeLabelFitsTheWindow_data() {
        return [{
                "tag": "12-hour",
                "h24": false,
                "time": "10:14:56 AM"
            }, {
                "tag": "24-hour",
                "h24": true,
                "time": "10:14:56"
            }];
    }

    function test_timeLabelFitsTheWindow(data) {
        window.use24HourClock = data.h24;
        window.useUtcTime = false;
        window.tick(new Date(2026, 11, 18, 10, 14, 56, 5));
        compare(window.time, data.time);
        const label = createTemporaryObject(fitLabel, testCase, {
                "text": window.time
            });
        const timeLabel = findChild(window, "timeLabel");
        for (const width of [400, 600, 300, 400]) {
            window.width = width;
            // The window tells of its new width once the platform has resized it.
            tryCompare(timeLabel, "room", width - 20, 5000, "fitted at width " + width);
            label.width = width - 20;
            compare(timeLabel.font.pixelSize, label.fontInfo.pixelSize, "at width " + width);
            // The layout's room follows the time's width at full size.
            tryVerify(() => timeLabel.contentWidth <= timeLabel.width + 0.5, 5000, "the time is drawn within its room at width " + width + ": " + timeLabel.contentWidth + " in " + timeLabel.width);
        }
    }

    // A window that opens with the time fitting at full size draws it within its room from the
    // start, in either clock format (nothing later measures the time again for it).
    function test_timeLabelFitsFromTheStart_data() {
        return [{
                "tag": "12-hour",
                "h24": false
            }, {
                "tag": "24-hour",
                "h24": true
            }];
    }

    function test_timeLabelFitsFromTheStart(data) {
        // Stored first: a window opened before the change reaches the file would store the old
        // format again.
        window.use24HourClock = !data.h24;
        window.use24HourClock = data.h24;
        tryVerify(() => String(IniFile.value("MainWindow/use24HourClock", "")) === String(data.h24), 5000, "the clock format is stored");
        const opened = createTemporaryObject(mainComponent, testCase);
        compare(opened.use24HourClock, data.h24);
        const timeLabel = findChild(opened, "timeLabel");
        tryVerify(() => opened.time !== "", 5000);
        waitForRendering(opened.contentItem);
        const label = createTemporaryObject(fitLabel, testCase, {
                "text": opened.time,
                "width": timeLabel.room
            });
        compare(timeLabel.font.pixelSize, label.fontInfo.pixelSize);
        verify(timeLabel.contentWidth <= timeLabel.width + 0.5, "the time is drawn within its room: " + timeLabel.contentWidth + " in " + timeLabel.width);
    }

    // A control found by its text among the window's items.
    function control(text: string): var {
        const search = item => item.text === text ? item : Array.from(item.children).reduce((found, child) => found || search(child), null);
        const found = search(window.contentItem);
        verify(found, text + " is in the main window");
        return found;
    }

    // On a small screen's window the content is scaled down: every button lies wholly inside the
    // window, and the time still fits its width.
    function test_smallWindowShowsEveryControl_data() {
        return [{
                "tag": "320x240 screen",
                "width": 318,
                "height": 215
            }, {
                "tag": "480x320 screen",
                "width": 400,
                "height": 295
            }, {
                "tag": "natural size",
                "width": 400,
                "height": 360
            }, {
                "tag": "a narrow window",
                "width": 160,
                "height": 360
            }];
    }

    function test_smallWindowShowsEveryControl(data) {
        window.width = data.width;
        window.height = data.height;
        tryVerify(() => window.width === data.width && window.height === data.height, 5000, "resized");
        waitForRendering(window.contentItem);
        verify(window.contentScale <= 1);
        for (const text of [window.timerActive ? "Timer Active" : "Activate Timer", "Settings", "Display Alert"]) {
            const item = control(text);
            const topLeft = item.mapToItem(window.contentItem, 0, 0);
            const bottomRight = item.mapToItem(window.contentItem, item.width, item.height);
            verify(topLeft.x >= 0 && topLeft.y >= 0, text + " starts inside the window");
            verify(bottomRight.x <= data.width && bottomRight.y <= data.height, text + " ends inside the window (" + bottomRight + ")");
        }
        const timeRight = control(window.time).mapToItem(window.contentItem, control(window.time).contentWidth, 0).x;
        verify(timeRight <= data.width, "the time fits the width");
    }

    // The date text is made once a day, and anew when the day or the zone changes.
    function test_dateOncePerDay() {
        window.useUtcTime = false;
        window.tick(new Date(2026, 11, 18, 23, 59, 58, 5));
        const first = window.date;
        verify(first.indexOf("18") >= 0, first);
        let changes = 0;
        const counter = () => ++changes;
        window.dateChanged.connect(counter);
        window.tick(new Date(2026, 11, 18, 23, 59, 59, 5));
        compare(changes, 0);
        window.tick(new Date(2026, 11, 19, 0, 0, 0, 5));
        compare(changes, 1);
        verify(window.date.indexOf("19") >= 0, window.date);
        // In Tokyo, just after midnight the UTC date is still the day before.
        window.useUtcTime = true;
        window.tick(new Date(2026, 11, 19, 0, 0, 1, 5));
        compare(changes, 2);
        compare(window.date, first);
        window.dateChanged.disconnect(counter);
    }

    function leadTimer(): var {
        return findChild(window, "leadSoundTimer");
    }

    Component {
        id: fitLabel

        Label {
            font.pixelSize: 60
            font.bold: true
            fontSizeMode: Text.Fit
            minimumPixelSize: 10
        }
    }

    SignalSpy {
        id: soundStarts

        signalName: "playsChanged"
    }

    name: "Main"
    when: windowShown

    // A main window whose clock stands at `now`.
    Component {
        id: clockedMain

        Main {
            property real now: 0

            function currentTime(): date {
                return new Date(now);
            }

            visualActive: false
            audioActive: false
        }
    }

    Component {
        id: mainComponent

        Main {
        }
    }
}

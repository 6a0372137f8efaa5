// The alert rule on its own: when alerts are due, whether a tick raises one, the sound started
// ahead of one, and the "Next alert" line, across zones with 45-minute offsets and daylight-saving
// changes. Zones are given by their offsets in 2026; a run with TZ set to one of them checks its
// rows against the system's zone database instead.
import QtQuick
import QtTest
import "qrc:/qt/qml/ovrin/lumetra/alertrule.mjs" as AlertRule

TestCase {
    id: testCase

    // Offsets from UTC (minutes) of the zones the tables use, through 2026: `at` lists the UTC
    // instants where the offset changes and the offset from there on.
    readonly property var zones: ({
            "UTC": {
                "from": 0,
                "at": []
            },
            "Asia/Kathmandu": {
                "from": 345,
                "at": []
            },
            "Australia/Eucla": {
                "from": 525,
                "at": []
            },
            "Europe/Berlin": {
                "from": 60,
                "at": [["2026-03-29T01:00:00Z", 120], ["2026-10-25T01:00:00Z", 60]]
            },
            "Pacific/Chatham": {
                "from": 825,
                "at": [["2026-04-04T14:00:00Z", 765], ["2026-09-26T14:00:00Z", 825]]
            },
            "Australia/Lord_Howe": {
                "from": 660,
                "at": [["2026-04-04T15:00:00Z", 630], ["2026-10-03T15:30:00Z", 660]]
            }
        })

    // The zone the test runs in, told by its offsets in January and July 2026.
    function localZone(): string {
        const winter = -new Date(Date.UTC(2026, 0, 15)).getTimezoneOffset();
        const summer = -new Date(Date.UTC(2026, 6, 15)).getTimezoneOffset();
        for (const name in zones) {
            if (name !== "UTC" && offsetsOf(name)(Date.UTC(2026, 0, 15)) === winter && offsetsOf(name)(Date.UTC(2026, 6, 15)) === summer)
                return name;
        }
        return "";
    }

    // The offsets of a zone as the table above gives them.
    function offsetsOf(name: string): var {
        const zone = zones[name];
        return instant => zone.at.reduce((offset, change) => instant >= Date.parse(change[0]) ? change[1] : offset, zone.from);
    }

    // The offsets of a zone: the system's own where the test runs in that zone.
    function zoneOffsets(name: string): var {
        return name === localZone() ? AlertRule.zoneOffsets(false) : offsetsOf(name);
    }

    function rule(mode: string, interval: int, start: string, zone: string): var {
        return {
            "mode": mode,
            "interval": interval,
            "start": start.length > 0 ? Date.parse(start) : NaN,
            "offsetAt": zoneOffsets(zone)
        };
    }

    function hourRule(interval: int, zone: string): var {
        return rule(AlertRule.onTheHour, interval, "", zone);
    }

    function startRule(interval: int, start: string, zone: string): var {
        return rule(AlertRule.fromStart, interval, start, zone);
    }

    // Where the test runs in a zone of the table, its offsets there are those of the system.
    function test_zoneTableMatchesTheSystem() {
        const name = localZone();
        if (name === "")
            skip("runs in a zone the table does not hold");
        const offsets = offsetsOf(name);
        for (let instant = Date.UTC(2026, 0, 1); instant < Date.UTC(2027, 0, 1); instant += 15 * 60000)
            compare(offsets(instant), -new Date(instant).getTimezoneOffset(), name + " at " + new Date(instant).toISOString());
    }

    // The line at an instant: zone, mode, interval, start of the count, instant, and the line in
    // the 24-hour and the 12-hour clock.
    function test_nextAlertText_data() {
        const rows = [
            // On the hour, UTC: the example, midnight, noon, and an hour to go.
            ["UTC", "hour", 10, "", "2026-12-18T10:25:28.005Z", "10:30 · in 4:32", "10:30 AM · in 4:32"], ["UTC", "hour", 0, "", "2026-12-18T23:59:59.005Z", "00:00 · in 0:01", "12:00 AM · in 0:01"], ["UTC", "hour", 30, "", "2026-12-18T11:59:00.005Z", "12:00 · in 1:00", "12:00 PM · in 1:00"], ["UTC", "hour", 0, "", "2026-12-18T10:00:00.005Z", "11:00 · in 1:00:00", "11:00 AM · in 1:00:00"], ["UTC", "hour", 7, "", "2026-12-18T10:56:00.005Z", "11:00 · in 4:00", "11:00 AM · in 4:00"], ["UTC", "hour", 1, "", "2026-12-18T10:56:59.995Z", "10:57 · in 0:01", "10:57 AM · in 0:01"],
            // 45-minute offsets: the local minutes count, not the UTC ones.
            ["Asia/Kathmandu", "hour", 15, "", "2026-06-01T04:10:00.005Z", "10:00 · in 5:00", "10:00 AM · in 5:00"], ["Asia/Kathmandu", "hour", 20, "", "2026-06-01T04:20:30.005Z", "10:20 · in 14:30", "10:20 AM · in 14:30"], ["Australia/Eucla", "hour", 7, "", "2026-12-18T01:10:05.005Z", "09:56 · in 0:55", "9:56 AM · in 0:55"], ["Australia/Eucla", "hour", 0, "", "2026-12-18T01:16:00.005Z", "11:00 · in 59:00", "11:00 AM · in 59:00"],
            // Daylight-saving changes: minutes the change skips never come, those it repeats come
            // again.
            ["Pacific/Chatham", "hour", 30, "", "2026-04-04T13:50:00.005Z", "03:00 · in 25:00", "3:00 AM · in 25:00"], ["Pacific/Chatham", "hour", 15, "", "2026-04-04T13:50:00.005Z", "02:45 · in 10:00", "2:45 AM · in 10:00"], ["Pacific/Chatham", "hour", 30, "", "2026-09-26T13:50:00.005Z", "04:00 · in 25:00", "4:00 AM · in 25:00"], ["Pacific/Chatham", "hour", 20, "", "2026-09-26T13:50:00.005Z", "02:40 · in 5:00", "2:40 AM · in 5:00"], ["Europe/Berlin", "hour", 20, "", "2026-03-29T00:50:00.005Z", "03:00 · in 10:00", "3:00 AM · in 10:00"], ["Europe/Berlin", "hour", 30, "", "2026-10-25T00:50:00.005Z", "02:00 · in 10:00", "2:00 AM · in 10:00"], ["Europe/Berlin", "hour", 30, "", "2026-10-25T01:10:00.005Z", "02:30 · in 20:00", "2:30 AM · in 20:00"], ["Australia/Lord_Howe", "hour", 30, "", "2026-04-04T14:50:00.005Z", "01:30 · in 10:00", "1:30 AM · in 10:00"], ["Australia/Lord_Howe", "hour", 20, "", "2026-10-03T15:20:00.005Z", "02:40 · in 20:00", "2:40 AM · in 20:00"],
            // From the start: whole intervals from it, on the zone's clock, a full hour nothing
            // special; set back before the start, the count waits for it.
            ["UTC", "start", 10, "2026-12-18T10:23:17Z", "2026-12-18T10:23:17.005Z", "10:33:17 · in 10:00", "10:33:17 AM · in 10:00"], ["UTC", "start", 10, "2026-12-18T10:23:17Z", "2026-12-18T10:59:59.005Z", "11:03:17 · in 3:18", "11:03:17 AM · in 3:18"], ["UTC", "start", 15, "2026-12-18T10:00:00Z", "2026-12-18T10:15:00.005Z", "10:30 · in 15:00", "10:30 AM · in 15:00"], ["UTC", "start", 0, "2026-12-18T10:23:17Z", "2026-12-18T10:30:00.005Z", "11:23:17 · in 53:17", "11:23:17 AM · in 53:17"], ["UTC", "start", 30, "2026-12-18T10:00:00Z", "2026-12-18T08:00:00.005Z", "10:30 · in 2:30:00", "10:30 AM · in 2:30:00"], ["UTC", "start", 30, "2026-12-18T10:00:00Z", "2026-12-18T09:59:59.005Z", "10:30 · in 30:01", "10:30 AM · in 30:01"], ["Asia/Kathmandu", "start", 10, "2026-06-01T04:03:17Z", "2026-06-01T04:20:30.005Z", "10:08:17 · in 2:47", "10:08:17 AM · in 2:47"], ["Australia/Eucla", "start", 20, "2026-12-18T01:00:00Z", "2026-12-18T01:30:00.005Z", "10:25 · in 10:00", "10:25 AM · in 10:00"], ["Europe/Berlin", "start", 15, "2026-03-29T00:41:30Z", "2026-03-29T00:59:00.005Z", "03:11:30 · in 12:30", "3:11:30 AM · in 12:30"], ["Europe/Berlin", "start", 30, "2026-10-25T00:40:00Z", "2026-10-25T00:50:00.005Z", "02:10 · in 20:00", "2:10 AM · in 20:00"], ["Pacific/Chatham", "start", 20, "2026-04-04T13:45:00Z", "2026-04-04T13:50:00.005Z", "02:50 · in 15:00", "2:50 AM · in 15:00"]];
        return rows.map(row => ({
                        "tag": row[0] + ", " + row[1] + " " + row[2] + (row[3] ? " from " + row[3] : "") + ", at " + row[4],
                        "zone": row[0],
                        "mode": row[1] === "hour" ? AlertRule.onTheHour : AlertRule.fromStart,
                        "interval": row[2],
                        "start": row[3],
                        "instant": Date.parse(row[4]),
                        "h24": "Next alert " + row[5],
                        "h12": "Next alert " + row[6]
                    }));
    }

    function test_nextAlertText(data) {
        const r = rule(data.mode, data.interval, data.start, data.zone);
        compare(AlertRule.nextAlertText(data.instant, r, true), data.h24);
        compare(AlertRule.nextAlertText(data.instant, r, false), data.h12);
        // The next due instant is one the tick raises an alert for, once, and none comes between.
        const due = AlertRule.nextDue(data.instant, r);
        compare(AlertRule.alertDue(due + 5, due - 995, [], r), due);
        compare(AlertRule.alertDue(due + 5, due - 995, [due], r), NaN);
        for (let instant = data.instant + 1000; instant < due; instant += 1000)
            compare(AlertRule.alertDue(instant, instant - 1000, [], r), NaN, "no alert at " + new Date(instant).toISOString());
    }

    // A clock whose zone gives no offset (nor an instant that is none) knows of no alert, and
    // says so at once rather than looking on for ever.
    function test_noOffsetNoAlert() {
        const noZone = {
            "mode": AlertRule.onTheHour,
            "interval": 15,
            "start": NaN,
            "offsetAt": () => NaN
        };
        compare(AlertRule.nextDue(Date.parse("2026-12-18T10:25:28Z"), noZone), NaN);
        compare(AlertRule.nextAlertText(Date.parse("2026-12-18T10:25:28Z"), noZone, true), "");
        compare(AlertRule.alertDue(Date.parse("2026-12-18T10:30:00.020Z"), Date.parse("2026-12-18T10:29:59.020Z"), [], noZone), NaN);
        compare(AlertRule.nextDue(NaN, rule(AlertRule.onTheHour, 15, "", "UTC")), NaN);
    }

    // Through a day with a daylight-saving change, ticked once a minute at the second due
    // instants fall on, each due instant the line names is the next one a tick alerts at.
    function test_lineAndTickAgreeAllDay_data() {
        const rows = [];
        for (const zone of ["UTC", "Asia/Kathmandu", "Pacific/Chatham", "Europe/Berlin", "Australia/Lord_Howe"]) {
            const day = zone === "Europe/Berlin" ? "2026-10-24T22:00:00Z" : "2026-04-04T10:00:00Z";
            for (const interval of [0, 1, 7, 15, 30]) {
                rows.push({
                        "tag": zone + ", on the hour, interval " + interval,
                        "rule": hourRule(interval, zone),
                        "from": Date.parse(day)
                    });
                rows.push({
                        "tag": zone + ", from the start, interval " + interval,
                        "rule": startRule(interval, "2026-04-04T10:07:13Z", zone),
                        "from": Date.parse("2026-04-04T10:00:13Z")
                    });
            }
        }
        return rows;
    }

    function test_lineAndTickAgreeAllDay(data) {
        let expected = AlertRule.nextDue(data.from - 60000, data.rule);
        let alerts = 0;
        for (let instant = data.from; instant < data.from + 26 * 3600000; instant += 60000) {
            const due = AlertRule.alertDue(instant + 5, instant - 995, [], data.rule);
            if (instant === expected) {
                compare(due, expected, "alert at " + new Date(expected).toISOString());
                ++alerts;
                expected = AlertRule.nextDue(instant + 5, data.rule);
                verify(expected > instant, "the next alert is later");
            } else {
                verify(instant < expected, "the alert at " + new Date(expected).toISOString() + " is ticked");
                compare(due, NaN, "no alert at " + new Date(instant).toISOString());
            }
        }
        verify(alerts >= 24, alerts + " alerts in 26 hours");
    }

    // The due instant a tick raises an alert for: rule, tick, previous tick, alerted due instants,
    // and the due instant (NaN: none).
    function test_alertDue_data() {
        const m = Date.parse("2026-12-18T10:00:00Z");
        const min = 60000;
        const at = (minutes, seconds) => m + minutes * min + seconds * 1000 + 20;
        const start = m + 3 * min + 17000;
        const rows = [
            // On the hour, on the UTC clock.
            ["interval 0 at minute 0", hourRule(0, "UTC"), at(0, 0), at(-1, 59), [], m], ["interval 0 at minute 30", hourRule(0, "UTC"), at(30, 0), at(29, 59), [], NaN], ["interval 1 at minute 37", hourRule(1, "UTC"), at(37, 0), at(36, 59), [], m + 37 * min], ["interval 7 at minute 56", hourRule(7, "UTC"), at(56, 0), at(55, 59), [], m + 56 * min], ["interval 7 at minute 57", hourRule(7, "UTC"), at(57, 0), at(56, 59), [], NaN], ["interval 7 at minute 0", hourRule(7, "UTC"), at(60, 0), at(59, 59), [], m + 60 * min], ["interval 15 at minute 45", hourRule(15, "UTC"), at(45, 0), at(44, 59), [], m + 45 * min], ["interval 15 at minute 50", hourRule(15, "UTC"), at(50, 0), at(49, 59), [], NaN], ["interval 30 at minute 30", hourRule(30, "UTC"), at(30, 0), at(29, 59), [], m + 30 * min], ["interval 30 at minute 15", hourRule(30, "UTC"), at(15, 0), at(14, 59), [], NaN], ["late first tick at second 1", hourRule(15, "UTC"), at(30, 1), at(29, 59), [], m + 30 * min], ["first tick at second 4", hourRule(15, "UTC"), at(30, 4), at(29, 59), [], m + 30 * min], ["first tick at second 5", hourRule(15, "UTC"), at(30, 5), at(29, 59), [], NaN], ["second tick in second 0", hourRule(15, "UTC"), at(30, 0) + 400, at(30, 0), [], NaN], ["armed within the minute: its later ticks raise nothing", hourRule(15, "UTC"), at(30, 3), at(30, 2), [], NaN], ["minute already alerted", hourRule(15, "UTC"), at(30, 0), at(29, 59), [m - 90 * min, m + 30 * min, m + 90 * min], NaN], ["clock set back from a minute later into second 2", hourRule(15, "UTC"), at(30, 2), at(31, 30), [], m + 30 * min],
            // Minutes on the zone's clock: Kathmandu's 10:00 is 04:15 UTC.
            ["Kathmandu's full hour", hourRule(20, "Asia/Kathmandu"), Date.parse("2026-06-01T04:15:00.020Z"), Date.parse("2026-06-01T04:14:59.020Z"), [], Date.parse("2026-06-01T04:15:00Z")], ["Kathmandu at the UTC full hour", hourRule(20, "Asia/Kathmandu"), Date.parse("2026-06-01T04:00:00.020Z"), Date.parse("2026-06-01T03:59:59.020Z"), [], NaN],
            // From the start.
            ["a whole interval from the start", startRule(10, new Date(start).toISOString(), "UTC"), start + 10 * min + 20, start + 10 * min - 980, [], start + 10 * min], ["two intervals from the start, first tick 4 s late", startRule(10, new Date(start).toISOString(), "UTC"), start + 20 * min + 4020, start + 20 * min - 980, [], start + 20 * min], ["first seen 5 s late", startRule(10, new Date(start).toISOString(), "UTC"), start + 20 * min + 5020, start + 20 * min - 980, [], NaN], ["the start itself", startRule(10, new Date(start).toISOString(), "UTC"), start + 20, start - 980, [], NaN], ["a full hour is nothing special", startRule(10, new Date(start).toISOString(), "UTC"), at(60, 0), at(59, 59), [], NaN], ["from the start, already alerted", startRule(10, new Date(start).toISOString(), "UTC"), start + 10 * min + 20, start + 10 * min - 980, [start + 10 * min], NaN], ["set back before the start: nothing before it", startRule(10, new Date(start).toISOString(), "UTC"), start - 30 * min + 20, start - 30 * min - 980, [], NaN], ["a start two hours ahead, ten minutes before it", startRule(10, new Date(start + 120 * min).toISOString(), "UTC"), start + 110 * min + 20, start + 110 * min - 980, [], NaN], ["a start two hours ahead, at it", startRule(10, new Date(start + 120 * min).toISOString(), "UTC"), start + 120 * min + 20, start + 120 * min - 980, [], NaN], ["a start two hours ahead, an interval after it", startRule(10, new Date(start + 120 * min).toISOString(), "UTC"), start + 130 * min + 20, start + 130 * min - 980, [], start + 130 * min], ["no start known", startRule(10, "", "UTC"), start + 10 * min + 20, start + 10 * min - 980, [], NaN]];
        return rows.map(row => ({
                        "tag": row[0],
                        "rule": row[1],
                        "instant": row[2],
                        "previous": row[3],
                        "alerted": row[4],
                        "due": row[5]
                    }));
    }

    function test_alertDue(data) {
        compare(AlertRule.alertDue(data.instant, data.previous, data.alerted, data.rule), data.due);
    }

    // alerted due instants before, the one alerting now, how far back and ahead they are kept
    function test_rememberAlert_data() {
        const min = 60000;
        const m = 29000000 * min;
        return [{
                "tag": "first alert",
                "args": [[], m, 720 * min],
                "kept": [m]
            }, {
                "tag": "earlier alerts within the span stay",
                "args": [[m - 720 * min, m - 60 * min, m - 15 * min], m, 720 * min],
                "kept": [m - 720 * min, m - 60 * min, m - 15 * min, m]
            }, {
                "tag": "alerts more than the span before are forgotten",
                "args": [[m - 721 * min, m - 60 * min], m, 720 * min],
                "kept": [m - 60 * min, m]
            }, {
                "tag": "clock set back: the later alerts stay, those too far ahead go",
                "args": [[m + 60 * min, m + 721 * min], m, 720 * min],
                "kept": [m + 60 * min, m]
            }, {
                "tag": "a due instant already listed is listed once",
                "args": [[m, m + 15 * min], m, 720 * min],
                "kept": [m + 15 * min, m]
            }];
    }

    function test_rememberAlert(data) {
        compare(AlertRule.rememberAlert.apply(null, data.args), data.kept);
    }

    // The sound started ahead of the next alert: instant, lead, rule, and the wait (-1: none).
    function test_msUntilLeadSound_data() {
        const at = (h, m, s, ms) => new Date(2026, 11, 18, h, m, s, ms).getTime();
        const local = interval => ({
                    "mode": AlertRule.onTheHour,
                    "interval": interval,
                    "offsetAt": AlertRule.zoneOffsets(false)
                });
        const start = at(10, 3, 17, 0);
        return [["last tick before a qualifying minute", at(10, 14, 59, 5), 150, local(15), 845], ["latency not measured", at(10, 14, 59, 5), 0, local(15), -1], ["coming minute does not qualify", at(10, 13, 59, 5), 150, local(15), -1], ["start more than a second away", at(10, 14, 58, 5), 150, local(15), -1], ["late tick, start already past", at(10, 14, 59, 900), 150, local(15), -1], ["start exactly now", at(10, 14, 59, 850), 150, local(15), 0], ["full hour with interval 7", at(10, 59, 59, 5), 150, local(7), 845], ["full hour with interval 0", at(10, 59, 59, 5), 150, local(0), 845], ["half hour with interval 0", at(10, 29, 59, 5), 150, local(0), -1], ["lead longer than a second, planned a tick earlier", at(10, 14, 58, 5), 1200, local(15), 795], ["UTC clock", Date.UTC(2026, 11, 18, 10, 44, 59, 5), 150, hourRule(15, "UTC"), 845], ["from the start", start + 10 * 60000 - 995, 150, startRule(10, new Date(start).toISOString(), "UTC"), 845], ["from the start, a full hour", at(10, 59, 59, 5), 150, startRule(10, new Date(start).toISOString(), "UTC"), -1]].map(row => ({
                        "tag": row[0],
                        "instant": row[1],
                        "lead": row[2],
                        "rule": row[3],
                        "wait": row[4]
                    }));
    }

    function test_msUntilLeadSound(data) {
        compare(AlertRule.msUntilLeadSound(data.instant, data.lead, data.rule), data.wait);
    }

    // "On the Air", ticked once a second from 10:00:00 UTC as the main window ticks it: at each
    // tick the rig's report (keyed, link) and the "identified" control are applied, then the rule
    // is asked, and an alert is an ID point. Events are [seconds from 10:00, what]: "key" and
    // "unkey" the transmitter, "id" the control, and a link state ("answering", "notAnswering",
    // "noPtt"). Rows give the alerts (seconds from 10:00) over the span, interval 10.
    function test_onTheAir_data() {
        const min = 60;
        const rows = [["no transmission: no alert over several intervals", [], 45 * min, []], ["key-down at 10:03:20: one alert at 10:13:20, none before", [[200, "key"], [230, "unkey"]], 40 * min, [800]], ["a transmission across the due time does not postpone it, and counts on from it", [[200, "key"], [830, "unkey"]], 40 * min, [800, 1400]], ["key-downs after the first change nothing", [[200, "key"], [230, "unkey"], [500, "key"], [530, "unkey"]], 30 * min, [800]], ["the next count starts at the next key-down after the alert", [[200, "key"], [230, "unkey"], [1000, "key"], [1010, "unkey"]], 40 * min, [800, 1600]], ["identified restarts: off the air until the next key-down", [[200, "key"], [230, "unkey"], [600, "id"]], 40 * min, []], ["identified while keyed counts from it", [[200, "key"], [600, "id"], [630, "unkey"]], 40 * min, [1200]], ["identified, then a key-down counts from that", [[200, "key"], [230, "unkey"], [600, "id"], [700, "key"], [710, "unkey"]], 40 * min, [1300]], ["rig not answering: every interval from the last ID", [[0, "notAnswering"]], 35 * min, [600, 1200, 1800]], ["PTT not available: every interval from the last ID", [[0, "noPtt"]], 25 * min, [600, 1200]], ["rig lost after a key-down: reminded from the last ID, followed again when back", [[200, "key"], [230, "unkey"], [300, "notAnswering"], [700, "answering"]], 40 * min, [600]], ["rig lost and back before the due time: the key-down still counts", [[200, "key"], [230, "unkey"], [300, "notAnswering"], [400, "answering"]], 30 * min, [800]], ["rig back keyed: the key-down counts from when it is seen", [[0, "notAnswering"], [400, "answering"], [400, "key"], [430, "unkey"]], 30 * min, [1000]]];
        return rows.map(row => ({
                        "tag": row[0],
                        "events": row[1],
                        "span": row[2],
                        "alerts": row[3]
                    }));
    }

    function test_onTheAir(data) {
        const origin = Date.parse("2026-12-18T10:00:00Z");
        let count = AlertRule.airIdentified(origin, false);
        let link = AlertRule.rigAnswering;
        let keyed = false;
        let alerted = [];
        let previous = origin - 995;
        const alerts = [];
        for (let second = 0; second <= data.span; ++second) {
            const instant = origin + second * 1000 + 5;
            for (const event of data.events.filter(e => e[0] === second)) {
                if (event[1] === "key" || event[1] === "unkey")
                    keyed = event[1] === "key";
                else if (event[1] === "id")
                    count = AlertRule.airIdentified(instant, keyed);
                else
                    link = event[1];
            }
            if (keyed && AlertRule.rigFollowed(link))
                count = AlertRule.airKeyed(count, instant);
            const r = {
                "mode": AlertRule.onTheAir,
                "interval": 10,
                "start": AlertRule.airCountStart(count, link),
                "offsetAt": zoneOffsets("UTC")
            };
            const due = AlertRule.alertDue(instant, previous, alerted, r);
            previous = instant;
            if (isNaN(due))
                continue;
            alerts.push((due - origin) / 1000);
            alerted = AlertRule.rememberAlert(alerted, due, 12 * 3600000);
            count = AlertRule.airIdentified(due, keyed && AlertRule.rigFollowed(link));
        }
        compare(alerts, data.alerts);
    }

    // A clock set back or forward under a running "On the Air" count: no alert twice, none early.
    // The count's key-down is 10:03:20; the clock jumps from `from` to `to` (seconds from 10:00).
    function test_onTheAirClockChanges_data() {
        return [["set back across the alert", 805, 700, []], ["set back before the key-down", 500, 100, []], ["set forward past the due time by less than the grace", 798, 802, [800]], ["set forward far past the due time: the next interval", 700, 1000, [1400]]].map(row => ({
                        "tag": row[0],
                        "from": row[1],
                        "to": row[2],
                        "later": row[3]
                    }));
    }

    function test_onTheAirClockChanges(data) {
        const origin = Date.parse("2026-12-18T10:00:00Z");
        const count = AlertRule.airKeyed(AlertRule.airIdentified(origin, false), origin + 200005);
        const r = {
            "mode": AlertRule.onTheAir,
            "interval": 10,
            "start": AlertRule.airCountStart(count, AlertRule.rigAnswering),
            "offsetAt": zoneOffsets("UTC")
        };
        let alerted = [];
        let previous = origin - 995;
        const alerts = [];
        const tickAt = second => {
            const instant = origin + second * 1000 + 5;
            const due = AlertRule.alertDue(instant, previous, alerted, r);
            previous = instant;
            if (!isNaN(due)) {
                alerts.push((due - origin) / 1000);
                alerted = AlertRule.rememberAlert(alerted, due, 12 * 3600000);
            }
        };
        for (let second = 0; second <= data.from; ++second)
            tickAt(second);
        const before = alerts.slice();
        for (let second = data.to; second <= data.to + 400 && second < 1450; ++second)
            tickAt(second);
        compare(alerts.slice(before.length), data.later);
        verify(alerts.every(a => a >= 800), "no alert before 10:13:20");
    }

    // The "On the Air" line: link, count (seconds from 10:00, NaN: none), instant, line.
    function test_airLine_data() {
        return [["answering, on the air", "answering", 0, 200, 608, false, "On the air 3:12 · ID by 10:13 AM"], ["answering, on the air, 24-hour", "answering", 0, 200, 608, true, "On the air 3:12 · ID by 10:13"], ["answering, off the air", "answering", 81, NaN, 392, true, "Off the air · last ID 10:01"], ["not answering", "notAnswering", 0, NaN, 392, true, "Rig not answering at localhost:4532 — reminding every 10 min"], ["no PTT state", "noPtt", 0, 200, 392, true, "Rig at localhost:4532 gives no PTT state — reminding every 10 min"], ["not reached yet", "waiting", 0, NaN, 1, true, "Reaching the rig at localhost:4532"]].map(row => ({
                        "tag": row[0],
                        "link": row[1],
                        "lastId": row[2],
                        "keyDown": row[3],
                        "instant": row[4],
                        "h24": row[5],
                        "line": row[6]
                    }));
    }

    function test_airLine(data) {
        const origin = Date.parse("2026-12-18T10:00:00Z");
        const count = {
            "lastId": origin + data.lastId * 1000,
            "keyDown": origin + data.keyDown * 1000
        };
        const r = {
            "mode": AlertRule.onTheAir,
            "interval": 10,
            "start": AlertRule.airCountStart(count, data.link),
            "offsetAt": zoneOffsets("UTC")
        };
        const instant = origin + data.instant * 1000 + 5;
        const line = AlertRule.airLine(instant, r, count, data.link, "localhost:4532", data.h24, AlertRule.nextDue(instant, r));
        compare(AlertRule.nextAlertLine(line.lead, line.countdown), data.line);
    }

    function test_formatCountdown_data() {
        return [[0, "0:00"], [1, "0:01"], [59, "0:59"], [60, "1:00"], [272, "4:32"], [3599, "59:59"], [3600, "1:00:00"], [3845, "1:04:05"], [86400, "24:00:00"]].map(row => ({
                        "tag": "" + row[0],
                        "seconds": row[0],
                        "text": row[1]
                    }));
    }

    function test_formatCountdown(data) {
        compare(AlertRule.formatCountdown(data.seconds), data.text);
    }

    name: "AlertRule"
}

// The rules for values read back from the settings file.
import QtQuick
import QtTest
import "qrc:/qt/qml/ovrin/lumetra/storedvalues.mjs" as StoredValues

TestCase {
    id: testCase

    function test_isSwitch_data() {
        return [[true, true], [false, true], ["true", true], ["false", true], ["True", true], ["FALSE", true], ["maybe", false], ["1", false], ["0", false], ["", false], [" true", false], [1, false], [0, false], [null, false], [Qt.rect(1, 2, 3, 4), false]].map(row => ({
                        "tag": JSON.stringify(row[0]) + " (" + typeof row[0] + ")",
                        "value": row[0],
                        "isSwitch": row[1]
                    }));
    }

    function test_isSwitch(data) {
        compare(StoredValues.isSwitch(data.value), data.isSwitch);
    }

    // Missing values are left to the settings element (nothing to put right); every value that is
    // there and no switch is named.
    function test_unusableSwitches() {
        const defaults = {
            "a": false,
            "b": true,
            "c": false,
            "d": true
        };
        compare(StoredValues.unusableSwitches({
                    "a": "maybe",
                    "b": "false",
                    "c": undefined,
                    "d": "2"
                }, defaults), ["a", "d"]);
        compare(StoredValues.unusableSwitches({}, defaults), []);
    }

    function test_alertSize_data() {
        const least = Qt.size(170, 40);
        const fallback = Qt.size(400, 300);
        return [{
                "tag": "larger: kept",
                "stored": Qt.size(600, 200),
                "least": least,
                "size": Qt.size(600, 200)
            }, {
                "tag": "exactly the least: kept",
                "stored": Qt.size(170, 40),
                "least": least,
                "size": Qt.size(170, 40)
            }, {
                "tag": "a pixel too narrow: the default",
                "stored": Qt.size(169, 300),
                "least": least,
                "size": fallback
            }, {
                "tag": "a pixel too low: the default",
                "stored": Qt.size(600, 39),
                "least": least,
                "size": fallback
            }, {
                "tag": "zero by negative: the default",
                "stored": Qt.size(0, -10),
                "least": least,
                "size": fallback
            }].map(row => Object.assign(row, {
                        "fallback": fallback
                    }));
    }

    // A stored choice is one of the choices, else the first.
    function test_choice_data() {
        return [["OnTheHour", "OnTheHour"], ["FromStart", "FromStart"], ["fromstart", "OnTheHour"], ["", "OnTheHour"], [undefined, "OnTheHour"], [1, "OnTheHour"], [true, "OnTheHour"]].map(row => ({
                        "tag": JSON.stringify(row[0]) + " (" + typeof row[0] + ")",
                        "value": row[0],
                        "read": row[1]
                    }));
    }

    function test_choice(data) {
        compare(StoredValues.choice(data.value, ["OnTheHour", "FromStart"]), data.read);
    }

    // A stored instant is ISO 8601 UTC text naming a real instant, else the fallback.
    function test_instantText_data() {
        const fallback = "2026-12-18T10:00:00.000Z";
        return [["2026-12-18T10:23:17.000Z", "2026-12-18T10:23:17.000Z"], ["2026-12-18T10:23:17Z", "2026-12-18T10:23:17Z"], ["2026-12-18T10:23:17", fallback], ["2026-12-18T10:23:17+05:45", fallback], ["2026-13-45T10:23:17Z", fallback], ["yesterday", fallback], ["", fallback], ["1766052197000", fallback], [1766052197000, fallback], [undefined, fallback]].map(row => ({
                        "tag": JSON.stringify(row[0]) + " (" + typeof row[0] + ")",
                        "value": row[0],
                        "read": row[1],
                        "fallback": fallback
                    }));
    }

    function test_instantText(data) {
        compare(StoredValues.instantText(data.value, data.fallback), data.read);
    }

    function test_alertSize(data) {
        const size = StoredValues.alertSize(data.stored, data.least, data.fallback);
        compare(Qt.size(size.width, size.height), data.size);
    }
}

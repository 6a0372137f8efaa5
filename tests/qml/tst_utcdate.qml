// The UTC date in a zone whose daylight-saving change falls at local midnight (run with
// TZ=Asia/Beirut: clocks went from 00:00 to 01:00 on 29 March 2026, 22:00 UTC on the 28th).
import QtQuick
import QtTest
import ovrin.lumetra

TestCase {
    id: testCase

    function longDate(year: int, month: int, day: int): string {
        return new Date(year, month, day, 12).toLocaleDateString(Qt.locale(), Locale.LongFormat);
    }

    function test_utcDateAcrossMidnightChange_data() {
        return [{
                "tag": "00:30 UTC, early in the UTC day",
                "iso": "2026-03-29T00:30:00Z",
                "day": 29
            }, {
                "tag": "21:30 UTC, before the change",
                "iso": "2026-03-28T21:30:00Z",
                "day": 28
            }, {
                "tag": "23:59 UTC, after the change",
                "iso": "2026-03-28T23:59:00Z",
                "day": 28
            }, {
                "tag": "00:00 UTC",
                "iso": "2026-03-29T00:00:00Z",
                "day": 29
            }];
    }

    function test_utcDateAcrossMidnightChange(data) {
        const window = createTemporaryObject(mainComponent, testCase);
        compare(window.formatDate(new Date(data.iso), true), longDate(2026, 2, data.day));
    }

    name: "UtcDate"
    when: windowShown

    Component {
        id: mainComponent

        Main {
        }
    }
}

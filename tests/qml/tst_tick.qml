// The one-second tick keeps running whatever goes wrong in one tick's work.
import QtQuick
import QtTest
import ovrin.lumetra

TestCase {
    id: testCase

    // failAt: the tick (counted from 1, the first at creation) whose work throws; failIn: where.
    function test_a_failing_tick_does_not_stop_the_clock_data() {
        return [{
                "tag": "reading the clock throws",
                "failIn": "clock",
                "failAt": 2,
                "start": new Date(2026, 11, 18, 10, 0, 10),
                "next": "10:00:12 AM"
            }, {
                "tag": "raising the alert throws",
                "failIn": "alert",
                "failAt": 3,
                "start": new Date(2026, 11, 18, 10, 0, 58),
                "next": "10:01:01 AM"
            }];
    }

    function test_a_failing_tick_does_not_stop_the_clock(data) {
        const window = createTemporaryObject(failingMain, testCase, {
                "failIn": data.failIn,
                "failAt": data.failAt,
                "start": data.start.getTime()
            });
        verify(window);
        window.timerMinutes = 1;
        window.timerActive = true;
        tryVerify(() => window.failures === 1, 10000, "one tick's work threw");
        tryCompare(window, "time", data.next, 10000);
        compare(window.failures, 1);
    }

    name: "Tick"
    when: windowShown

    Component {
        id: failingMain

        // Each tick reads the clock once; tick n reads start + n - 1 seconds.
        Main {
            property string failIn: ""
            property int failAt: 0
            property real start: 0
            property int ticks: 0
            property int failures: 0

            function fail() {
                failures += 1;
                throw new Error("tick " + ticks + " fails, as planned");
            }

            function currentTime(): date {
                ticks += 1;
                if (failIn === "clock" && ticks === failAt)
                    fail();
                return new Date(start + (ticks - 1) * 1000);
            }

            function raiseAlert() {
                if (failIn === "alert" && ticks === failAt)
                    fail();
            }

            visualActive: false
            audioActive: false
        }
    }
}

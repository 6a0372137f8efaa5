// The rule that opens every window wholly on a screen.
import QtQuick
import QtTest
import "qrc:/qt/qml/ovrin/lumetra/placement.mjs" as Placement

TestCase {
    id: testCase

    // Screens: a primary 1920x1080 at the origin and a laptop's 1366x768 to its right.
    readonly property var sideBySide: [Qt.rect(0, 0, 1920, 1080), Qt.rect(1920, 0, 1366, 768)]

    function asRect(r: var): rect {
        return Qt.rect(r.x, r.y, r.width, r.height);
    }

    function test_place_data() {
        return [{
                "tag": "fits: kept",
                "stored": Qt.rect(200, 200, 400, 300),
                "areas": sideBySide,
                "placed": Qt.rect(200, 200, 400, 300)
            }, {
                "tag": "fits exactly: kept",
                "stored": Qt.rect(0, 0, 1920, 1080),
                "areas": sideBySide,
                "placed": Qt.rect(0, 0, 1920, 1080)
            }, {
                "tag": "on the second screen: kept",
                "stored": Qt.rect(2500, 300, 400, 300),
                "areas": sideBySide,
                "placed": Qt.rect(2500, 300, 400, 300)
            }, {
                "tag": "past the right edge: moved in just enough",
                "stored": Qt.rect(3100, 100, 400, 300),
                "areas": sideBySide,
                "placed": Qt.rect(2886, 100, 400, 300)
            }, {
                "tag": "above and left of the primary screen: moved in",
                "stored": Qt.rect(-350, -250, 400, 300),
                "areas": sideBySide,
                "placed": Qt.rect(0, 0, 400, 300)
            }, {
                "tag": "across the screens, mostly on the first: into the first",
                "stored": Qt.rect(1700, 100, 400, 300),
                "areas": sideBySide,
                "placed": Qt.rect(1520, 100, 400, 300)
            }, {
                "tag": "across the screens, mostly on the second: into the second",
                "stored": Qt.rect(1800, 100, 400, 300),
                "areas": sideBySide,
                "placed": Qt.rect(1920, 100, 400, 300)
            }, {
                "tag": "across the screens, evenly: into the primary",
                "stored": Qt.rect(1720, 100, 400, 300),
                "areas": sideBySide,
                "placed": Qt.rect(1520, 100, 400, 300)
            }, {
                "tag": "a strip on the second screen's bottom edge: into the second",
                "stored": Qt.rect(2000, 748, 400, 300),
                "areas": sideBySide,
                "placed": Qt.rect(2000, 468, 400, 300)
            }, {
                "tag": "below the shorter screen, on none: into the primary",
                "stored": Qt.rect(2000, 900, 400, 300),
                "areas": sideBySide,
                "placed": Qt.rect(1520, 780, 400, 300)
            }, {
                "tag": "on a screen that is gone: into the primary",
                "stored": Qt.rect(2500, 600, 400, 300),
                "areas": [Qt.rect(0, 0, 1920, 1080)],
                "placed": Qt.rect(1520, 600, 400, 300)
            }, {
                "tag": "alert as a strip on a 320x240 screen: shrunk to it",
                "stored": Qt.rect(200, 200, 400, 300),
                "areas": [Qt.rect(0, 0, 320, 240)],
                "placed": Qt.rect(0, 0, 320, 240)
            }, {
                "tag": "taller than the screen: shrunk in height only",
                "stored": Qt.rect(100, 100, 300, 1000),
                "areas": [Qt.rect(0, 0, 1366, 768)],
                "placed": Qt.rect(100, 0, 300, 768)
            }, {
                "tag": "larger than every screen: the area of the one it overlaps",
                "stored": Qt.rect(1500, 0, 2500, 900),
                "areas": sideBySide,
                "placed": Qt.rect(1920, 0, 1366, 768)
            }, {
                "tag": "main window 1024x600: moved up",
                "stored": Qt.rect(600, 400, 400, 360),
                "areas": [Qt.rect(0, 0, 1024, 600)],
                "placed": Qt.rect(600, 240, 400, 360)
            }, {
                "tag": "settings window at main + 150 on 1366x768",
                "stored": Qt.rect(750, 550, 400, 360),
                "areas": [Qt.rect(0, 0, 1366, 768)],
                "placed": Qt.rect(750, 408, 400, 360)
            }, {
                "tag": "settings window at main + 150 on 2560x1600 at 2x",
                "stored": Qt.rect(750, 550, 400, 360),
                "areas": [Qt.rect(0, 0, 1280, 800)],
                "placed": Qt.rect(750, 440, 400, 360)
            }, {
                "tag": "screen left of and below the primary",
                "stored": Qt.rect(-1400, 50, 400, 300),
                "areas": [Qt.rect(0, 0, 1920, 1080), Qt.rect(-1280, 100, 1280, 1024)],
                "placed": Qt.rect(-1280, 100, 400, 300)
            }, {
                "tag": "primary screen not at the origin",
                "stored": Qt.rect(-3000, 0, 401, 301),
                "areas": [Qt.rect(1280, 0, 1920, 1080), Qt.rect(0, 56, 1280, 1024)],
                "placed": Qt.rect(1280, 0, 401, 301)
            }, {
                "tag": "no screens known: kept",
                "stored": Qt.rect(5000, 5000, 400, 300),
                "areas": [],
                "placed": Qt.rect(5000, 5000, 400, 300)
            }];
    }

    function test_place(data) {
        const placed = asRect(Placement.place(data.stored, data.areas));
        compare(placed, data.placed);
        // Wholly inside one of the areas, whenever there is one.
        if (data.areas.length > 0)
            verify(data.areas.some(area => Placement.overlap(placed, area) === placed.width * placed.height), "wholly on a screen");
    }

    function test_overlap_data() {
        return [{
                "tag": "inside",
                "a": Qt.rect(10, 10, 20, 30),
                "b": Qt.rect(0, 0, 100, 100),
                "area": 600
            }, {
                "tag": "a corner",
                "a": Qt.rect(90, 80, 20, 30),
                "b": Qt.rect(0, 0, 100, 100),
                "area": 200
            }, {
                "tag": "edges touching",
                "a": Qt.rect(100, 0, 20, 30),
                "b": Qt.rect(0, 0, 100, 100),
                "area": 0
            }, {
                "tag": "apart",
                "a": Qt.rect(-50, -50, 20, 30),
                "b": Qt.rect(0, 0, 100, 100),
                "area": 0
            }];
    }

    function test_overlap(data) {
        compare(Placement.overlap(data.a, data.b), data.area);
        compare(Placement.overlap(data.b, data.a), data.area);
    }

    function test_area_for() {
        compare(asRect(Placement.areaFor(Qt.rect(3000, 0, 10, 10), sideBySide)), sideBySide[1]);
        compare(asRect(Placement.areaFor(Qt.rect(9000, 0, 10, 10), sideBySide)), sideBySide[0]);
        compare(Placement.areaFor(Qt.rect(0, 0, 10, 10), []), null);
    }

    function test_screen_areas() {
        const screens = [{
                "virtualX": 0,
                "virtualY": 0,
                "width": 1920,
                "height": 1080,
                "desktopAvailableWidth": 1920,
                "desktopAvailableHeight": 1040
            }, {
                "virtualX": -1280,
                "virtualY": 100,
                "width": 1280,
                "height": 1024,
                "desktopAvailableWidth": 3200,
                "desktopAvailableHeight": 1124
            }];
        const areas = Placement.screenAreas(screens).map(asRect);
        compare(areas, [Qt.rect(0, 0, 1920, 1040), Qt.rect(-1280, 100, 1280, 1024)]);
        compare(Placement.screenAreas([]), []);
    }

    name: "Placement"
}

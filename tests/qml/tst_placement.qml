// The rule that opens every window wholly on a screen.
import QtQuick
import QtTest
import "qrc:/qt/qml/ovrin/lumetra/placement.mjs" as Placement

TestCase {
    id: testCase

    // Screens: a primary 1920x1080 at the origin and a laptop's 1366x768 to its right.
    readonly property var sideBySide: [Qt.rect(0, 0, 1920, 1080), Qt.rect(1920, 0, 1366, 768)]
    // The frame openbox draws around a window: a title bar, a border and a handle at the bottom.
    readonly property var openbox: ({
            "left": 1,
            "top": 20,
            "right": 1,
            "bottom": 5
        })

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
                "tag": "frame fits: kept",
                "stored": Qt.rect(200, 200, 400, 300),
                "areas": sideBySide,
                "margins": openbox,
                "placed": Qt.rect(200, 200, 400, 300)
            }, {
                "tag": "frame fits exactly at the top left: kept",
                "stored": Qt.rect(1, 20, 400, 300),
                "areas": sideBySide,
                "margins": openbox,
                "placed": Qt.rect(1, 20, 400, 300)
            }, {
                "tag": "content at the top left: title bar and border brought on",
                "stored": Qt.rect(0, 0, 400, 300),
                "areas": sideBySide,
                "margins": openbox,
                "placed": Qt.rect(1, 20, 400, 300)
            }, {
                "tag": "content at the bottom right: border brought on",
                "stored": Qt.rect(1520, 780, 400, 300),
                "areas": sideBySide,
                "margins": openbox,
                "placed": Qt.rect(1519, 775, 400, 300)
            }, {
                "tag": "frame past the second screen's right edge, content on it",
                "stored": Qt.rect(2886, 100, 400, 300),
                "areas": sideBySide,
                "margins": openbox,
                "placed": Qt.rect(2885, 100, 400, 300)
            }, {
                "tag": "frame mostly on the second screen: into the second",
                "stored": Qt.rect(1900, 100, 400, 300),
                "areas": sideBySide,
                "margins": openbox,
                "placed": Qt.rect(1921, 100, 400, 300)
            }, {
                "tag": "alert on a 320x240 screen with its frame: content shrunk to leave room",
                "stored": Qt.rect(200, 200, 400, 300),
                "areas": [Qt.rect(0, 0, 320, 240)],
                "margins": openbox,
                "placed": Qt.rect(1, 20, 318, 215)
            }, {
                "tag": "settings window at main + 150 on 1366x768 with its frame",
                "stored": Qt.rect(750, 550, 400, 360),
                "areas": [Qt.rect(0, 0, 1366, 768)],
                "margins": openbox,
                "placed": Qt.rect(750, 403, 400, 360)
            }, {
                "tag": "uneven margins, frame larger than the area in width",
                "stored": Qt.rect(-50, 100, 1300, 200),
                "areas": [Qt.rect(0, 0, 1280, 800)],
                "margins": {
                    "left": 8,
                    "top": 30,
                    "right": 4,
                    "bottom": 2
                },
                "placed": Qt.rect(8, 100, 1268, 200)
            }, {
                "tag": "no screens known, with a frame: kept",
                "stored": Qt.rect(5000, 5000, 400, 300),
                "areas": [],
                "margins": openbox,
                "placed": Qt.rect(5000, 5000, 400, 300)
            }, {
                "tag": "no screens known: kept",
                "stored": Qt.rect(5000, 5000, 400, 300),
                "areas": [],
                "placed": Qt.rect(5000, 5000, 400, 300)
            }];
    }

    function test_place(data) {
        const placed = asRect(Placement.place(data.stored, data.areas, data.margins));
        compare(placed, data.placed);
        // The frame wholly inside one of the areas, whenever there is one.
        const m = data.margins || {
            "left": 0,
            "top": 0,
            "right": 0,
            "bottom": 0
        };
        const frame = Qt.rect(placed.x - m.left, placed.y - m.top, placed.width + m.left + m.right, placed.height + m.top + m.bottom);
        if (data.areas.length > 0)
            verify(data.areas.some(area => Placement.overlap(frame, area) === frame.width * frame.height), "wholly on a screen");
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

    // window width and height, the content's natural width and height
    function test_fitScale_data() {
        return [{
                "tag": "room to spare: natural size",
                "args": [1280, 1024, 400, 360],
                "scale": 1
            }, {
                "tag": "exactly the natural size",
                "args": [400, 360, 400, 360],
                "scale": 1
            }, {
                "tag": "too low: scaled by the height",
                "args": [400, 180, 400, 360],
                "scale": 0.5
            }, {
                "tag": "too narrow: scaled by the width",
                "args": [300, 360, 400, 360],
                "scale": 0.75
            }, {
                "tag": "a 320x240 screen: the smaller of the two",
                "args": [318, 215, 400, 344],
                "scale": 215 / 344
            }, {
                "tag": "nothing laid out yet: natural size",
                "args": [400, 360, 0, 0],
                "scale": 1
            }];
    }

    function test_fitScale(data) {
        fuzzyCompare(Placement.fitScale.apply(null, data.args), data.scale, 1e-9);
    }

    function test_area_for() {
        compare(asRect(Placement.areaFor(Qt.rect(3000, 0, 10, 10), sideBySide)), sideBySide[1]);
        compare(asRect(Placement.areaFor(Qt.rect(9000, 0, 10, 10), sideBySide)), sideBySide[0]);
        compare(Placement.areaFor(Qt.rect(0, 0, 10, 10), []), null);
    }

    // The screens' available areas from the program: one per screen, in the order of
    // Application.screens, each inside its screen; and no frame around a window the window
    // manager has not framed (here none is).
    function test_screens() {
        const areas = Screens.availableAreas; // qmllint disable unqualified
        compare(areas.length, Application.screens.length);
        for (let i = 0; i < areas.length; ++i) {
            const screen = Application.screens[i];
            const geometry = Qt.rect(screen.virtualX, screen.virtualY, screen.width, screen.height);
            const area = asRect(areas[i]);
            verify(area.width > 0 && area.height > 0, "screen " + i + " has an area");
            compare(Placement.overlap(area, geometry), area.width * area.height, "screen " + i + "'s area lies on it");
        }
        compare(Screens.frameMargins(null), {
                "left": 0,
                "top": 0,
                "right": 0,
                "bottom": 0
            });
    }

    name: "Placement"

    // Places are taken from windows only where the platform tells them; sizes only where the
    // desktop did not force them (a maximised or full-screen window, one covering its screen).
    function test_kept_geometry_data() {
        const screen = Qt.size(1280, 800);
        return [{
                "tag": "xcb places",
                "platform": "xcb",
                "places": true
            }, {
                "tag": "windows places",
                "platform": "windows",
                "places": true
            }, {
                "tag": "offscreen places",
                "platform": "offscreen",
                "places": true
            }, {
                "tag": "wayland no places",
                "platform": "wayland",
                "places": false
            }, {
                "tag": "wayland-egl no places",
                "platform": "wayland-egl",
                "places": false
            }, {
                "tag": "windowed",
                "windowed": true,
                "size": Qt.size(400, 300),
                "screen": screen,
                "users": true
            }, {
                "tag": "maximised",
                "windowed": false,
                "size": Qt.size(1280, 770),
                "screen": screen,
                "users": false
            }, {
                "tag": "screen's width only",
                "windowed": true,
                "size": Qt.size(1280, 300),
                "screen": screen,
                "users": true
            }, {
                "tag": "the whole screen",
                "windowed": true,
                "size": Qt.size(1280, 800),
                "screen": screen,
                "users": false
            }, {
                "tag": "larger than the screen",
                "windowed": true,
                "size": Qt.size(1300, 900),
                "screen": screen,
                "users": false
            }];
    }

    function test_kept_geometry(data) {
        if (data.platform !== undefined)
            compare(Placement.placesKnown(data.platform), data.places);
        else
            compare(Placement.sizeIsUsers(data.windowed, data.size, data.screen), data.users);
    }

    // A second clock whose stored place another clock's window takes opens cascaded from it.
    function test_cascade_data() {
        const area = Qt.rect(0, 0, 1920, 1050);
        const size = {
            "width": 400,
            "height": 360
        };
        const at = (x, y) => Object.assign({
                    "x": x,
                    "y": y
                }, size);
        return [{
                "tag": "no other clock: kept",
                "stored": at(600, 400),
                "others": [],
                "placed": at(600, 400)
            }, {
                "tag": "another clock elsewhere: kept",
                "stored": at(600, 400),
                "others": [at(100, 100)],
                "placed": at(600, 400)
            }, {
                "tag": "another clock a step away: kept",
                "stored": at(600, 400),
                "others": [at(570, 370)],
                "placed": at(600, 400)
            }, {
                "tag": "another clock in the same place: one step on",
                "stored": at(600, 400),
                "others": [at(600, 400)],
                "placed": at(630, 430)
            }, {
                "tag": "another clock a few pixels off: one step on",
                "stored": at(600, 400),
                "others": [at(612, 395)],
                "placed": at(630, 430)
            }, {
                "tag": "two clocks cascaded there already: past both",
                "stored": at(600, 400),
                "others": [at(600, 400), at(630, 430)],
                "placed": at(660, 460)
            }, {
                "tag": "in the bottom-right corner: to the area's top-left",
                "stored": at(1520, 690),
                "others": [at(1520, 690)],
                "placed": at(0, 0)
            }, {
                "tag": "in the corner, the top-left taken too: a step from it",
                "stored": at(1520, 690),
                "others": [at(1520, 690), at(0, 0)],
                "placed": at(30, 30)
            }].map(row => Object.assign(row, {
                        "area": area
                    }));
    }

    function test_cascade(data) {
        const placed = asRect(Placement.cascade(data.stored, data.others, 30, data.area));
        compare(placed, asRect(data.placed));
        verify(!Placement.isTaken(placed, data.others, 30) || data.others.length === 0);
    }
}

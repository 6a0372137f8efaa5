// Where the clock's windows open: wholly inside the available area of one screen. Rectangles and
// areas are anything with x, y, width and height (a QML rect, a plain object).

// The area two rectangles share, in square pixels; 0 when they do not meet.
export function overlap(a, b) {
    const width = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
    const height = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

// The area of the screen the rectangle overlaps most, or the primary screen's (the first) when
// it overlaps none; null without screens.
export function areaFor(rect, areas) {
    let best = null;
    let bestOverlap = 0;
    for (const area of areas) {
        const shared = overlap(rect, area);
        if (shared > bestOverlap) {
            best = area;
            bestOverlap = shared;
        }
    }
    if (best === null && areas.length > 0)
        best = areas[0];
    return best;
}

// The rectangle inside the area: shrunk to the area where it is larger, then moved just enough to
// lie wholly inside; a rectangle that fits already stays where it is.
export function fit(rect, area) {
    const width = Math.min(rect.width, area.width);
    const height = Math.min(rect.height, area.height);
    return {
        "x": Math.max(area.x, Math.min(rect.x, area.x + area.width - width)),
        "y": Math.max(area.y, Math.min(rect.y, area.y + area.height - height)),
        "width": width,
        "height": height
    };
}

// Where a window with this geometry (its content) opens, given the screens' available areas (the
// primary screen's first) and the margins of the window manager's frame around the content
// ({left, top, right, bottom}; none when left out): the frame inside the area of the screen it
// overlaps most, else the primary screen's. Without screens it stays as it is.
export function place(rect, areas, margins) {
    const m = margins || {
        "left": 0,
        "top": 0,
        "right": 0,
        "bottom": 0
    };
    const frame = {
        "x": rect.x - m.left,
        "y": rect.y - m.top,
        "width": rect.width + m.left + m.right,
        "height": rect.height + m.top + m.bottom
    };
    const area = areaFor(frame, areas);
    if (area === null)
        return {
            "x": rect.x,
            "y": rect.y,
            "width": rect.width,
            "height": rect.height
        };
    const placed = fit(frame, area);
    return {
        "x": placed.x + m.left,
        "y": placed.y + m.top,
        "width": Math.max(0, placed.width - m.left - m.right),
        "height": Math.max(0, placed.height - m.top - m.bottom)
    };
}

// The scale at which content of a natural size fits a window of this size: 1 where it fits as it
// is, never more (it is not enlarged).
export function fitScale(width, height, naturalWidth, naturalHeight) {
    if (width <= 0 || height <= 0 || naturalWidth <= 0 || naturalHeight <= 0)
        return 1;
    return Math.min(1, width / naturalWidth, height / naturalHeight);
}

// Whether a window at this rectangle would hide one of the others: its top-left corner is less
// than `step` away from another's in both directions.
export function isTaken(rect, others, step) {
    return others.some(other => Math.abs(other.x - rect.x) < step && Math.abs(other.y - rect.y) < step);
}

// Where a window opens when other windows may sit in its place: cascaded, moved `step` right and
// down (back to the area's top-left corner where that leaves the area) until no other one's
// corner is that close, so each shows its title bar. A place that is free is kept; where no free
// place is found, the window stays where it was.
export function cascade(rect, others, step, area) {
    let x = rect.x;
    let y = rect.y;
    for (let tries = 0; tries < 100; ++tries) {
        if (!isTaken({
                "x": x,
                "y": y
            }, others, step))
            return {
                "x": x,
                "y": y,
                "width": rect.width,
                "height": rect.height
            };
        x += step;
        y += step;
        if (area && (x + rect.width > area.x + area.width || y + rect.height > area.y + area.height)) {
            x = area.x;
            y = area.y;
        }
    }
    return {
        "x": rect.x,
        "y": rect.y,
        "width": rect.width,
        "height": rect.height
    };
}

// Whether the window system tells the clock where its windows are: a native Wayland one does not
// (every window reads as being at 0,0 there, whatever the compositor made of it).
export function placesKnown(platformName) {
    return !platformName.startsWith("wayland");
}

// Whether a window's size is the user's to keep: the window is `windowed` (neither maximised nor
// full screen) and does not cover the whole of its screen, as on desktops that give every window
// the whole screen (a kiosk).
export function sizeIsUsers(windowed, size, screenSize) {
    return windowed && !(size.width >= screenSize.width && size.height >= screenSize.height);
}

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

// Where a window with this geometry opens, given the screens' available areas (the primary
// screen's first): inside the area of the screen it overlaps most, else the primary screen's.
// Without screens it stays as it is.
export function place(rect, areas) {
    const area = areaFor(rect, areas);
    if (area === null)
        return {
            "x": rect.x,
            "y": rect.y,
            "width": rect.width,
            "height": rect.height
        };
    return fit(rect, area);
}

// The available area of each screen, from the screens' descriptions (as in Application.screens,
// the primary screen's first). A description gives the screen's position and size but only the
// size of the whole desktop's available area, so a screen's area is its geometry cut down to that
// size (which, with a single screen, leaves out what panels and task bars take at its right and
// bottom).
export function screenAreas(screens) {
    const areas = [];
    for (let i = 0; i < screens.length; ++i) {
        const screen = screens[i];
        areas.push({
            "x": screen.virtualX,
            "y": screen.virtualY,
            "width": Math.min(screen.width, screen.desktopAvailableWidth),
            "height": Math.min(screen.height, screen.desktopAvailableHeight)
        });
    }
    return areas;
}

// Corner radii that Qt Quick's software renderer draws without steps at any display scale.

// The software renderer draws a rounded rectangle's corners from an image of the radius in whole
// logical pixels, scaled by the screen's device pixel ratio, and fills the straight edges between
// them on their own. Where the radius does not come to whole device pixels (15 at 150 % is 22.5),
// the corners are scaled from a pixel more than they cover and miss the edges: 1–2 px steps where
// a curve meets a straight edge. The radius is therefore the largest one of whole logical pixels,
// not above the radius asked for, that is whole in device pixels too (at 150 % an even one), but no
// less than half of it; where the scale has no such radius, the radius asked for in whole pixels.
export function wholePixelRadius(radius, devicePixelRatio) {
    const asked = Math.floor(Math.max(0, radius));
    const ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    for (let r = asked; r > 0 && r >= asked / 2; --r) {
        const devicePixels = r * ratio;
        if (Math.abs(devicePixels - Math.round(devicePixels)) < 1e-6)
            return r;
    }
    return asked;
}

// The rounded ends of a button a quarter of its width round, at most half its height (the
// renderer draws no more than that), in whole pixels of the screen.
export function buttonRadius(width, height, devicePixelRatio) {
    return wholePixelRadius(Math.min(width / 4, height / 2), devicePixelRatio);
}

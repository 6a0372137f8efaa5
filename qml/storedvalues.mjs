// Rules for values read back from the settings file, which anyone may have edited: a value the
// clock cannot use reads as its default.

// Whether a stored switch is one: a boolean, or the text the settings file keeps one as ("true"
// or "false", in any case). Any other text, a number among them, is not.
export function isSwitch(value) {
    if (typeof value === "boolean")
        return true;
    if (typeof value !== "string")
        return false;
    const text = value.toLowerCase();
    return text === "true" || text === "false";
}

// The names of the switches whose stored values are not switches: those read as their defaults.
// `stored` maps each name to its value in the file (undefined where the file has none), `defaults`
// each switch's name to its default.
export function unusableSwitches(stored, defaults) {
    return Object.keys(defaults).filter(name => stored[name] !== undefined && !isSwitch(stored[name]));
}

// The alert window's size: the stored one, or the default where the stored one is narrower or
// lower than the least size that shows the alert's texts.
export function alertSize(stored, least, fallback) {
    const usable = stored.width >= least.width && stored.height >= least.height;
    return {
        "width": usable ? stored.width : fallback.width,
        "height": usable ? stored.height : fallback.height
    };
}

// A stored choice: the value where it is one of the choices, else the first (the default).
export function choice(value, choices) {
    return choices.includes(value) ? value : choices[0];
}

// A stored instant, kept as ISO 8601 UTC text ("2026-12-18T10:23:17.000Z"): the text where it is
// one, else `fallback`.
export function instantText(value, fallback) {
    const iso = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,3})?Z$/;
    return typeof value === "string" && iso.test(value) && !isNaN(Date.parse(value)) ? value : fallback;
}

// Whether a locale shows hours of a 24-hour clock, from its name and its short time format (Qt's,
// as Qt.locale() gives them: "de_DE" and "HH:mm", "en_US" and "h:mm AP"): where the format has no
// AM/PM marker outside its quoted text. The C locale (no language set) keeps the 12-hour clock of
// the program's English texts.
export function uses24HourClock(localeName, timeFormat) {
    if (localeName === "C")
        return false;
    return !/a/i.test(timeFormat.replace(/'[^']*'/g, ""));
}

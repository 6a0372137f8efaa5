// The interval alert's rule: which instants an alert is due at, whether a tick raises one, and
// when the next one comes. The tick, the sound started ahead of an alert and the "Next alert"
// line all ask this one module, so they never disagree.
//
// Instants are milliseconds from the epoch. A rule is a plain object:
//   mode      "OnTheHour": every minute of the hour that is a multiple of `interval`, and every
//             full hour, on the clock of the zone; "FromStart": every `interval` minutes counted
//             from `start`, whatever the zone; "OnTheAir": as "FromStart", from the instant
//             `airCountStart` gives (the first key-down since the last ID while the rig answers,
//             the last ID while it does not; none: no alert).
//   interval  minutes between alerts (0: on the hour only; in "FromStart" mode, an hour)
//   start     the instant the count began ("FromStart" and "OnTheAir" modes only)
//   offsetAt  function(instant) -> the zone's offset from UTC in minutes at that instant
//             (0 for UTC; see `zoneOffsets`)

export const onTheHour = "OnTheHour";
export const fromStart = "FromStart";
export const onTheAir = "OnTheAir";
export const modes = [onTheHour, fromStart, onTheAir];

// Whether a mode counts from an instant (`rule.start`) rather than on the clock's minutes.
function countsFromStart(mode) {
    return mode === fromStart || mode === onTheAir;
}

// How long after its due instant a first tick still raises the alert: one first seen later (the
// clock was set forward past it, the machine slept through it) raises nothing.
export const graceMs = 5000;

// A "FromStart" count with no interval set counts whole hours, as "OnTheHour" then alerts only on
// the hour.
export const defaultCountMinutes = 60;

// The longest stretch searched for an "OnTheHour" due minute. Minute 0 of each hour qualifies,
// so one comes within the hour unless a zone's clock is set so as to skip it.
const searchMinutes = 3 * 24 * 60;

// The offsets of the displayed clock: the process's local zone, or UTC.
export function zoneOffsets(utc) {
    return utc ? () => 0 : instant => -new Date(instant).getTimezoneOffset();
}

// Hours, minutes and seconds of an instant on a clock that many minutes ahead of UTC.
export function wallFields(instant, offsetMinutes) {
    const shifted = new Date(instant + offsetMinutes * 60000);
    return {
        "hours": shifted.getUTCHours(),
        "minutes": shifted.getUTCMinutes(),
        "seconds": shifted.getUTCSeconds()
    };
}

// Every multiple of the interval qualifies, and minute 0 always; interval 0 leaves only minute 0.
export function isQualifyingMinute(minutes, interval) {
    return minutes % interval === 0 || minutes === 0;
}

// The count's step in milliseconds.
function countStep(rule) {
    return (rule.interval >= 1 ? rule.interval : defaultCountMinutes) * 60000;
}

// Whether an "OnTheHour" alert is due at the start of the minute that begins at this instant.
function minuteQualifies(minuteStart, rule) {
    return isQualifyingMinute(wallFields(minuteStart, rule.offsetAt(minuteStart)).minutes, rule.interval);
}

// The latest due instant at or before this one, or NaN when none is known (none within the
// searched stretch). The start of a "FromStart" count is no due instant itself: pressing the
// button raises no alert, and none is due before the first interval from it has passed (a start
// that lies ahead, on a clock set back since, counts from its instant all the same).
export function dueAtOrBefore(instant, rule) {
    if (countsFromStart(rule.mode)) {
        const step = countStep(rule);
        const k = Math.floor((instant - rule.start) / step);
        return k >= 1 ? rule.start + k * step : NaN;
    }
    let minute = Math.floor(instant / 60000);
    for (let i = 0; i < searchMinutes; ++i, --minute) {
        if (minuteQualifies(minute * 60000, rule))
            return minute * 60000;
    }
    return NaN;
}

// The first due instant after this one, or NaN when none comes within the searched stretch.
export function nextDue(instant, rule) {
    if (countsFromStart(rule.mode)) {
        const step = countStep(rule);
        const k = Math.max(1, Math.floor((instant - rule.start) / step) + 1);
        return rule.start + k * step;
    }
    // Minute 0 qualifies, so on a clock that keeps its offset the due minute comes within the
    // hour: it is counted on from the next minute at that offset, and taken where the zone's
    // offset there is still the same. Across a change of offset the minutes are searched one by
    // one. (Reading a local zone's offset costs the C library a look at the zone file each time.)
    const next = (Math.floor(instant / 60000) + 1) * 60000;
    const offset = rule.offsetAt(next);
    const wallMinute = wallFields(next, offset).minutes;
    let ahead = 0;
    while (ahead < 60 && !isQualifyingMinute((wallMinute + ahead) % 60, rule.interval))
        ++ahead;
    const counted = next + ahead * 60000;
    if (ahead < 60 && rule.offsetAt(counted) === offset)
        return counted;
    let minute = Math.floor(instant / 60000) + 1;
    for (let i = 0; i < searchMinutes; ++i, ++minute) {
        if (minuteQualifies(minute * 60000, rule))
            return minute * 60000;
    }
    return NaN;
}

// The due instant a tick at `instant` raises an alert for, or NaN when it raises none. It is the
// latest due instant, if the tick comes within `graceMs` of it, is the first tick seen within the
// minute from it (the previous tick, at `previousTick`, came before it or a minute or more after
// it: the clock was set back), and no alert was raised for it yet (`alerted` lists the due
// instants that raised one). Whether the timer is armed is the caller's.
export function alertDue(instant, previousTick, alerted, rule) {
    // Within `graceMs` of an "OnTheHour" due instant is only the start of its own minute: the
    // other ticks of a minute need not look at the zone's clock at all.
    const ownMinute = Math.floor(instant / 60000) * 60000;
    const due = countsFromStart(rule.mode) ? dueAtOrBefore(instant, rule) : ownMinute;
    if (!(instant - due < graceMs))
        return NaN;
    if (!countsFromStart(rule.mode) && !minuteQualifies(due, rule))
        return NaN;
    const firstSeen = previousTick < due || previousTick >= due + 60000;
    return firstSeen && !alerted.includes(due) ? due : NaN;
}

// The alerted due instants with this one added, keeping those within `spanMs` of it either way:
// a clock set back or forward by less than that still knows what has alerted.
export function rememberAlert(alerted, due, spanMs) {
    const kept = alerted.filter(d => Math.abs(d - due) <= spanMs && d !== due);
    kept.push(due);
    return kept;
}

// Milliseconds from this instant until the sound of the next due instant (`due`, when the caller
// has it) is to start, `lead` milliseconds ahead of it, when that start falls within the next
// second (so it is the last tick before the start that plans it); otherwise -1, and the tick at
// the due instant starts the sound.
export function msUntilLeadSound(instant, lead, rule, due = nextDue(instant, rule)) {
    if (lead <= 0)
        return -1;
    const wait = due - lead - instant;
    return wait >= 0 && wait < 1000 ? wait : -1;
}

// "4:32" for 272 seconds; "1:04:05" from an hour on.
export function formatCountdown(seconds) {
    const hours = Math.floor(seconds / 3600);
    const minutes = Math.floor(seconds / 60) % 60;
    const rest = seconds % 60;
    const tail = (rest < 10 ? ":0" : ":") + rest;
    if (hours === 0)
        return minutes + tail;
    return hours + (minutes < 10 ? ":0" : ":") + minutes + tail;
}

// A due time as the clock shows its hours: "10:30" or "10:30 AM"; with its seconds where it has
// any (a count from a moment within a minute).
export function formatDueTime(fields, use24Hour) {
    const minutes = (fields.minutes < 10 ? ":0" : ":") + fields.minutes;
    const seconds = fields.seconds === 0 ? "" : (fields.seconds < 10 ? ":0" : ":") + fields.seconds;
    if (use24Hour)
        return (fields.hours < 10 ? "0" : "") + fields.hours + minutes + seconds;
    const hour = fields.hours % 12 === 0 ? 12 : fields.hours % 12;
    return hour + minutes + seconds + (fields.hours >= 12 ? " PM" : " AM");
}

// The time of the next alert after this instant (`due`, when the caller has it) on the rule's
// clock ("10:30"); empty when none is known.
export function nextDueText(instant, rule, use24Hour, due = nextDue(instant, rule)) {
    return isNaN(due) ? "" : formatDueTime(wallFields(due, rule.offsetAt(due)), use24Hour);
}

// The words of the next-alert line before its countdown, for the due time as nextDueText gives it
// ("Next alert 10:30 · in"); empty when no due time is known.
export function nextAlertLead(dueText) {
    return dueText === "" ? "" : qsTranslate("AlertRule", "Next alert %1 · in").arg(dueText);
}

// The whole seconds from this instant until `due`, rounded up, as a countdown ("4:32").
export function countdownText(instant, due) {
    return formatCountdown(Math.ceil((due - instant) / 1000));
}

// The next alert (`due`, when the caller has it) as the main window tells it at this instant: its
// time on the rule's clock and the whole seconds left until it, rounded up ("Next alert 10:30 ·
// in 4:32"); empty when none is known.
export function nextAlertText(instant, rule, use24Hour, due = nextDue(instant, rule)) {
    const lead = nextAlertLead(nextDueText(instant, rule, use24Hour, due));
    return nextAlertLine(lead, lead === "" ? "" : countdownText(instant, due));
}

// The line as a screen reader is to speak it: a comma where the eye reads a middle dot, which
// screen readers read out as "middle dot".
export function spokenLine(line) {
    return line.replace(/ · /g, ", ");
}

// The next-alert line from its words and its countdown (if it has one); empty without words.
export function nextAlertLine(lead, countdown) {
    if (lead === "" || countdown === "")
        return lead;
    return lead + " " + countdown;
}

// "On the Air": the count follows the transmitter. Its state is the last ID point (`lastId`: an
// alert, the "identified" control, arming) and the first key-down at or after it (`keyDown`, NaN
// while the station has not transmitted since). Instants are whole seconds, so a due time is too.

// How the rig link stands, as the count sees it.
export const rigWaiting = "waiting";
export const rigAnswering = "answering";
export const rigNotAnswering = "notAnswering";
export const rigNoPtt = "noPtt";

// The whole second an instant falls in.
export function wholeSecond(instant) {
    return instant - ((instant % 1000) + 1000) % 1000;
}

// The count after an ID point at this instant: a transmitter keyed there counts from it.
export function airIdentified(instant, keyed) {
    const id = wholeSecond(instant);
    return {
        "lastId": id,
        "keyDown": keyed ? id : NaN
    };
}

// The count after the transmitter is seen keyed at this instant: the first key-down since the
// last ID starts it; later ones change nothing (a transmission does not postpone its ID).
export function airKeyed(count, instant) {
    if (!isNaN(count.keyDown))
        return count;
    return {
        "lastId": count.lastId,
        "keyDown": Math.max(wholeSecond(instant), count.lastId)
    };
}

// Whether the rig's word on the transmitter is followed: only while it answers with the PTT state.
export function rigFollowed(link) {
    return link === rigAnswering;
}

// The instant the "OnTheAir" count runs from: the first key-down since the last ID while the rig
// is followed (NaN, no alert, while there was none); otherwise every interval from the last ID.
export function airCountStart(count, link) {
    return rigFollowed(link) ? count.keyDown : count.lastId;
}

// "10:43" or "10:43 AM": a time on the rule's clock to the minute, the seconds dropped (an ID
// "by" that minute is never late).
export function minuteText(instant, rule, use24Hour) {
    const fields = wallFields(instant, rule.offsetAt(instant));
    return formatDueTime({
            "hours": fields.hours,
            "minutes": fields.minutes,
            "seconds": 0
        }, use24Hour);
}

// The "On the Air" line at this instant, as its words and its countdown (empty where it has
// none): "On the air" and "3:12 · ID by 10:43" while a count runs, "Off the air · last ID 10:21"
// while none does, and while the rig is not followed what it does instead ("Rig not answering at
// localhost:4532 — reminding every 10 min"). `due` is the next due instant.
export function airLine(instant, rule, count, link, address, use24Hour, due) {
    const every = qsTranslate("AlertRule", " — reminding every %1 min").arg(countStep(rule) / 60000);
    if (link === rigWaiting)
        return { "lead": qsTranslate("AlertRule", "Reaching the rig at %1").arg(address), "countdown": "" };
    if (link === rigNoPtt)
        return { "lead": qsTranslate("AlertRule", "Rig at %1 gives no PTT state").arg(address) + every, "countdown": "" };
    if (!rigFollowed(link))
        return { "lead": qsTranslate("AlertRule", "Rig not answering at %1").arg(address) + every, "countdown": "" };
    if (isNaN(due))
        return { "lead": qsTranslate("AlertRule", "Off the air · last ID %1").arg(minuteText(count.lastId, rule, use24Hour)), "countdown": "" };
    return {
        "lead": qsTranslate("AlertRule", "On the air"),
        "countdown": qsTranslate("AlertRule", "%1 · ID by %2").arg(countdownText(instant, due)).arg(minuteText(due, rule, use24Hour))
    };
}

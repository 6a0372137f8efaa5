#!/usr/bin/env bash
# The clock as a blind user hears it in German, the language of the system's locale (LANG):
# Orca walks both windows, the sound list, the file dialog and the alerts by the keyboard alone
# (spoken_walk.sh), and each control must be spoken as the table below has it. Orca itself
# speaks English here (its roles and states), as the machine has no German locale of its own.
source "$(dirname "$0")/a11y.sh"
a11y_session "$0" "$@"
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/a11y.sh"
trap 'cp "${SPOKEN:-}" "$E2E_ARTIFACTS/spoken-de.log" 2> /dev/null || true; cp "$E2E_DIR/orca-debug.txt" "$E2E_ARTIFACTS/orca-debug-de.txt" 2> /dev/null || true; cat "$E2E_DIR/heard.txt" 2> /dev/null || true; e2e_cleanup; a11y_cleanup' EXIT
command -v orca > /dev/null || fail "Orca is not installed (scripts/install-deps.sh --test)"

# The German locale, from the system's setting: German texts and, as nothing is stored, the
# 24-hour clock.
CLOCK_ARGS=()
CLOCK_ENV=(LANG=de_DE.UTF-8)
declare -A SAY=(
  [main_title]="Tavrel"
  [settings_title]="Einstellungen"
  [alert_title]="Rufzeichen nennen!"
  [file_dialog_title]="WAV-Datei wählen"
  # X keeps the title in Latin-1, xdotool reads it so: the umlaut is left to the pattern.
  [file_dialog_window]="WAV-Datei w.+hlen"
  [activate]="Timer aktivieren"
  [activate_press]="Zum Starten des Timers drücken"
  [timer_active]="Timer aktiv"
  [next_alert]="Nächster Hinweis"
  [time_left]="in"
  [settings]="Einstellungen"
  [display_alert]="Hinweis zeigen"
  [alert]="Rufzeichen nennen!"
  [alert_keys]="Escape, Eingabe oder Leertaste drücken"
  [sound_chime]="Hinweiston: Gong"
  [sound_ping]="Hinweiston: Ping"
  [chime]="Gong"
  [ping]="Ping"
  [custom]="Eigene WAV-Datei( dot dot dot|\.\.\.)"
  [custom_opens]="Öffnet einen Dateidialog zur Wahl einer WAV-Datei"
  [test_sound]="Ton testen"
  [volume]="Lautstärke"
  [visual]="Anzeige an.*Hinweise öffnen ein Fenster\. Zum Abschalten drücken"
  [audio]="Ton an.*Hinweise spielen den Ton\. Zum Stummschalten drücken"
  [clock_12]="24-Stunden-Format.*Drücken für die 12-Stunden-Anzeige"
  [clock_24]="12-Stunden-Format.*Drücken für die 24-Stunden-Anzeige"
  [clock_after]=false
  [local_time]="Ortszeit.*Die Uhr zeigt die Ortszeit\. Drücken für UTC"
  [interval_10]="Intervall: 10 Min\."
  [interval_15]="Intervall: 15 Min\."
  [auto]="Automatisch.*Hinweisfenster schließen sich nach 10 Sekunden selbst\. Drücken, damit sie auf einen Klick warten"
  [manual]="Manuell.*Hinweisfenster warten auf einen Klick\. Drücken, damit sie sich selbst schließen"
  [both]="Beide Zeiten.*Drücken, um Ortszeit und UTC zusammen zu zeigen"
  [both_on]="Beide Zeiten.*Ortszeit und UTC werden zusammen gezeigt\. Drücken, um nur eine zu zeigen"
  [count_hour]="Zählung: Volle Stunde.*Intervall ab der vollen Stunde, ab dem Start des Timers oder ab dem ersten Tasten zählen"
  [from_start]="Ab Start"
  [on_the_air]="Auf Sendung"
  [rig]="Adresse des Funkgeräts \(rigctld Host:Port\)"
  [count_air]="Zählung: Auf Sendung"
  [on_the_hour]="Volle Stunde"
)
source "$(dirname "$0")/spoken_walk.sh"

# The date is read as one sentence: a no-break space after the day's full stop, which a speech
# synthesiser (and speech-dispatcher, which splits at a full stop and a space) does not end a
# sentence at.
days=(Sonntag Montag Dienstag Mittwoch Donnerstag Freitag Samstag)
months=(Januar Februar März April Mai Juni Juli August September Oktober November Dezember)
nbsp=$'\xc2\xa0'
today="${days[$(date +%w)]}, $(date +%-d).${nbsp}${months[$(($(date +%-m) - 1))]} $(date +%Y)"
tree Tavrel
grep -q -P "^Tavrel\tlabel\t\Q$today\E\t" <<< "$TREE" || fail "the date is not named \"$today\" with a no-break space; the tree:
$TREE"
pass "the German date is named as one sentence: \"$today\""

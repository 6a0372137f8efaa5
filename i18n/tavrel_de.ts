<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AlertRule</name>
    <message>
        <source>Next alert %1 · in</source>
        <translation>Nächster Hinweis %1 · in</translation>
    </message>
    <message>
        <source> — reminding every %1 min</source>
        <translation> — Hinweis alle %1 Min.</translation>
    </message>
    <message>
        <source>Reaching the rig at %1</source>
        <translation>Verbinde mit dem Funkgerät an %1</translation>
    </message>
    <message>
        <source>Rig at %1 gives no PTT state</source>
        <translation>Funkgerät an %1 meldet keinen PTT-Zustand</translation>
    </message>
    <message>
        <source>Rig not answering at %1</source>
        <translation>Funkgerät an %1 antwortet nicht</translation>
    </message>
    <message>
        <source>Off the air · last ID %1</source>
        <translation>Nicht auf Sendung · letzte Nennung %1</translation>
    </message>
    <message>
        <source>On the air</source>
        <translation>Auf Sendung</translation>
    </message>
    <message>
        <source>%1 · ID by %2</source>
        <translation>%1 · Rufzeichen bis %2</translation>
    </message>
</context>
<context>
    <name>AlertWindow</name>
    <message>
        <source>Time to ID!</source>
        <translation>Rufzeichen nennen!</translation>
    </message>
    <message>
        <source>Click anywhere to dismiss!</source>
        <translation>Zum Schließen irgendwo klicken!</translation>
    </message>
    <message>
        <source>Click anywhere, or press Escape, Return or Space, to dismiss!</source>
        <translation>Zum Schließen irgendwo klicken oder Escape, Eingabe oder Leertaste drücken!</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Locale to be used in the user interface</source>
        <translation>Sprache und Region der Bedienoberfläche</translation>
    </message>
    <message>
        <source>Desktop clock with an interval alert</source>
        <translation>Tischuhr mit Intervall-Hinweis</translation>
    </message>
</context>
<context>
    <name>HelpText</name>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>Aufruf: %1 [Optionen]</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Optionen:</translation>
    </message>
    <message>
        <source>%1 is in the folder:</source>
        <translation>%1 liegt im Ordner:</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Time to ID!</source>
        <translation>Rufzeichen nennen!</translation>
    </message>
    <message>
        <source>Click anywhere to dismiss!</source>
        <translation>Zum Schließen irgendwo klicken!</translation>
    </message>
    <message>
        <source>Timer Active</source>
        <translation>Timer aktiv</translation>
    </message>
    <message>
        <source>Activate Timer</source>
        <translation>Timer aktivieren</translation>
    </message>
    <message>
        <source>Display Alert</source>
        <translation>Hinweis zeigen</translation>
    </message>
    <message>
        <source>Identified</source>
        <translation>Rufzeichen genannt</translation>
    </message>
    <message>
        <source>Restart the count to the next ID (key I)</source>
        <translation>Zählung bis zur nächsten Rufzeichennennung neu beginnen (Taste I)</translation>
    </message>
    <message>
        <source>Another clock&apos;s lock could not be checked; this clock runs unguarded.</source>
        <translation>Die Sperre einer anderen Uhr ließ sich nicht prüfen; diese Uhr läuft ungeschützt.</translation>
    </message>
    <message>
        <source>Press to arm the interval alert.</source>
        <translation>Zum Starten des Timers drücken.</translation>
    </message>
    <message>
        <source>Press to disarm.</source>
        <translation>Zum Anhalten drücken.</translation>
    </message>
    <message>
        <source>Next alert %1. T says the time left; press to disarm.</source>
        <translation>Nächster Hinweis %1. Die Taste T sagt die verbleibende Zeit; zum Anhalten drücken.</translation>
    </message>
    <message>
        <source>Universal Time</source>
        <translation>Weltzeit (UTC)</translation>
    </message>
    <message>
        <source>Local Time</source>
        <translation>Ortszeit</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>SettingsManager</name>
    <message>
        <source>Bell</source>
        <translation>Glocke</translation>
    </message>
    <message>
        <source>Chime</source>
        <translation>Gong</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Custom WAV...</source>
        <translation>Eigene WAV-Datei...</translation>
    </message>
    <message>
        <source>Tone 500 Hz</source>
        <translation>Ton 500 Hz</translation>
    </message>
    <message>
        <source>Tone 1000 Hz</source>
        <translation>Ton 1000 Hz</translation>
    </message>
    <message>
        <source>Tone 2000 Hz</source>
        <translation>Ton 2000 Hz</translation>
    </message>
    <message>
        <source>The settings file %1 is larger than 1 MB, so it is not read: the clock starts with its default settings.</source>
        <translation>Die Einstellungsdatei %1 ist größer als 1 MB und wird nicht gelesen: Die Uhr startet mit ihren Standardeinstellungen.</translation>
    </message>
    <message>
        <source>The settings file %1 is larger than 1 MB, so it is left as it is and not read: the clock keeps its settings in %2 instead.</source>
        <translation>Die Einstellungsdatei %1 ist größer als 1 MB und bleibt daher ungelesen und unverändert: Die Uhr speichert ihre Einstellungen stattdessen in %2.</translation>
    </message>
    <message>
        <source>Only a sound file on this computer is played; %1 is not one.</source>
        <translation>Abgespielt wird nur eine Tondatei auf diesem Computer; %1 ist keine.</translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Settings Menu</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>No sound device: alerts are silent</source>
        <translation>Kein Audiogerät: Hinweise bleiben stumm</translation>
    </message>
    <message>
        <source>On the Hour</source>
        <translation>Volle Stunde</translation>
    </message>
    <message>
        <source>From Start</source>
        <translation>Ab Start</translation>
    </message>
    <message>
        <source>On the Air</source>
        <translation>Auf Sendung</translation>
    </message>
    <message>
        <source>Rig (rigctld):</source>
        <translation>Funkgerät (rigctld):</translation>
    </message>
    <message>
        <source>Rig address (rigctld host:port)</source>
        <translation>Adresse des Funkgeräts (rigctld Host:Port)</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Keine Datei gewählt</translation>
    </message>
    <message>
        <source>Alert Sound: %1</source>
        <translation>Hinweiston: %1</translation>
    </message>
    <message>
        <source>  Select the sound for the audio alert  </source>
        <translation>  Ton für den hörbaren Hinweis wählen  </translation>
    </message>
    <message>
        <source>Opens a file dialog to choose a WAV file</source>
        <translation>Öffnet einen Dateidialog zur Wahl einer WAV-Datei</translation>
    </message>
    <message>
        <source>Test Sound</source>
        <translation>Ton testen</translation>
    </message>
    <message>
        <source>  Preview the current sound selection </source>
        <translation>  Den gewählten Ton probehören </translation>
    </message>
    <message>
        <source>Audio Volume Control</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Visual Active</source>
        <translation>Anzeige an</translation>
    </message>
    <message>
        <source>Visual Muted</source>
        <translation>Anzeige aus</translation>
    </message>
    <message>
        <source>Alerts open a window. Press to mute it.</source>
        <translation>Hinweise öffnen ein Fenster. Zum Abschalten drücken.</translation>
    </message>
    <message>
        <source>Alerts open no window. Press to turn it on.</source>
        <translation>Hinweise öffnen kein Fenster. Zum Einschalten drücken.</translation>
    </message>
    <message>
        <source>  Turn on/off the visual indicator  </source>
        <translation>  Sichtbaren Hinweis ein- und ausschalten  </translation>
    </message>
    <message>
        <source>Audio Active</source>
        <translation>Ton an</translation>
    </message>
    <message>
        <source>Audio Muted</source>
        <translation>Ton aus</translation>
    </message>
    <message>
        <source>Alerts play the sound. Press to mute it.</source>
        <translation>Hinweise spielen den Ton. Zum Stummschalten drücken.</translation>
    </message>
    <message>
        <source>Alerts are silent. Press to turn the sound on.</source>
        <translation>Hinweise sind stumm. Zum Einschalten des Tons drücken.</translation>
    </message>
    <message>
        <source>Turn on/off the audible indicator</source>
        <translation>Hörbaren Hinweis ein- und ausschalten</translation>
    </message>
    <message>
        <source>24 Hour Format</source>
        <translation>24-Stunden-Format</translation>
    </message>
    <message>
        <source>12 Hour Format</source>
        <translation>12-Stunden-Format</translation>
    </message>
    <message>
        <source>Press for the 12 hour clock.</source>
        <translation>Drücken für die 12-Stunden-Anzeige.</translation>
    </message>
    <message>
        <source>Press for the 24 hour clock.</source>
        <translation>Drücken für die 24-Stunden-Anzeige.</translation>
    </message>
    <message>
        <source>  Toggle between 12 hour and 24 hour clock format  </source>
        <translation>  Zwischen 12- und 24-Stunden-Anzeige wechseln  </translation>
    </message>
    <message>
        <source>UTC</source>
        <translation>UTC</translation>
    </message>
    <message>
        <source>Local Time</source>
        <translation>Ortszeit</translation>
    </message>
    <message>
        <source>The clock shows UTC. Press for local time.</source>
        <translation>Die Uhr zeigt UTC. Drücken für die Ortszeit.</translation>
    </message>
    <message>
        <source>The clock shows local time. Press for UTC.</source>
        <translation>Die Uhr zeigt die Ortszeit. Drücken für UTC.</translation>
    </message>
    <message>
        <source>  Toggle between local and UTC time  </source>
        <translation>  Zwischen Ortszeit und UTC wechseln  </translation>
    </message>
    <message>
        <source>Interval: %1 Min</source>
        <translation>Intervall: %1 Min.</translation>
    </message>
    <message>
        <source>  Select the time between alerts  </source>
        <translation>  Zeit zwischen den Hinweisen wählen  </translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Alert windows wait for a click. Press to have them close by themselves.</source>
        <translation>Hinweisfenster warten auf einen Klick. Drücken, damit sie sich selbst schließen.</translation>
    </message>
    <message>
        <source>Alert windows close by themselves after 10 seconds. Press to have them wait for a click.</source>
        <translation>Hinweisfenster schließen sich nach 10 Sekunden selbst. Drücken, damit sie auf einen Klick warten.</translation>
    </message>
    <message>
        <source>  Have the alert screen automatically dismissed
                or require a mouse click  </source>
        <translation>  Hinweisfenster automatisch schließen
                oder auf einen Mausklick warten  </translation>
    </message>
    <message>
        <source>Show Both Times</source>
        <translation>Beide Zeiten</translation>
    </message>
    <message>
        <source>Local time and UTC are shown together. Press to show one.</source>
        <translation>Ortszeit und UTC werden zusammen gezeigt. Drücken, um nur eine zu zeigen.</translation>
    </message>
    <message>
        <source>Press to show local time and UTC together.</source>
        <translation>Drücken, um Ortszeit und UTC zusammen zu zeigen.</translation>
    </message>
    <message>
        <source>  Show local time and UTC together  </source>
        <translation>  Ortszeit und UTC zusammen zeigen  </translation>
    </message>
    <message>
        <source>Count: %1</source>
        <translation>Zählung: %1</translation>
    </message>
    <message>
        <source>  Count the interval from the full hour, from activating
                the timer or from the first key-down  </source>
        <translation>  Intervall ab der vollen Stunde, ab dem Start
                des Timers oder ab dem ersten Tasten zählen  </translation>
    </message>
    <message>
        <source>Select a WAV File</source>
        <translation>WAV-Datei wählen</translation>
    </message>
    <message>
        <source>WAV files (*.wav)</source>
        <translation>WAV-Dateien (*.wav)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>SettingsWriter</name>
    <message>
        <source>Changes cannot be saved to %1: %2</source>
        <translation>Änderungen lassen sich nicht in %1 speichern: %2</translation>
    </message>
    <message>
        <source>it is a link to %1, whose folder does not exist</source>
        <translation>sie ist ein Verweis auf %1, dessen Ordner nicht existiert</translation>
    </message>
    <message>
        <source>its folder cannot be made</source>
        <translation>ihr Ordner lässt sich nicht anlegen</translation>
    </message>
    <message>
        <source>it is not a file</source>
        <translation>sie ist keine Datei</translation>
    </message>
    <message>
        <source>it is larger than 1 MB, so it is left as it is</source>
        <translation>sie ist größer als 1 MB und bleibt daher unverändert</translation>
    </message>
    <message>
        <source>its folder cannot be written (%1)</source>
        <translation>in ihren Ordner lässt sich nicht schreiben (%1)</translation>
    </message>
    <message>
        <source>there is no room for it (%1)</source>
        <translation>für sie ist kein Platz (%1)</translation>
    </message>
    <message>
        <source>it cannot be written (%1)</source>
        <translation>sie lässt sich nicht schreiben (%1)</translation>
    </message>
</context>
</TS>

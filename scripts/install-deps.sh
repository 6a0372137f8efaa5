#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages the clock needs to build, run and be tested.
# Only what is missing is installed; a machine that has everything is left alone.
set -euo pipefail

build_packages=(
  cmake g++ make ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev
  # lrelease for the translations, lupdate to bring them up to date (Qt's LinguistTools).
  qt6-tools-dev qt6-l10n-tools
  libgl-dev libxkbcommon-dev
  # The player's check of the sound server (Qt 6.5 and later on Linux).
  libpulse-dev
)
runtime_packages=(
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtcore qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qt-labs-settings
  qml6-module-qt-labs-folderlistmodel qml6-module-qtquick-shapes qt6-gtk-platformtheme
  qml6-module-qtmultimedia qt6-qpa-plugins libqt6multimedia6
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
  fonts-dejavu-core
  # Qt's own translations (the file dialog's and the command line's texts).
  qt6-translations-l10n
)
headless_packages=(xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick)
test_packages=(
  qml6-module-qttest tzdata bc openbox wmctrl tesseract-ocr tesseract-ocr-eng tesseract-ocr-deu
  pulseaudio pulseaudio-utils sox libsox-fmt-pulse faketime libfaketime
  clang-format
  desktop-file-utils appstream dpkg-dev file libxml2-utils lintian man-db
  dbus-daemon at-spi2-core python3-pyatspi python3-xlib orca speech-dispatcher python3-speechd
  notification-daemon
  # Hamlib's rigctld with its dummy rig, and rigctl to key it, for the "On the Air" tests.
  libhamlib-utils
  # Native Wayland: Weston's headless back end, its screenshot client and Qt's Wayland platform;
  # and Weston's XWayland, where the clock runs on X11.
  weston qt6-wayland xwayland
  # What a desktop machine has besides: GStreamer loads every plugin the system holds (PipeWire's
  # for its device monitor), which the package test must tell apart from what the clock needs.
  gstreamer1.0-pipewire
  # All cores kept busy, to check that the tests hold on a loaded machine.
  stress-ng
)

# What the benchmark runs besides: xclock (a floor), Debian's python3 with its X library, and
# Hamlib's rigctld (the rig On the Air polls).
# PipeWire with its PulseAudio server, session manager and a D-Bus session bus, for --server pipewire.
bench_packages=(openbox pulseaudio pulseaudio-utils libfaketime x11-apps python3 python3-xlib libhamlib-utils
  pipewire pipewire-pulse wireplumber dbus)

# The desktop tests (tests/desktops/run.sh): GNOME Shell and KWin headless on Wayland, with XWayland,
# Qt's Wayland platform (Qt 6 for the clock, Qt 5 for plasmashell), GNOME's notification service
# (gjs) and Plasma's (plasmashell), foot and weston-terminal as the program the user works in, and
# what the KDE test builds its input program from (KWin's fake-input protocol).
desktop_packages=(gnome-shell mutter gjs kwin-wayland plasma-desktop kactivitymanagerd xwayland
  qt6-wayland qtwayland5 foot weston libwayland-dev plasma-wayland-protocols gcc libc6-dev
  dbus-daemon pulseaudio pulseaudio-utils faketime libfaketime bc x11-utils imagemagick)

want=("${build_packages[@]}" "${runtime_packages[@]}")
case "${1:-}" in
  --test) want+=("${headless_packages[@]}" "${test_packages[@]}") ;;
  --headless) want+=("${headless_packages[@]}") ;;
  --desktops) want+=("${headless_packages[@]}" "${desktop_packages[@]}") ;;
  --bench) want+=("${headless_packages[@]}" "${bench_packages[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

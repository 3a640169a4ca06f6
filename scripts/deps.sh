#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-speech-dev qt6-speech-flite-plugin
  qt6-pdf-dev qt6-httpserver-dev qtkeychain-qt6-dev qcoro-qt6-dev libqt6sql6-sqlite
  qt6-translations-l10n
  libssl-dev libicu-dev zlib1g-dev libzip-dev nlohmann-json3-dev libgl-dev
  clang libclang-rt-14-dev lld
  fonts-noto-core
  python3-icalendar
  forensics-samples-files
  zip qpdf curl valgrind
  dbus-daemon dbus-bin gnome-keyring libsecret-1-0
  xvfb openbox xdotool
  g++-mingw-w64-x86-64-posix
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

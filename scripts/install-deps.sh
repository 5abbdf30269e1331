#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and benchmarking need.
# Quiet and quick when everything is present; prints what it installs otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libsdl2-dev librubberband-dev libicu-dev nlohmann-json3-dev libxcb1-dev
  qt6-base-dev qt6-base-private-dev qt6-declarative-dev qcoro-qt6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth sox
  qt6-shadertools-dev qt6-declarative-dev-tools qt6-5compat-dev
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-workerscript qml6-module-qtquick-shapes
  qml6-module-qt5compat-graphicaleffects qml6-module-qttest libqt6svg6
  fonts-material-design-icons-iconfont libgl1-mesa-dri libegl1 x11-utils xdotool imagemagick
  openbox dbus at-spi2-core python3-pyatspi playerctl libglib2.0-bin desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
echo "install-deps: done"

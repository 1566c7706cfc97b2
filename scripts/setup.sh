#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the run need.
# Quiet and quick when all of them are already there. "setup.sh fuzz" adds
# what scripts/fuzz.sh needs (clang and its libFuzzer runtime).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev libqt6svg6 qt6-translations-l10n
  libgl-dev
  libicu-dev
  libopencc-dev opencc libopencc-data
  libgif-dev
  libssl-dev
  libgtest-dev googletest
  xvfb xauth x11-apps
  dpkg-dev file desktop-file-utils xz-utils clang-format
  fonts-arphic-uming
  qtkeychain-qt6-dev rclone
  qt6-speech-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  qt6-declarative-dev # Debian 12's TextToSpeech CMake package asks for its QmlIntegration
)
if [ "${1:-}" = fuzz ]; then
  PACKAGES+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

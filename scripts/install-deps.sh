#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; only what is missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config git
  qt6-base-dev libgl-dev qt6-translations-l10n
  libqcustomplot-dev libqcustomplot2.1-qt6
  libpugixml-dev libsqlite3-dev sqlite3 libjpeg62-turbo-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  locales-all xauth xvfb
  gammu ppp
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need.
# Root installs them; a user needs sudo only when something is missing, so a
# machine set up once serves every user. fonts-noto-core is for the tests:
# its black-and-white emoji, which many desktops have beside the colour ones,
# must never split a colour sequence.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config ccache mold python3
  qt6-base-dev qt6-svg-dev libgl-dev
  libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libarchive-dev libacl1-dev acl xvfb xauth libqt6gui6
  libxcb1-dev libxcb-xfixes0-dev libxcb-xinput-dev libxcb-screensaver0-dev
  openbox xcompmgr x11-xserver-utils x11-utils imagemagick xdotool trayer
  fonts-dejavu-core fonts-material-design-icons-iconfont fonts-noto-color-emoji fonts-noto-core
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  # dpkg-query fails when it knows a package not at all: that one is missing too.
  installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
  missing=$(comm -13 <(awk '$1 == "ii" { print $2 }' <<<"$installed" | sort) \
    <(printf '%s\n' "${packages[@]}" | sort))
  if [ -z "$missing" ]; then
    exit 0
  fi
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: these packages are missing and there is no sudo to install them; run this as root:" $missing >&2
    exit 1
  fi
  SUDO="sudo"
fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${packages[@]}"

# shellcheck shell=bash
# Shared by the scripts: installs the Debian packages the project needs when any is missing.
# Sourced, not run.

TINTORA_DEBIAN_PACKAGES=(
  cmake make g++ pkg-config libyajl-dev liblcms2-dev libmd-dev hwdata gettext locales
  libgtest-dev libgmock-dev libbenchmark-dev libjansson-dev
  python3 python3-dev python3-pytest pybind11-dev jq groff-base
  dpkg-dev file bash-completion binutils doxygen edid-decode lintian
  librsvg2-bin libxml2-dev libpng-dev libmimalloc-dev
  libxcb-randr0-dev xvfb x11-xserver-utils argyll python3-pil
  clang-format clang-tidy shellcheck
)

install_deps() {
  local missing=() pkg
  for pkg in "${TINTORA_DEBIAN_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root, or install them)" >&2
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
}

# The translation tests run in German: generates the de_DE.UTF-8 locale when it is missing.
TINTORA_TEST_LOCALE="de_DE.UTF-8"

ensure_test_locale() {
  local name=${TINTORA_TEST_LOCALE%%.*}
  grep -qix "${name}\.utf-\?8" <<<"$(locale -a 2>/dev/null)" && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing locale ${TINTORA_TEST_LOCALE} (run as root, or generate it)" >&2
    return 1
  fi
  local entry="${TINTORA_TEST_LOCALE} UTF-8"
  if grep -q "^# *${entry}\$" /etc/locale.gen 2>/dev/null; then
    sed -i "s/^# *${entry}\$/${entry}/" /etc/locale.gen
  elif ! grep -q "^${entry}\$" /etc/locale.gen 2>/dev/null; then
    echo "${entry}" >>/etc/locale.gen
  fi
  locale-gen
}

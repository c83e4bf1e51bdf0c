# Debian packages the build, the program and the tests need. Sourced by scripts/run and scripts/test.
QUVEXA_PACKAGES=(
  cmake g++ make pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  qtmultimedia5-dev libqt5multimedia5-plugins libqt5multimediawidgets5
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libavformat-dev ffmpeg
  libsecret-1-dev gnome-keyring dbus dbus-x11
  fonts-wqy-microhei qttranslations5-l10n xvfb xauth
  libgtest-dev espeak-ng poppler-utils
  clang libclang-rt-dev
)

install_missing_packages() {
  local missing=()
  for p in "${QUVEXA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
  fi
}

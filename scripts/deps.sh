# Debian packages the build, the program and the tests need. Sourced by scripts/run and scripts/test.
QUVEXA_PACKAGES=(
  cmake g++ make pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5sql5-sqlite
  qtmultimedia5-dev libqt5multimedia5-plugins libqt5multimediawidgets5
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libavformat-dev ffmpeg
  libsecret-1-dev gnome-keyring dbus dbus-x11
  fonts-wqy-microhei qttranslations5-l10n xvfb xauth
  libxcb-xtest0-dev xdotool openbox
  libgtest-dev espeak-ng poppler-utils
  clang libclang-rt-dev
  ccache lld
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
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  fi
}

# CMake options that compile through ccache when it is there; an empty
# launcher clears one cached earlier.
compiler_launcher_options() {
  local launcher=""
  command -v ccache >/dev/null 2>&1 && launcher=ccache
  echo "-DCMAKE_C_COMPILER_LAUNCHER=$launcher -DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"
}

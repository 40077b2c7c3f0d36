# Shared by ./run and ./test: installs the Debian packages that are missing, and nothing else.
# Usage: source scripts/deps.sh; ensure_packages pkg...

ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "error: packages missing (${missing[*]}) and neither root nor sudo available" >&2
      return 1
    fi
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# What building and testing need on a fresh Debian machine.
# dpkg-dev and file: the test that builds the Debian package (dpkg-shlibdeps, CPack's type check).
# qt6-translations-l10n: Qt's Russian texts, which the window loads for its file dialogs.
BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
                qt6-translations-l10n libgtest-dev libgmock-dev fonts-dejavu-core libcli11-dev
                libmd-dev dpkg-dev file)

# What packaging/build-deb needs: the programs' build, CPack's helpers (dpkg-shlibdeps, file).
PACKAGE_BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev qt6-serialport-dev libcli11-dev libmd-dev
                        dpkg-dev file)

# What fuzz/run needs besides: clang and its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Usage: configure DIR [cmake option...]; the options go to the configure step, e.g.
# -DPIC32BOOT_SANITIZE=ON, and may override the flags below.
# The trees are optimised as a release is (-O2), with line tables and function names (-g1) for
# stack traces and profiles rather than full debug information, which took a third of the compile
# time. A tree to step through in a debugger: cmake -S . -B debug -DCMAKE_BUILD_TYPE=Debug.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "$@" >/dev/null
}

# Usage: configure_and_build DIR [cmake option...]: configures DIR and builds all its targets.
configure_and_build() {
  configure "$@"
  cmake --build "$1" -j"$(nproc)"
}

# Qt warns ("XDG_RUNTIME_DIR not set") in every program and test it starts when the variable is
# unset, as on a login without a desktop session or in a container. This gives it what a session
# would: a folder of this user's alone, mode 0700, the one the programs themselves fall back to.
provide_runtime_dir() {
  [ -n "${XDG_RUNTIME_DIR:-}" ] && return 0
  local dir
  dir=${TMPDIR:-/tmp}/runtime-$(id -u)
  mkdir -p -m 0700 "$dir" 2>/dev/null || true
  # Only a real folder owned by this user: never one someone else placed there, nor a link.
  if [ -d "$dir" ] && [ ! -L "$dir" ] && [ -O "$dir" ] && chmod 0700 "$dir"; then
    export XDG_RUNTIME_DIR=$dir
  fi
}

# What scripts/usb-check needs: QEMU (plain emulation, no KVM), busybox for the guest's initramfs,
# udev in the guest, and for the window there Xvfb and xdotool; strace, flock and pkill watch,
# hold and free ports in the scenarios. The kernel package is fetched by the script itself
# (apt-get download).
USB_CHECK_PACKAGES=(qemu-system-x86 busybox-static udev xvfb xdotool strace util-linux procps)

# What scripts/window-check needs: the window under a real window manager on a virtual display,
# driven with xdotool, its stacking read with xprop and xwininfo, screenshots by ImageMagick.
WINDOW_CHECK_PACKAGES=(xvfb openbox xdotool x11-utils imagemagick util-linux)

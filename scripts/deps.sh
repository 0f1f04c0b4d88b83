# shellcheck shell=bash
# Shared by the scripts (sourced, not run): installs the Debian packages the
# build, the tests, the package, the window and the Windows build need, but
# only when one of them is missing. Everything it prints goes to stderr, so a
# script's stdout stays its program's.

JJ_PACKAGES=(
  g++ cmake ninja-build       # compiler and build tools
  libgtest-dev                # tests
  libcli11-dev                # the terminal program's option parser
  nlohmann-json3-dev          # the tests read the trace files (Chrome trace-event JSON) with it
  zlib1g-dev                  # trace files written compressed (.gz), and their tests
  libbenchmark-dev            # benchmarks
  qt6-base-dev libgl-dev      # the window (Qt's CMake package wants the GL headers)
  libxkbcommon-dev            # found by Qt's CMake package; without it configure says "Could NOT find XKB"
  librsvg2-bin                # rsvg-convert renders the icon's PNG sizes at build time
  qt6-svg-dev                 # the window's timeline saved as SVG
  qt6-tools-dev qt6-l10n-tools # the window's translations: Qt6LinguistTools' CMake package, lupdate and lrelease
  fonts-wqy-microhei          # a CJK font, so the Chinese texts show as glyphs
  xvfb xauth x11-utils        # a virtual display (xvfb-run) and xprop/xwininfo for the window test
  xdotool                     # the window test destroys the window as the window system would
  dpkg-dev desktop-file-utils # the package: dpkg-shlibdeps for its dependencies, the desktop entry check
  lintian appstream           # the package's checks: lintian, appstreamcli validate-tree
  python3                     # scripts/bench's driver
)

# Only scripts/screenshot needs these (and xdotool, above, which clicks the button).
JJ_SCREENSHOT_PACKAGES=(
  imagemagick                 # import takes the picture, convert reads pixels
)

# The Windows build, cross-compiled and tested under Wine (scripts/test-windows).
JJ_WINDOWS_PACKAGES=(
  cmake ninja-build           # build tools
  g++-mingw-w64-x86-64-posix  # the cross compiler, posix thread model (std::thread)
  wine64                      # runs the Windows tests
  googletest                  # GoogleTest sources, built for Windows by the script
  libcli11-dev                # header-only libraries the console and the trace files use
  nlohmann-json3-dev
  libz-mingw-w64-dev          # zlib for Windows: compressed trace files
)

# Prints the packages among its arguments that are not installed.
jj_missing_packages() {
  local Package
  for Package in "$@"; do
    if ! dpkg-query -W -f='${Status}\n' "$Package" 2>/dev/null | grep -q '^install ok installed$'; then
      echo "$Package"
    fi
  done
}

# Installs the missing ones among its arguments, by default JJ_PACKAGES.
jj_install_deps() {
  if (($# == 0)); then
    set -- "${JJ_PACKAGES[@]}"
  fi
  local Missing
  mapfile -t Missing < <(jj_missing_packages "$@")
  if ((${#Missing[@]} == 0)); then
    return 0
  fi
  echo "Installing: ${Missing[*]}" >&2
  local Sudo=()
  if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
      echo "error: missing packages (${Missing[*]}) and not root; install them or run with sudo" >&2
      return 1
    fi
    Sudo=(sudo)
  fi
  # Set once the wait for the package lock has been announced.
  local Said=0
  {
    jj_wait_for_lock /var/lib/apt/lists/lock
    jj_apt_get update
    jj_apt_get install -y --no-install-recommends "${Missing[@]}"
  } >&2
}

# How long to wait for another package install (an unattended upgrade, a
# second script) to release the package system's locks before giving up.
JJ_LOCK_TIMEOUT=${JJ_LOCK_TIMEOUT:-900}

# Whether another process holds a lock on one of the files given. apt and
# dpkg lock with fcntl, so only those locks count: flock(1) takes another
# kind, which does not stop them. Files are matched by device and inode,
# which lslocks reports even for another user's process.
jj_lock_held() {
  local Ids
  Ids=$(stat -c '%Hd:%Ld %i' "$@" 2>/dev/null) || true
  lslocks --noheadings --raw --output TYPE,MAJ:MIN,INODE 2>/dev/null |
    awk -v Ids="$Ids" 'BEGIN { n = split(Ids, L, "\n"); for (i = 1; i <= n; i++) Held[L[i]] = 1 }
                       ($1 == "POSIX" || $1 == "OFDLCK") && (($2 " " $3) in Held) { Found = 1 }
                       END { exit !Found }'
}

# Says once per jj_install_deps (whose Said it sets) that it is waiting.
jj_say_waiting() {
  if ((!Said)); then
    echo "Waiting for the package lock: another package install is running (up to ${JJ_LOCK_TIMEOUT} s)" >&2
    Said=1
  fi
}

# apt-get update takes the package lists' lock without waiting for it (apt's
# lock time-out covers only dpkg's locks), so it waits here instead.
jj_wait_for_lock() {
  local Deadline=$((SECONDS + JJ_LOCK_TIMEOUT))
  while ((SECONDS < Deadline)) && jj_lock_held "$@"; do
    jj_say_waiting
    sleep 1
  done
}

# apt-get, waiting up to JJ_LOCK_TIMEOUT seconds for dpkg's lock instead of
# failing at once. apt notes the wait once a second; the first note is
# replaced by one line, the others are left out. Its status is apt-get's.
jj_apt_get() {
  local Line
  while IFS= read -r Line || [[ -n $Line ]]; do
    if [[ $Line == *"Waiting for cache lock:"* ]]; then
      jj_say_waiting
    else
      printf '%s\n' "$Line"
    fi
  done < <("${Sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
             apt-get -o DPkg::Lock::Timeout="$JJ_LOCK_TIMEOUT" "$@" 2>&1)
  wait "$!"
}

# jj_build_release: configures (a new tree, or after the presets changed) and
# builds the release tree, the one scripts/test uses, with the same settings.
# Quiet when there is nothing to do; otherwise it reports on stderr. The
# build step reconfigures by itself when a CMakeLists.txt changes.
jj_build_release() {
  if [[ ! -f build/release/CMakeCache.txt || CMakePresets.json -nt build/release/CMakeCache.txt ]]; then
    cmake --preset release --log-level=WARNING >&2
  fi
  cmake --build --preset release | { grep -vx 'ninja: no work to do.' || true; } >&2
}

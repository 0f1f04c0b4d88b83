# shellcheck shell=bash
# Shared by scripts/run and scripts/test (sourced, not run): installs the
# Debian packages the build, the tests and the window need, but only when
# one of them is missing.

JJ_PACKAGES=(
  g++ cmake ninja-build       # compiler and build tools
  libgtest-dev                # tests
  libcli11-dev                # the terminal program's option parser
  libbenchmark-dev            # benchmarks
  qt6-base-dev libgl-dev      # the window (Qt's CMake package wants the GL headers)
  fonts-wqy-microhei          # a CJK font, so the Chinese texts show as glyphs
  xvfb xauth                  # a virtual display for headless runs (xvfb-run)
  python3                     # scripts/bench's driver
)

jj_missing_packages() {
  local Package
  for Package in "${JJ_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$Package" 2>/dev/null | grep -q '^install ok installed$'; then
      echo "$Package"
    fi
  done
}

jj_install_deps() {
  local Missing
  mapfile -t Missing < <(jj_missing_packages)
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
  "${Sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${Sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${Missing[@]}"
}

#!/usr/bin/env bash
# The window program on a virtual X server, as a window manager sees it: the
# title must be exactly the designed caption (Qt adds the display name to a
# title that does not end with it), the class must name the program, and the
# icon (_NET_WM_ICON) must carry the hicolor renderings, 16 to 256 pixels.
# Then the window is destroyed from outside (XDestroyWindow, as `xdotool
# windowclose` does, not a polite WM_DELETE_WINDOW): the program must end as
# a close ends it, with status 0.
# Usage: x11_window_test.sh <path to jjdemo>
set -euo pipefail
Program=$1
Caption='多线程任务通用写法参考 1.0 by JJ Demo Team  20210806'

if [[ -z "${JJ_IN_XVFB:-}" ]]; then
  JJ_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/deps.sh installs it)" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
"$Program" &
Pid=$!
trap 'kill "$Pid" 2>/dev/null || true; wait "$Pid" 2>/dev/null || true' EXIT

# Up to 60 s for the window to be mapped; a start that fails ends the wait.
Window=""
for ((I = 0; I < 600; ++I)); do
  kill -0 "$Pid" 2>/dev/null || { echo "jjdemo exited before showing its window" >&2; exit 1; }
  Window=$(xwininfo -root -children 2>/dev/null | awk '/"jjdemo" "jjdemo"/ { print $1; exit }')
  [[ -n "$Window" ]] && xwininfo -id "$Window" | grep -q 'Map State: IsViewable' && break
  Window=""
  sleep 0.1
done
[[ -n "$Window" ]] || { echo "no jjdemo window appeared" >&2; exit 1; }

Fail=0
Title=$(xprop -id "$Window" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
if [[ "$Title" != "$Caption" ]]; then
  echo "title: expected '$Caption', got '$Title'" >&2
  Fail=1
fi
# _NET_WM_ICON holds width, height, then the pixels of each size in turn.
Sizes=$(xprop -id "$Window" -notype 32c _NET_WM_ICON | tr -d ',' | awk '
  { for (I = 3; I <= NF; ++I) V[N++] = $I }
  END { for (P = 0; P + 1 < N; P += 2 + V[P] * V[P + 1]) printf "%dx%d ", V[P], V[P + 1] }')
if [[ "$Sizes" != "16x16 32x32 48x48 64x64 128x128 256x256 " ]]; then
  echo "_NET_WM_ICON: expected the six hicolor sizes, got '$Sizes'" >&2
  Fail=1
fi
echo "window $Window: title '$Title', icon sizes $Sizes"

xdotool windowclose "$Window"
# Up to 60 s for the program to end: it stops and joins its workers first.
for ((I = 0; I < 600; ++I)); do
  kill -0 "$Pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$Pid" 2>/dev/null; then
  echo "jjdemo still runs 60 s after its window was destroyed" >&2
  exit 1
fi
Status=0
wait "$Pid" || Status=$?
trap - EXIT
if ((Status != 0)); then
  echo "jjdemo ended with status $Status after its window was destroyed; a close gives 0" >&2
  Fail=1
fi
echo "window destroyed from outside: jjdemo ended with status $Status"
exit $Fail

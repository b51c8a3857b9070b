# Runs Quorix on a virtual X display (Xvfb) and takes pictures of its window.
# Sourced by run.sh and screenshot.sh; needs xvfb, x11-utils, imagemagick and openbox, and xdotool
# for window_id.

virtual_display_pids=()

# The program first, so that it does not see its display go away.
stop_virtual_display() {
  local pid
  for pid in "${virtual_display_pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  virtual_display_pids=()
}

# Starts Xvfb on a free display number, with openbox to frame the window, and exports DISPLAY.
start_virtual_display() {
  local number
  number=$(mktemp)
  # Each in a session of its own: Ctrl+C reaches only the script, which ends them in order.
  # Only the socket in /tmp: the Debian 13 environment has a /tmp of its own and picks its display
  # numbers there, while an abstract socket would be seen, and preferred, by clients outside it.
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -nolisten local 3>"$number" \
    2>/dev/null &
  virtual_display_pids+=($!)
  trap stop_virtual_display EXIT
  trap 'exit 130' INT TERM
  for _ in $(seq 100); do
    grep -q '^[0-9]*$' "$number" 2>/dev/null && [ -s "$number" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(cat "$number")"
  rm -f "$number"
  [ "$DISPLAY" != ":" ] || { echo "Xvfb did not start" >&2; return 1; }
  setsid openbox >/dev/null 2>&1 &
  virtual_display_pids+=($!)
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

# The first window whose title matches, if any (xdotool).
window_id() {
  local ids
  ids=$(xdotool search --name "$1" 2>/dev/null) && echo "${ids%%$'\n'*}"
}
window_shows() { window_id "$1" >/dev/null; }

# Starts the program given as $1 on the virtual display; it ends with the display.
start_on_virtual_display() {
  setsid "$1" &
  virtual_display_pids=($! "${virtual_display_pids[@]}")
}

# Waits for Quorix's window and saves a picture of it, frame and caption included, to $1.
capture_window() {
  local window=
  for _ in $(seq 100); do
    window=$(xwininfo -name ' Quorix ' 2>/dev/null | awk '/Window id:/ { print $4 }') || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "The Quorix window did not appear" >&2; return 1; }
  sleep 1 # until it is painted
  # A picture of the screen cut to the frame: reading the frame window itself fails at times.
  local left=0 right=0 top=0 bottom=0 geometry
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
    awk -F' = ' 'NF > 1 { gsub(",", ""); print $2 }') || true
  geometry=$(xwininfo -id "$window" | awk -v l="$left" -v r="$right" -v t="$top" -v b="$bottom" '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { printf "%dx%d+%d+%d", w + l + r, h + t + b, x - l, y - t }')
  import -window root -crop "$geometry" +repage -strip "$1"
}

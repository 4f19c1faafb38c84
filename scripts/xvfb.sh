# shellcheck shell=bash
# Sourced by the test scripts: when there is no display, starts a private
# Xvfb on a free display number, exports DISPLAY, and stops it on exit.
# Returns non-zero with a message on standard error when no display answers:
# neither the one DISPLAY names nor the private server.
if [ -n "${DISPLAY:-}" ]; then
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "xvfb.sh: the display $DISPLAY (from DISPLAY) does not answer" >&2
    return 1 2>/dev/null || exit 1
  fi
else
  quorim_xvfb_failure="no display number from :90 to :120 is free"
  for n in $(seq 90 120); do
    if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then continue; fi
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    quorim_xvfb_pid=$!
    # Up to 10 s for the server to answer.  One that ends before it answers
    # may have lost this number to another server starting at the same time:
    # the next number is tried.
    quorim_xvfb_failure="Xvfb :$n ended before it answered"
    for _ in $(seq 1 100); do
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        quorim_xvfb_failure=""
        break
      fi
      kill -0 "$quorim_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -z "$quorim_xvfb_failure" ]; then
      trap 'kill "$quorim_xvfb_pid" 2>/dev/null || true' EXIT
      export DISPLAY=":$n"
      break
    fi
    if kill -0 "$quorim_xvfb_pid" 2>/dev/null; then
      kill "$quorim_xvfb_pid" 2>/dev/null || true
      quorim_xvfb_failure="Xvfb :$n did not answer within 10 s"
      break
    fi
  done
  if [ -n "$quorim_xvfb_failure" ]; then
    echo "xvfb.sh: no X server came up for the window tests: $quorim_xvfb_failure" >&2
    return 1 2>/dev/null || exit 1
  fi
fi

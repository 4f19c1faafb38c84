# Sourced by the test scripts: when there is no display, starts a private
# Xvfb on a free display number, exports DISPLAY, and stops it on exit.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      quorim_xvfb_pid=$!
      trap 'kill "$quorim_xvfb_pid" 2>/dev/null || true' EXIT
      export DISPLAY=":$n"
      for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
      done
      break
    fi
  done
fi

cd /work/main
export WINEPREFIX=/tmp/bareprefix WINEDEBUG=err+all
Xvfb :77 -screen 0 1024x768x24 & sleep 1
export DISPLAY=:77
timeout 25 /usr/lib/wine/wine64 build/windows/tests/windows/quorix_bare_window.exe &
sleep 20; echo "search:"; xdotool search --name Quorix; for w in $(xdotool search --name '.'); do xdotool getwindowname $w; done | head
wait %2

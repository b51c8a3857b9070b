#!/usr/bin/env bash
# Pictures of the Windows program's window in each look Qt 6.8 gives it on Windows: the Vista style
# (Windows 10 and before) and the Windows 11 style, each with light and dark apps, as the user's
# Windows settings choose. Wine has neither Windows release's look, so the style is chosen here as
# Windows 11 makes Qt choose it.
#
#   tests/windows/styles.sh PROGRAM_FOLDER SHOTS_FOLDER
set -euo pipefail
program=$(realpath "$1")
shots=$(realpath -m "$2")
mkdir -p "$shots"
source "$(dirname "$0")/session.sh"
start_session

personalize='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
for style in windowsvista windows11; do
  for scheme in light dark; do
    light=1
    [ "$scheme" = dark ] && light=0
    "${wine[@]}" reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d $light /f >/dev/null 2>&1
    WINEQT_STYLE_OVERRIDE=$style start_quorix "$program/quorix.exe"
    import -window "$window" "$shots/$style-$scheme.png"
    check "the window in the $style style, $scheme" test -s "$shots/$style-$scheme.png"
    wineserver -k
    wineserver -w
  done
done
# Without the style plugin, Qt falls back to one style, whatever is asked for.
check "the Vista and Windows 11 styles look different" \
  sh -c "! compare -metric AE '$shots/windowsvista-light.png' '$shots/windows11-light.png' null: 2>/dev/null"
summary

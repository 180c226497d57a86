#!/usr/bin/env bash
# Checks the Windows installer under Wine the way an administrator and a user meet it, in a fresh
# Wine prefix (a clean machine), inside a private network namespace with its own wineserver and
# its own Xvfb:
#   1. silent install (/S): every file in place, the Start menu entry, the uninstall entry, the
#      firewall rule asked of netsh (a stand-in that records its command line), the installed
#      programs' and uninstaller's signatures (when the build signs); the console companion
#      zira-scan.exe beside the program, and the user's PATH left as it was;
#   2. the installed program starts and shows its window: a screenshot in the dark theme, the
#      theme switch clicked, the choice found in the registry, a restart in the light theme and a
#      second screenshot;
#   3. an upgrade (the same installer again, silently, with the PATH option ticked: /ADDTOPATH)
#      keeps the user's stored values, and zira-scan then runs by its name alone;
#   4. silent uninstall: no file left, no Start menu entry, no uninstall entry, the firewall rule
#      removed, the user's PATH as it was before, and the user's stored values (saved devices,
#      theme) still there.
#
#   windows-installer-check.sh <cross build folder> <installer.exe>
#
# Screenshots: <build>/installer-check/installed-dark.png and installed-light.png. Run by
# scripts/windows-cross.sh; needs root (unshare) and Xvfb, xdotool, ImageMagick (setup.sh --windows).
set -euo pipefail

if [[ $# -ne 2 && "${3:-}" != "--inside" ]]; then
    echo "usage: $0 <cross build folder> <installer.exe>" >&2
    exit 2
fi
build=$(realpath "$1")
installer=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${3:-}" != "--inside" ]]; then
    out=$build/installer-check
    rm -rf "$out"
    mkdir -p "$out"
    # The function-free re-entry: the namespace is checked inside before anything is changed.
    exec unshare -n bash "$0" "$build" "$installer" --inside "$(readlink /proc/self/ns/net)"
fi
outer_namespace=$4
if [[ "$(readlink /proc/self/ns/net)" == "$outer_namespace" ]]; then
    echo "still in the caller's network namespace; refusing to go on" >&2
    exit 1
fi
ip link set lo up

out=$build/installer-check
export WINEPREFIX=$out/wineprefix
export WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
export WINEDEBUG=-all WINEARCH=win64
# netsh=n: the stand-in below instead of Wine's own netsh.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;netsh.exe=n"
export ZIRA_RECORDED_COMMANDS_UNIX=$out/netsh-commands.txt
export ZIRA_RECORDED_COMMANDS="Z:${ZIRA_RECORDED_COMMANDS_UNIX//\//\\}"

product="Zira Device Discovery"
executable=ZiraDeviceDiscovery.exe
console_program=zira-scan.exe
user_environment="HKCU\\Environment"
# A PATH of the user's own before the install, which the PATH option must keep.
user_path='C:\keep\tools'
install_dir_windows="C:\\Program Files\\$product"
install_dir=$WINEPREFIX/drive_c/Program\ Files/$product
start_menu_entry=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/$product.lnk
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
preferences_key="HKCU\\Software\\Zira\\$product"
firewall_rule="$product (UDP 30303)"
stage=$build/installer/stage
# The signatures are checked when the build signs (ZIRA_SIGN): against ZIRA_SIGN_CA_FILE when a
# certificate was given, else against the build's test certificate.
ca_file=""
if grep -q '^ZIRA_SIGN:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
    ca_file=${ZIRA_SIGN_CA_FILE:-$build/signing/test-certificate.pem}
fi

failures=0
pass() { echo "  ok: $*"; }
fail() { echo "  FAILED: $*"; failures=$((failures + 1)); }
check() { # description, command...
    local description=$1
    shift
    if "$@"; then pass "$description"; else fail "$description"; fi
}

xvfb_pid=""
program_pid=""
cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
    "$WINESERVER" -k 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# ---- X server and Wine prefix ----

if [[ -n "${ZIRA_XVFB_DISPLAY:-}" ]]; then
    Xvfb "$ZIRA_XVFB_DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$ZIRA_XVFB_DISPLAY
else
    # The first free display: Xvfb writes its number into the pipe once it is ready.
    mkfifo "$out/xvfb-display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$out/xvfb-display" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 30 display_number <"$out/xvfb-display"
    export DISPLAY=":$display_number"
fi
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.2
done
echo "Installer check in $out (display $DISPLAY)"

mkdir -p "$WINEPREFIX"
"$WINESERVER" -p
"$WINELOADER" wineboot --init >/dev/null 2>&1
# Wine reports Windows 7 unless told otherwise; the installer rightly refuses anything before 10.
"$WINELOADER" winecfg /v win10 >/dev/null 2>&1
cp "$build/tools/command_line_recorder.exe" "$WINEPREFIX/drive_c/windows/system32/netsh.exe"

reg_value() { # key, value name -> the value's data, empty when absent
    { "$WINELOADER" reg query "$1" /v "$2" 2>/dev/null || true; } | tr -d '\r' |
        awk -v name="$2" '$1 == name {sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print}'
}
reg_key_exists() { "$WINELOADER" reg query "$1" >/dev/null 2>&1; }
not() { ! "$@"; }
recorded() { grep -qF -- "$1" "$ZIRA_RECORDED_COMMANDS_UNIX" 2>/dev/null; }
wait_until() { # seconds, command...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.5
    done
}
all_files_installed() {
    local file missing=0
    while IFS= read -r -d '' file; do
        [[ -f "$install_dir/${file#"$stage"/}" ]] || { echo "    missing: ${file#"$stage"/}"; missing=1; }
    done < <(find "$stage" -type f -print0)
    return "$missing"
}
expected_rule="advfirewall firewall add rule name=\"$firewall_rule\" dir=in action=allow program=\"$install_dir_windows\\$executable\" enable=yes protocol=UDP localport=30303 profile=private,domain"
expected_removal="advfirewall firewall delete rule name=\"$firewall_rule\""

# ---- 1. silent install ----

echo "1. Silent install"
"$WINELOADER" reg add "$user_environment" /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null 2>&1
status=0
"$WINELOADER" "$installer" /S || status=$?
check "the installer exits with 0 (got $status)" test "$status" -eq 0
check "every staged file is installed in $install_dir_windows" all_files_installed
check "the uninstaller is installed" test -f "$install_dir/Uninstall.exe"
check "the Start menu entry exists" test -f "$start_menu_entry"
version=$(reg_value "$uninstall_key" DisplayVersion)
check "the uninstall entry names version $version" test -n "$version"
# Kept for scripts/windows-version-check.sh, which compares every place that names the version.
echo "$version" >"$out/uninstall-display-version.txt"
if [[ -n "$ca_file" ]]; then
    # Every program as installed, the uninstaller that the installer wrote among them.
    check "the installed programs' signatures verify, and fail once changed" \
        bash "$here/windows-signature-check.sh" "$ca_file" "$install_dir"
fi
check "the inbound firewall rule was added: $expected_rule" recorded "$expected_rule"
check "the console companion $console_program is installed" test -f "$install_dir/$console_program"
console_version() { "$WINELOADER" "$@" --version 2>/dev/null | tr -d '\r'; }
check "$console_program prints its version ($(console_version "$install_dir_windows\\$console_program"))" \
    test "$(console_version "$install_dir_windows\\$console_program")" = "zira-scan $version"
check "the user's PATH is left alone without the option" test "$(reg_value "$user_environment" Path)" = "$user_path"

# ---- 2. the program ----

window_id=""
find_window() { window_id=$(xdotool search --onlyvisible --name "^$product\$" 2>/dev/null | head -n1); [[ -n "$window_id" ]]; }
start_program() {
    "$WINELOADER" "$install_dir_windows\\$executable" >"$out/program-$1.log" 2>&1 &
    program_pid=$!
    wait_until 90 find_window || return 1
    sleep 4 # the first frames and the stored theme
}
stop_program() {
    # As the user closes it: the window's close request, then the process ends by itself.
    "$WINELOADER" taskkill /IM "$executable" >/dev/null 2>&1 || true
    wait_until 30 bash -c "! kill -0 $program_pid 2>/dev/null" || kill "$program_pid" 2>/dev/null || true
    program_pid=""
}
# Mean brightness of the program's window in a screenshot of the whole screen.
brightness() { convert "$1" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -colorspace Gray -format '%[fx:mean]' info:; }
bright_enough() { awk -v b="$(brightness "$1")" -v op="$2" -v limit="$3" 'BEGIN {exit !(op == "<" ? b < limit : b > limit)}'; }

echo "2. The installed program"
if start_program dark; then
    pass "the window \"$product\" is shown"
    eval "$(xdotool getwindowgeometry --shell "$window_id")"
    import -window root "$out/installed-dark.png"
    check "the first start is dark (mean brightness $(brightness "$out/installed-dark.png"))" \
        bright_enough "$out/installed-dark.png" "<" 0.35
    # The theme switch sits at the right end of the 80 px header.
    xdotool mousemove $((X + WIDTH - 38)) $((Y + 40)) click 1
    sleep 2
    check "the theme switch stored is_dark_mode=false" test "$(reg_value "$preferences_key" is_dark_mode)" = false
    stop_program
    if start_program light; then
        eval "$(xdotool getwindowgeometry --shell "$window_id")"
        import -window root "$out/installed-light.png"
        check "the restart is light (mean brightness $(brightness "$out/installed-light.png"))" \
            bright_enough "$out/installed-light.png" ">" 0.6
        stop_program
    else
        fail "the program shows no window after the restart"
    fi
else
    fail "the program shows no window (log: $out/program-dark.log)"
fi

# A saved list as the program stores it, to follow through the upgrade and the uninstall; what
# the registry holds is read back first, so that the comparisons below do not depend on how
# the command line carried the quotes.
"$WINELOADER" reg add "$preferences_key" /v saved_groups_v1 /t REG_SZ \
    /d '[{"id":"1700000000000","name":"Obra Norte"}]' /f >/dev/null 2>&1
saved_groups=$(reg_value "$preferences_key" saved_groups_v1)
check "a saved list is in the preference store ($saved_groups)" test -n "$saved_groups"

# ---- 3. upgrade ----

echo "3. Upgrade (the installer again, silently, with the PATH option)"
: >"$ZIRA_RECORDED_COMMANDS_UNIX"
status=0
"$WINELOADER" "$installer" /S /ADDTOPATH || status=$?
check "the installer exits with 0 (got $status)" test "$status" -eq 0
check "every staged file is installed" all_files_installed
check "the program folder is added to the user's PATH ($(reg_value "$user_environment" Path))" \
    test "$(reg_value "$user_environment" Path)" = "$user_path;$install_dir_windows"
# A new process takes the user's PATH from the registry, as a new prompt does on Windows.
check "zira-scan runs by its name alone" test "$(console_version cmd /c zira-scan)" = "zira-scan $version"
check "the firewall rule was added again" recorded "$expected_rule"
check "the saved groups are kept" test "$(reg_value "$preferences_key" saved_groups_v1)" = "$saved_groups"

# ---- 4. silent uninstall ----

echo "4. Silent uninstall"
: >"$ZIRA_RECORDED_COMMANDS_UNIX"
# The uninstaller copies itself away and lets the copy do the work; it is done when its
# folder and its entry are gone.
"$WINELOADER" "$install_dir_windows\\Uninstall.exe" /S || true
uninstalled() { [[ ! -e "$install_dir" ]] && ! reg_key_exists "$uninstall_key"; }
wait_until 60 uninstalled || true
check "no file is left in $install_dir_windows" test ! -e "$install_dir"
check "the Start menu entry is gone" test ! -e "$start_menu_entry"
check "the uninstall entry is gone" not reg_key_exists "$uninstall_key"
check "the firewall rule was removed" recorded "$expected_removal"
check "the user's PATH is as it was ($(reg_value "$user_environment" Path))" \
    test "$(reg_value "$user_environment" Path)" = "$user_path"
check "the theme choice is kept" test "$(reg_value "$preferences_key" is_dark_mode)" = false
check "the saved groups are kept" test "$(reg_value "$preferences_key" saved_groups_v1)" = "$saved_groups"

echo "Installer check: $failures failure(s); screenshots in $out"
exit $((failures > 0))
